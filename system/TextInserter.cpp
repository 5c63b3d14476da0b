#include "system/TextInserter.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/services/KeyPoster.h"
#include "platform/services/Workspace.h"
#include "system/PermissionsManager.h"
#include "text/InsertableText.h"
#include "text/TextHelpers.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>

namespace {

const QString insertCategory = LogCategory::insert;

} // namespace

QString TextInserter::InsertError::errorDescription() const
{
    switch (m_kind) {
    case Kind::noAccessibilityPermission:
        return QStringLiteral("Ohne Bedienungshilfen-Berechtigung kann nicht eingefügt werden.");
    }
    return {};
}

QString displayName(TextInserter::Outcome outcome)
{
    switch (outcome) {
    case TextInserter::Outcome::inserted:
        return QStringLiteral("inserted");
    case TextInserter::Outcome::unconfirmed:
        return QStringLiteral("unconfirmed");
    case TextInserter::Outcome::notInserted:
        return QStringLiteral("notInserted");
    }
    return {};
}

TextInserter::TextInserter(Pasteboard &pasteboard, KeyPoster &keyPoster, const ContextDetector &context,
                           const Workspace &workspace, const PermissionsManager &permissions, Clock &clock,
                           QObject *parent)
    : QObject(parent), m_pasteboard(pasteboard), m_keyPoster(keyPoster), m_workspace(workspace),
      m_permissions(permissions), m_context(context), m_clock(clock)
{
}

QCoro::Task<TextInserter::Outcome> TextInserter::insert(QString text, double restoreDelay)
{
    if (!m_permissions.isAccessibilityTrusted())
        throw InsertError(InsertError::Kind::noAccessibilityPermission);
    // The last gate before a field, for every caller: a law text too gets no control character.
    text = InsertableText::cleaned(text);
    if (text.isEmpty())
        co_return Outcome::inserted;

    // The field and the clipboard are read only once it is our turn: the insertion before us
    // changes both.
    while (m_busy)
        co_await qCoro(this, &TextInserter::turnFinished);
    m_busy = true;
    struct TurnGuard {
        TextInserter *inserter;
        ~TurnGuard() { inserter->finishTurn(); }
    } guard{this};

    std::optional<qint32> pid;
    KeyPoster::PasteKeys pasteKeys = KeyPoster::PasteKeys::controlV;
    if (const auto front = m_workspace.frontmostApplication()) {
        pid = front->processIdentifier;
        if (front->isTerminal)
            pasteKeys = KeyPoster::PasteKeys::controlShiftV;
    }
    const AccessibleElementRef element = m_context.focusedElement(pid);
    const AccessibilityResult<AccessibleRole> role =
        element ? m_context.accessibility().role(element) : AccessibilityResult<AccessibleRole>(AccessibilityError::noValue);

    // A password field gets no dictated text; it stays on the clipboard for the user instead.
    if (role == AccessibleRole::passwordField) {
        DiagnosticsLog::note(insertCategory, QStringLiteral("Passwortfeld – Text nicht eingefügt, er bleibt in der Zwischenablage."));
        placeInPasteboard(text);
        co_return Outcome::notInserted;
    }
    // A link, a button, a dialog or a menu holding the keyboard would swallow the keystroke or act
    // on it.
    if (const Problem refusal = noPlaceForText(element, role)) {
        DiagnosticsLog::note(insertCategory, refusal.reason() + QStringLiteral(" – Text nicht eingefügt."));
        co_return Outcome::notInserted;
    }
    const std::optional<QString> before = m_context.text(element);
    if (element)
        text = separatedFrom(m_context.characterBeforeCaret(element), text);

    const PasteboardSnapshot snapshot = capturePasteboard();
    placeInPasteboard(text);
    co_await m_clock.sleep(pasteDelay);
    for (auto waited = std::chrono::milliseconds(0); !m_pasteboard.isOffered(); waited += offerStep) {
        if (waited >= offerWait) {
            DiagnosticsLog::note(insertCategory, QStringLiteral("Die Zwischenablage wird anderen Programmen noch nicht angeboten – Einfügen trotzdem."));
            break;
        }
        co_await m_clock.sleep(offerStep);
    }

    if (pasteKeys == KeyPoster::PasteKeys::controlShiftV)
        DiagnosticsLog::note(insertCategory, QStringLiteral("Terminal im Vordergrund – eingefügt wird mit Strg+Umschalt+V."));
    // A keystroke that was not sent pasted nothing, whether the field can be read or not: the text
    // stays on the clipboard, and the caller rescues it.
    // Awaited: a desktop's service on the bus may keep the keys waiting up to its bound, and the
    // overlay, the tray and the hotkey go on meanwhile.
    QCoro::Task<Problem> posting = m_keyPoster.postPaste(pasteKeys);
    if (const Problem posted = co_await posting) {
        DiagnosticsLog::note(insertCategory, QStringLiteral("Tastendruck zum Einfügen nicht gesendet: ") + posted.reason()
                                                 + QStringLiteral(" – Text bleibt in der Zwischenablage."));
        co_return Outcome::notInserted;
    }
    co_await m_clock.sleep(verifyDelay);

    Outcome outcome = Outcome::unconfirmed;
    if (element && before) {
        if (const auto after = m_context.text(element)) {
            if (textEquals(*after, *before)) {
                DiagnosticsLog::note(insertCategory, QStringLiteral("Einfügen nicht angekommen – Text bleibt in der Zwischenablage."));
                co_return Outcome::notInserted;
            }
            outcome = Outcome::inserted;
        }
    }

    const double rest = std::isfinite(restoreDelay) ? std::max(restoreDelay - 0.25, 0.0) : 0.0;
    co_await m_clock.sleep(std::chrono::milliseconds(std::llround(rest * 1000.0)));
    restorePasteboard(snapshot);
    co_return outcome;
}

Problem TextInserter::noPlaceForText(const AccessibleElementRef &element, const AccessibilityResult<AccessibleRole> &role)
{
    if (m_keyPoster.keyboardHeldElsewhere())
        return Problem::because(QStringLiteral("Ein anderes Programm hält die Tastatur (ein Menü ist offen)"));
    // Where nothing is known about the focus, the paste goes ahead.
    if (!element || !role)
        return Problem::none();
    const Accessibility &accessibility = m_context.accessibility();
    if (!takesNoText(*role, accessibility.states(element).asOptional()))
        return Problem::none();
    // The log names the role as the desktop does ("push button").
    const QString shown = accessibility.roleName(element).valueOr(QStringLiteral("unbekannt"));
    return Problem::because(QStringLiteral("Im Vordergrund ist kein Textfeld (Rolle: ") + shown + QLatin1Char(')'));
}

bool TextInserter::takesNoText(AccessibleRole role, const std::optional<AccessibleStates> &states)
{
    using R = AccessibleRole;
    switch (role) {
    case R::link:
    case R::button:
    case R::label:
    case R::list:
    case R::listItem:
    case R::tab:
    case R::dialog:
    case R::window:
    case R::menu:
    case R::menuItem:
        // The role is believed only when the states agree: an editable element takes text whatever
        // its role says, and one whose states cannot be read is not known to refuse it.
        return states && !states->editable;
    // An application element says only where the focus is not known any closer.
    case R::application:
    case R::unknown:
    case R::textField:
    case R::passwordField:
    case R::searchField:
    case R::textArea:
    case R::comboBox:
    case R::webArea:
        return false;
    }
    return false;
}

QString TextInserter::separatedFrom(const QString &before, const QString &text)
{
    // The section sign starts a citation as a letter starts a word: "gesare. § 1814 BGB".
    const bool startsWord = !text.isEmpty() && (text.front().isLetterOrNumber() || text.front() == u'§');
    if (before.isEmpty() || !startsWord)
        return text;
    const QChar last = before.back();
    const bool opens = last.category() == QChar::Punctuation_Open || last.category() == QChar::Punctuation_InitialQuote
        || last == QLatin1Char('"') || last == QLatin1Char('\'');
    if (last.isSpace() || opens)
        return text;
    return QLatin1Char(' ') + text;
}

void TextInserter::finishTurn()
{
    m_busy = false;
    emit turnFinished();
}

TextInserter::PasteboardSnapshot TextInserter::capturePasteboard() const
{
    PasteboardSnapshot snapshot;
    const qint64 start = m_clock.monotonicMs();
    qsizetype bytesLeft = captureBytes;
    // Once one type did not fit, the rest are not asked for: each would cost what is left.
    bool spent = false;
    QStringList skipped;
    const std::vector<QStringList> items = m_pasteboard.itemTypes();
    for (std::size_t i = 0; i < items.size(); ++i) {
        PasteboardItem item;
        for (const QString &type : textTypesFirst(items[i])) {
            const auto timeLeft = captureTime - std::chrono::milliseconds(m_clock.monotonicMs() - start);
            if (spent || bytesLeft <= 0 || timeLeft <= std::chrono::milliseconds(0)) {
                skipped << type;
                continue;
            }
            PasteboardRead read = m_pasteboard.read(int(i), type, {bytesLeft, timeLeft});
            switch (read.ending) {
            case PasteboardRead::Ending::read:
                bytesLeft -= read.bytes.size();
                item[type] = std::move(read.bytes);
                break;
            case PasteboardRead::Ending::tooLarge:
            case PasteboardRead::Ending::timedOut:
                skipped << type;
                spent = true;
                break;
            case PasteboardRead::Ending::unreadable:
                break;
            }
        }
        if (!item.empty())
            snapshot.items.push_back(std::move(item));
    }
    if (!skipped.isEmpty())
        DiagnosticsLog::note(insertCategory,
                             QStringLiteral("Zwischenablage nur zum Teil gesichert (höchstens %1 MiB und %2 ms zusammen), "
                                            "nicht gesichert: %3")
                                 .arg(captureBytes / (1024 * 1024))
                                 .arg(captureTime.count())
                                 .arg(skipped.join(QStringLiteral(", "))));
    return snapshot;
}

QStringList TextInserter::textTypesFirst(const QStringList &types)
{
    // Plain text first, then the other text types, then the rest, each in the owner's order.
    const auto rank = [](const QString &type) {
        if (type.startsWith(QLatin1String("text/plain")) || type == u"UTF8_STRING" || type == u"STRING" || type == u"TEXT")
            return 0;
        return type.startsWith(QLatin1String("text/")) ? 1 : 2;
    };
    QStringList ordered = types;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
    return ordered;
}

void TextInserter::restorePasteboard(const PasteboardSnapshot &snapshot)
{
    m_pasteboard.clear();
    if (!snapshot.isEmpty())
        m_pasteboard.writeItems(snapshot.items);
}

void TextInserter::placeInPasteboard(const QString &text)
{
    m_pasteboard.clear();
    m_pasteboard.setString(text);
}
