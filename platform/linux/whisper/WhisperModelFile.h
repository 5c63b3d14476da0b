#pragma once

#include "platform/core/NoteSink.h"
#include "platform/core/Problem.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

class QIODevice;

// One whisper model file (`ggml-*.bin`), checked from end to end before whisper.cpp reads it:
// whisper.cpp trusts every length and count in the file, so a truncated or foreign file would make
// it allocate what the garbage says, read past the end, or abort later in a recognition.
struct WhisperModelFile {
    QString path;
    qint64 byteSize = 0;
    // False for the English-only models (`*.en.bin`, a vocabulary without language tokens).
    bool multilingual = false;
    int audioLayers = 0;
    int textLayers = 0;
    int audioState = 0;
    // What whisper.cpp will allocate for it: the weights its header implies and one decoding state.
    qint64 impliedMemory = 0;
    // False for a file named without being read (WhisperModelCatalog::Reading::elsewhere): only
    // the path is known, and whoever loads it checks it.
    bool checked = true;

    // The file's description, or the German reason why it cannot serve. A model implying more
    // memory than memoryLimit is refused; none: the machine's memory (MemTotal).
    static std::variant<WhisperModelFile, QString> inspect(const QString &path, std::optional<qint64> memoryLimit = {});
    // The same for an open device; `name` stands for the file in the reasons.
    static std::variant<WhisperModelFile, QString> inspect(QIODevice &device, const QString &name,
                                                           std::optional<qint64> memoryLimit);

    // The machine's memory in bytes (MemTotal); none when the system does not say.
    static std::optional<qint64> machineMemory();

    // Whether the model serves a language ("de", "en"): an English-only model serves only English.
    bool serves(const QString &languageCode) const;
};

// Where the whisper models are looked for, and which one a language gets. A file's check is kept
// for as long as its size and time of change stay the same, so that a file is read once, not on
// every question; copies of a catalog share what they know.
class WhisperModelCatalog {
public:
    // Why whisper.cpp itself refused a file as it lies on the disk now; none when it did not.
    using Refusal = std::function<Problem(const QString &path)>;
    // Whether modelFor may read a file it has not checked in its present form.
    enum class Reading {
        // Reads it here (the settings, the set-up window, a worker thread).
        here,
        // Reads nothing: such a file counts as serving, unchecked, and is checked where it is
        // loaded, off the main thread. What a key press asks.
        elsewhere,
    };

    // Folders in the order they are searched; files `ggml-*.bin` in each. `note` hears each
    // file the check refuses, once for each form of the file.
    explicit WhisperModelCatalog(QStringList folders, NoteSink note = {});

    // The user's folder (`~/.local/share/Quillmar/models/whisper`), then the installation's.
    static QStringList defaultFolders();

    const QStringList &folders() const { return m_folders; }

    // Every model file found, in search order, named by path; nothing is read here beyond names.
    QStringList modelPaths() const;

    // The files that may serve a language, best first, read from the disk on each call (models
    // are installed while the program runs): the largest first; on equal size the one found
    // first. English-only names serve English alone.
    QStringList candidates(const QString &languageCode) const;
    // The first of the candidates; none when no file may serve the language.
    std::optional<QString> preferredModel(const QString &languageCode) const;

    // The best candidate that is checked through and not refused by whisper.cpp: a file that
    // fails is skipped and the next one tried. When none serves, the German reason of the best
    // candidate (no file, a broken one, an English-only one).
    std::variant<WhisperModelFile, QString> modelFor(const QString &languageCode, const Refusal &refused = {},
                                                     Reading reading = Reading::here) const;

    // The file's check: the one kept while the file is unchanged, else read now and kept.
    std::variant<WhisperModelFile, QString> check(const QString &path) const;
    // The kept check of the file as it lies on the disk now; none when it was not checked so.
    std::optional<std::variant<WhisperModelFile, QString>> knownCheck(const QString &path) const;

    // "~/.local/share/Quillmar/models/whisper" (the first folder, home shortened).
    QString userFolderForDisplay() const;

private:
    struct Checked {
        qint64 size = -1;
        QDateTime modified;
        std::variant<WhisperModelFile, QString> result;
    };
    struct Checks {
        std::mutex lock;
        std::map<QString, Checked> byPath;
    };

    QStringList m_folders;
    NoteSink m_note;
    std::shared_ptr<Checks> m_checks = std::make_shared<Checks>();
};
