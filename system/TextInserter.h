#pragma once

#include "platform/core/Error.h"
#include "platform/core/Problem.h"
#include "platform/services/Accessibility.h"
#include "platform/services/Pasteboard.h"
#include "text/ContextDetector.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>
#include <vector>

class Clock;
class KeyPoster;
class PermissionsManager;
class Workspace;

// Puts a finished text at the cursor of the application in front: saves the clipboard, places the
// text there, sends the paste keystroke, checks the focused field's value, puts the clipboard back.
// Insertions take turns: a second one waits until the first has restored the clipboard, so its
// snapshot never holds the first one's text.
class TextInserter final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { inserted, unconfirmed, notInserted };

    class InsertError final : public QuillmarError {
    public:
        enum class Kind { noAccessibilityPermission };
        explicit InsertError(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString errorDescription() const override;

    private:
        Kind m_kind;
    };

    struct PasteboardSnapshot {
        std::vector<PasteboardItem> items;
        bool isEmpty() const { return items.empty(); }
        bool operator==(const PasteboardSnapshot &) const = default;
    };

    static constexpr double defaultRestoreDelay = 0.55;
    static constexpr std::chrono::milliseconds pasteDelay{50};
    // After the pause, the longest wait, in steps, until the desktop offers the new text (mutter
    // took a new X11 owner over up to ~340 ms late while busy).
    static constexpr std::chrono::milliseconds offerWait{1000};
    static constexpr std::chrono::milliseconds offerStep{10};
    static constexpr std::chrono::milliseconds verifyDelay{250};
    // What saving the clipboard before a paste may take, all its types together: the text types
    // first, the others while the budget lasts (an owner offered 40 types of 60 MiB each, which
    // held 2.5 GB and the inserting thread for 6.6 s).
    static constexpr qsizetype captureBytes = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds captureTime{1500};

    // The context detector reads the focused field before and after the paste.
    TextInserter(Pasteboard &pasteboard, KeyPoster &keyPoster, const ContextDetector &context,
                 const Workspace &workspace, const PermissionsManager &permissions, Clock &clock,
                 QObject *parent = nullptr);

    // restoreDelay: seconds from the keystroke to the restore of the clipboard. Throws InsertError.
    QCoro::Task<Outcome> insert(QString text, double restoreDelay = defaultRestoreDelay);

    // Within captureBytes and captureTime; the types left out are logged.
    PasteboardSnapshot capturePasteboard() const;
    void restorePasteboard(const PasteboardSnapshot &snapshot);
    // Leaves the text on the clipboard as plain text; nothing is restored later.
    void placeInPasteboard(const QString &text);

    bool isInserting() const { return m_busy; }

    // The text as it goes in after `before`, the character before the caret: one blank between a
    // word and a text that begins with a letter, a digit or "§", so that two insertions do not run
    // together. Nothing is added after white space, an opening bracket or quote, or at the start.
    static QString separatedFrom(const QString &before, const QString &text);

    // The types in the order a capture saves them: plain text, the other text types, the rest.
    static QStringList textTypesFirst(const QStringList &types);

    // Whether a focused element of that role and those states takes no text: links, buttons,
    // labels, lists and their items, tabs, menus, a dialog or window frame, none of them editable.
    static bool takesNoText(AccessibleRole role, const std::optional<AccessibleStates> &states);

signals:
    void turnFinished();

private:
    void finishTurn();
    // Why the focused element or the keyboard can take no text now.
    Problem noPlaceForText(const AccessibleElementRef &element, const AccessibilityResult<AccessibleRole> &role);

    Pasteboard &m_pasteboard;
    KeyPoster &m_keyPoster;
    const Workspace &m_workspace;
    const PermissionsManager &m_permissions;
    const ContextDetector &m_context;
    Clock &m_clock;
    bool m_busy = false;
};

QString displayName(TextInserter::Outcome outcome);
