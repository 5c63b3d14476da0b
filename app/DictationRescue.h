#pragma once

#include <QString>

#include <functional>
#include <optional>

class Clock;
class Notifier;
namespace RecordingsFolder {
class Open;
}

// Dictated text must never be lost: a text that did not arrive goes to the clipboard and, with its
// recording, to the rescue folder "Gerettete Diktate" (the newest 20 kept), and a notification
// says so. Main thread only; never fails towards the caller.
class DictationRescue {
public:
    // How many text files (with their recordings) the folder keeps.
    static constexpr int keepNewest = 20;
    // The text file of a rescue that has only its recording: nothing was recognised yet.
    static inline const QString recordingOnlyText = QStringLiteral("(nur Tonaufnahme – beim Beenden unterbrochen)");

    struct Result {
        std::optional<QString> textFile;
        std::optional<QString> audioFile;
    };

    // Puts a text on the clipboard as its plain-text content (the text inserter's placeInPasteboard).
    using PasteboardWriter = std::function<void(const QString &)>;

    // `folder` defaults to folderPath(); the notifier and the clock must outlive the rescue.
    DictationRescue(Notifier &notifier, PasteboardWriter placeInPasteboard);
    DictationRescue(Notifier &notifier, PasteboardWriter placeInPasteboard, Clock &clock, QString folder);

    // `reason`: a short German sentence without a final full stop. The live text beside `audio`
    // goes only once the text file is written, so a failed write leaves it for the next start.
    // A text empty after trimming with a recording is a rescue of the recording alone: no word is
    // counted, the clipboard is left alone and the notice says that the recording was kept.
    Result rescue(const QString &text, const std::optional<QString> &audio, const QString &reason);
    // The recording alone, when the recognizer gave no text (it failed, or ran out of time): the
    // text file says so with the reason, the clipboard is left alone.
    Result rescueRecording(const QString &audio, const QString &reason);
    // A text that arrived in its field, kept with its recording since its end may be missing. The
    // clipboard stays as the inserter restored it: the user's own contents, not the text again.
    Result keepInserted(const QString &text, const std::optional<QString> &audio, const QString &reason);

    // The program is ending. From now on a rescued text goes on the clipboard only when
    // `clipboardOutlivesProgram` (a clipboard manager takes it over); otherwise the clipboard
    // would die with the program, and the user's earlier contents with it.
    void programEnds(bool clipboardOutlivesProgram);

    // Recordings that an earlier run left in `recordingsFolder` (it ended without its shutdown:
    // SIGKILL, a crash, power loss) go to the rescue folder, each with the live text kept beside it
    // (AudioRecorder::liveTextPath), and one notification tells the user. Only from the user's own
    // private folder (RecordingsFolder::prepare), and only recordings whose recording process has
    // ended. The clipboard is left alone. Returns how many were rescued.
    int rescueLeftBehind(const QString &recordingsFolder);

    // The program folder + "Gerettete Diktate", computed on every call; creates nothing.
    static QString folderPath();
    // True when the rescue folder holds at least one ".txt" file.
    static bool hasEntries(const QString &folder = folderPath());

private:
    // What the text file of a recording-only rescue says, or none when a text is kept; whether the
    // text was inserted (then the clipboard is not touched).
    Result keep(const QString &text, const std::optional<QString> &audio, const QString &reason,
                const std::optional<QString> &recordingOnlyNote, bool inserted);
    // `from`: the recordings folder `audio` lies in, opened, to move it out of; none: by its path.
    Result writeToDisk(const QString &text, const std::optional<QString> &audio,
                       const RecordingsFolder::Open *from = nullptr);
    void prune();
    QString timestamp() const;
    QString freeBaseName(const QString &base, const QString &audioExtension) const;

    Notifier &m_notifier;
    bool m_clipboardUsable = true;
    PasteboardWriter m_placeInPasteboard;
    Clock &m_clock;
    QString m_folder;
};
