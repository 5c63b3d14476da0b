#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One whisper model file (`ggml-*.bin`), checked from end to end before whisper.cpp reads it:
// whisper.cpp trusts every length and count in the file, so a truncated or foreign file would make
// it allocate what the garbage says or read past the end.
struct WhisperModelFile {
    QString path;
    qint64 byteSize = 0;
    // False for the English-only models (`*.en.bin`, a vocabulary without language tokens).
    bool multilingual = false;
    int audioLayers = 0;
    int textLayers = 0;
    int audioState = 0;

    // The file's description in a German sentence, or why it cannot serve.
    static std::variant<WhisperModelFile, QString> inspect(const QString &path);

    // Whether the model serves a language ("de", "en"): an English-only model serves only English.
    bool serves(const QString &languageCode) const;
};

// Where the whisper models are looked for, and which one a language gets.
class WhisperModelCatalog {
public:
    // Folders in the order they are searched; files `ggml-*.bin` in each.
    explicit WhisperModelCatalog(QStringList folders);

    // The user's folder (`~/.local/share/Quillmar/models/whisper`), then the installation's.
    static QStringList defaultFolders();

    const QStringList &folders() const { return m_folders; }

    // Every model file found, in search order, named by path; nothing is read here beyond names.
    QStringList modelPaths() const;

    // The preferred model for a language, read from the disk on each call (models are installed
    // while the program runs): among the files that serve it, the largest; on equal size the one
    // found first. None when no file serves the language.
    std::optional<QString> preferredModel(const QString &languageCode) const;

    // Like preferredModel(), but with the file checked through: the model, or the German reason
    // why the language has none (no file, or the preferred file is broken).
    std::variant<WhisperModelFile, QString> modelFor(const QString &languageCode) const;

    // "~/.local/share/Quillmar/models/whisper" (the first folder, home shortened).
    QString userFolderForDisplay() const;

private:
    QStringList m_folders;
};
