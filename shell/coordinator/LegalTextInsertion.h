#pragma once

#include "platform/core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class Notifier;
class Workspace;

// "An Cursorposition einfügen" of the law lookup window. The click brings our own window to the
// front, so the text must first go back to the application the user works in: that one is made
// active again, and only once it really is does the controller paste. Where no such application
// is known or it does not come forward, the text is left on the clipboard and a notification says
// so; it is never lost. Main thread only.
class LegalTextInsertion {
public:
    static inline const QString noTargetTitle = QStringLiteral("Gesetzestext nicht eingefügt");
    static inline const QString noTargetNotice =
        QStringLiteral("Kein Zielprogramm gefunden – der Gesetzestext liegt in der Zwischenablage.");

    // The controller's insertion at the cursor; false when there is no controller any more.
    using InsertAtCursor = std::function<bool(const QString &)>;
    // Leaves a text on the clipboard as plain text (the text inserter's placeInPasteboard).
    using PasteboardWriter = std::function<void(const QString &)>;

    // The workspace and the notifier must outlive the insertion.
    LegalTextInsertion(Workspace &workspace, InsertAtCursor insertAtCursor, PasteboardWriter placeInPasteboard,
                       Notifier &notifier);
    LegalTextInsertion(const LegalTextInsertion &) = delete;
    LegalTextInsertion &operator=(const LegalTextInsertion &) = delete;

    // Returns at once; the work goes on in a task on the main thread.
    void insert(const QString &text);
    // The same work, for a caller that waits for its end.
    QCoro::Task<> run(QString text);

private:
    void keepOnClipboard(const QString &text, const QString &why);

    Workspace &m_workspace;
    InsertAtCursor m_insertAtCursor;
    PasteboardWriter m_placeInPasteboard;
    Notifier &m_notifier;
    Lifetime m_lifetime;
};
