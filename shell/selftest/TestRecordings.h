#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The self-tests' built-in recordings ("Testdiktat", "TestBefehle"), 16 kHz mono FLAC made by
// tools/make-test-recordings. They are embedded in the program; the audio files service reads
// only real files, so each is copied once into a private temporary folder when first asked for.
class TestRecordings {
public:
    // folder: where the recordings lie; the embedded ones by default, any folder in tests.
    explicit TestRecordings(QString folder = QStringLiteral(":/selftest"));
    ~TestRecordings();

    // "Testdiktat.flac": the name in the log's "… fehlt" lines.
    static QString fileName(const QString &name);
    // A readable path of the recording; none when the program has no such recording.
    std::optional<QString> path(const QString &name);

private:
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_copies;
};
