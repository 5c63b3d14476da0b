#include "platform/linux/portal/GlobalShortcutsSignals.h"
#include "platform/linux/portal/HotkeyTriggerPortal.h"
#include "platform/linux/portal/PortalSession.h"

#include "support/TestSupport.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

namespace {

const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/1_42/quillmar");

QDBusMessage shortcutSignal(const char *name, const QString &sessionHandle, const QString &id)
{
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                      QString::fromLatin1(name));
    message << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << id << qulonglong(1234) << QVariantMap{};
    return message;
}

} // namespace

TEST(GlobalShortcutsSignals, OneReleaseAfterOnePressOfOurShortcut)
{
    // The portal's signals in order: a = Activated, d = Deactivated; x = Activated of another
    // session's shortcut, y = of another shortcut of ours.
    struct Case {
        const char *name;
        const char *sent;
        const char *reported;
    };
    const Case cases[] = {
        {"hold", "ad", "pr"},
        {"a held combination repeats Activated", "aaaaad", "pr"},
        {"a release without a press", "dad", "pr"},
        {"another session's, another shortcut", "xyaxyd", "pr"},
        {"two holds", "adaad", "prpr"},
    };
    for (const Case &c : cases) {
        GlobalShortcutsSignals events;
        events.setSession(session, QStringLiteral("diktat"));
        QString reported;
        QObject::connect(&events, &GlobalShortcutsSignals::pressed, [&] { reported += QLatin1Char('p'); });
        QObject::connect(&events, &GlobalShortcutsSignals::released, [&] { reported += QLatin1Char('r'); });
        for (const char *s = c.sent; *s; ++s) {
            switch (*s) {
            case 'a': events.activated(shortcutSignal("Activated", session, QStringLiteral("diktat"))); break;
            case 'd': events.deactivated(shortcutSignal("Deactivated", session, QStringLiteral("diktat"))); break;
            case 'x': events.activated(shortcutSignal("Activated", session + QLatin1Char('2'), QStringLiteral("diktat"))); break;
            case 'y': events.activated(shortcutSignal("Activated", session, QStringLiteral("anderes"))); break;
            }
        }
        EXPECT_EQ(reported, QString::fromLatin1(c.reported)) << c.name;
    }
}

TEST(GlobalShortcutsSignals, ANewSessionBeginsUpAndNoSessionHearsNothing)
{
    GlobalShortcutsSignals events;
    int presses = 0;
    QObject::connect(&events, &GlobalShortcutsSignals::pressed, [&] { ++presses; });
    events.activated(shortcutSignal("Activated", session, QStringLiteral("diktat")));
    EXPECT_EQ(presses, 0) << "before a session";
    events.setSession(session, QStringLiteral("diktat"));
    events.activated(shortcutSignal("Activated", session, QStringLiteral("diktat")));
    EXPECT_TRUE(events.isHeld());
    events.setSession(session, QStringLiteral("diktat"));
    EXPECT_FALSE(events.isHeld());
    events.activated(shortcutSignal("Activated", session, QStringLiteral("diktat")));
    EXPECT_EQ(presses, 2);
}

TEST(PortalSession, TheRequestsAnswer)
{
    QDBusMessage refused = QDBusMessage::createSignal(QStringLiteral("/r"), QStringLiteral("org.freedesktop.portal.Request"),
                                                      QStringLiteral("Response"));
    refused << uint(2) << QVariantMap{};
    EXPECT_EQ(PortalSession::response(refused).code, 2u);

    QDBusMessage done = QDBusMessage::createSignal(QStringLiteral("/r"), QStringLiteral("org.freedesktop.portal.Request"),
                                                   QStringLiteral("Response"));
    done << uint(0) << QVariantMap{{QStringLiteral("session_handle"), session}};
    const auto answer = PortalSession::response(done);
    EXPECT_EQ(answer.code, 0u);
    EXPECT_EQ(PortalSession::sessionHandle(answer.results), session);
    EXPECT_EQ(PortalSession::sessionHandle({{QStringLiteral("session_handle"),
                                                      QVariant::fromValue(QDBusObjectPath(session))}}),
              session);
    // No arguments at all reads as a refusal.
    EXPECT_NE(PortalSession::response(QDBusMessage()).code, 0u);
}

TEST(HotkeyTriggerPortal, TriggerStringsAndAShortcutPerHotkey)
{
    EXPECT_EQ(HotkeyTriggerPortal::shortcutId({{}, QStringLiteral("ISO_Level3_Shift"), 100, {}}),
              QStringLiteral("diktat_iso_level3_shift"));
    EXPECT_EQ(HotkeyTriggerPortal::shortcutId(
                  {{QStringLiteral("LOGO"), QStringLiteral("SHIFT")}, QStringLiteral("d"), 32, {}}),
              QStringLiteral("diktat_logo_shift_d"));
    EXPECT_EQ(HotkeyTriggerPortal::preferredTrigger({{}, QStringLiteral("ISO_Level3_Shift"), 100, {}}),
              QStringLiteral("ISO_Level3_Shift"));
    EXPECT_EQ(HotkeyTriggerPortal::preferredTrigger(
                  {{QStringLiteral("LOGO"), QStringLiteral("SHIFT")}, QStringLiteral("d"), 32, {}}),
              QStringLiteral("LOGO+SHIFT+d"));
}
