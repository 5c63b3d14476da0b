#include "support/TestSupport.h"

#include "ShellFixture.h"
#include "support/LogReader.h"

#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "platform/fakes/FakeAudioFiles.h"
#include "shell/tray/StatusItemController.h"
#include "shell/tray/TrayIcon.h"
#include "shell/update/UpdateController.h"
#include "shell/selftest/SelfTests.h"
#include "shell/style/CannotOpenNotice.h"
#include "speech/StreamingTranscriber.h"

#include <QTemporaryDir>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

using Action = StatusMenuModel::Action;
using Item = StatusMenuModel::Item;

// The menu's top-level lines as text: "title" for an enabled item, "(title)" for a disabled one,
// "—" for a separator, "title ▸" for a submenu.
// The text as the menu shows it: Qt takes a lone "&" for a mnemonic and hides it.
QString shown(const QAction *action)
{
    return action->iconText();
}

QStringList lines(const QMenu &menu)
{
    QStringList out;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            out << QStringLiteral("—");
        else if (action->menu())
            out << shown(action) + QStringLiteral(" ▸");
        else if (action->isEnabled())
            out << shown(action);
        else
            out << u'(' + shown(action) + u')';
    }
    return out;
}

QAction *find(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (shown(action) == title)
            return action;
        if (action->menu()) {
            if (QAction *inner = find(*action->menu(), title))
                return inner;
        }
    }
    return nullptr;
}

const QStringList menuTail{
    QStringLiteral("Diktatverlauf…"),
    QStringLiteral("Gesetze nachschlagen…"),
    QStringLiteral("—"),
    QStringLiteral("Einstellungen…"),
    QStringLiteral("Berechtigungen prüfen…"),
    QStringLiteral("Die Marrowgate kennenlernen…"),
    QStringLiteral("—"),
    QStringLiteral("Hilfe & Diagnose ▸"),
    QStringLiteral("—"),
    QStringLiteral("Gesetzesstände aktualisieren…"),
    QStringLiteral("Nach Updates suchen…"),
    QStringLiteral("Über Quillmar"),
    QStringLiteral("Quillmar beenden"),
};

// A menu model as lines: title, state and place of every item, submenus indented.
QStringList outline(const QList<StatusMenuModel::Item> &items, const QString &indent = QString())
{
    QStringList result;
    for (const StatusMenuModel::Item &item : items) {
        result << indent + item.title + u'|' + QString::number(int(item.kind)) + u'|' + QString::number(int(item.action))
                + u'|' + QString::number(item.enabled);
        result += outline(item.children, indent + u' ');
    }
    return result;
}

class StatusItemTest : public ::testing::Test {
protected:
    ShellModels models;
    FakeDictationController &controller = models.controller;
    StatusItemController status{*models.link, models.settings, models.windows, models.permissions};
    QString hotkeyLine = QStringLiteral("Hotkey: ") + models.settings.hotkey().displayName();

    // Changes reach the menu on a later turn of the event loop: waits until the menu is the one of
    // the models' current values.
    void settle()
    {
        const StatusMenuModel current = StatusMenuModel::of({controller.phase(), models.settings.hotkey().displayName(),
                                                             controller.hotkeyBlocked(), models.windows.lastNotice(),
                                                             controller.lastInsertedText(), std::nullopt, std::nullopt});
        EXPECT_TRUE(TestSupport::waitUntil([&] { return outline(status.menuModel().items) == outline(current.items); }))
            << "the menu did not follow the models";
    }
};

TEST_F(StatusItemTest, MenuPerState)
{
    struct Case {
        const char *name;
        DictationPhase phase;
        bool hotkeyBlocked;
        std::optional<QString> notice;
        QString lastText;
        QStringList head; // everything above "Diktatverlauf…"
    };
    const QString statusLine = QStringLiteral("(Status: %1)");
    const Case cases[] = {
        {"idle, nothing yet", DictationPhase::idle(), false, std::nullopt, {},
         {statusLine.arg("Bereit"), u'(' + hotkeyLine + u')', "—", "Aufnahme starten"}},
        {"recording", DictationPhase::recording(), false, std::nullopt, {},
         {statusLine.arg("Aufnehmen"), u'(' + hotkeyLine + u')', "—", "Aufnahme stoppen", "Abbrechen"}},
        {"transcribing", DictationPhase::transcribing(), false, std::nullopt, {},
         {statusLine.arg("Transkribieren"), u'(' + hotkeyLine + u')', "—", "(Aufnahme starten)", "Abbrechen"}},
        {"inserting with an earlier text", DictationPhase::inserting(), false, std::nullopt, "Vorher",
         {statusLine.arg("Einfügen"), u'(' + hotkeyLine + u')', "—", "(Aufnahme starten)", "Abbrechen",
          "Letzten Text kopieren"}},
        {"error", DictationPhase::error(QStringLiteral("Kein Mikrofon.")), false, std::nullopt, {},
         {statusLine.arg("Kein Mikrofon."), u'(' + hotkeyLine + u')', "—", "Aufnahme starten"}},
        {"idle after a dictation", DictationPhase::idle(), false, std::nullopt, "Guten Tag.",
         {statusLine.arg("Bereit"), u'(' + hotkeyLine + u')', "—", "Aufnahme starten", "Letzten Text kopieren"}},
        {"hotkey blocked and a notice", DictationPhase::idle(), true, QStringLiteral("Modell fehlt"), {},
         {statusLine.arg("Bereit"), u'(' + hotkeyLine + u')', "—", "⚠︎ Bedienungshilfen fehlen – Hotkey inaktiv", "—",
          "Letzter Fehler: Modell fehlt", "—", "Aufnahme starten"}},
    };
    for (const Case &c : cases) {
        controller.phase = c.phase;
        controller.hotkeyBlocked = c.hotkeyBlocked;
        controller.lastInsertedText = c.lastText;
        if (c.notice)
            models.windows.showEnhancementFailureNotice(*c.notice);
        else
            models.windows.clearNotice();
        settle();
        EXPECT_EQ(lines(status.menu()), c.head + menuTail) << c.name;
    }
}

TEST_F(StatusItemTest, HelpSubmenuAndNoKeyShortcuts)
{
    QAction *help = find(status.menu(), QStringLiteral("Hilfe & Diagnose"));
    ASSERT_TRUE(help && help->menu());
    EXPECT_EQ(lines(*help->menu()), (QStringList{"Diagnose ins Protokoll schreiben", "Engine-Vergleich ausführen…",
                                                 "Kettenprüfung ausführen…", "Feldbeobachtung prüfen…", "—",
                                                 "Protokoll öffnen"}));
    // The tray host draws the menu and serves no shortcut, so none is shown.
    for (QAction *action : status.menu().findChildren<QAction *>())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
}

// clear() deletes a menu's actions but not its submenus: each rebuild would leave one behind.
TEST_F(StatusItemTest, RebuildsLeaveNoSubmenusBehind)
{
    const auto submenus = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return status.menu().findChildren<QMenu *>().size();
    };
    settle();
    const qsizetype before = submenus();
    constexpr int rebuilds = 5;
    for (int i = 0; i < rebuilds; ++i) {
        controller.phase = i % 2 ? DictationPhase::idle() : DictationPhase::recording();
        settle();
    }
    controller.phase = DictationPhase::idle();
    settle();
    EXPECT_EQ(submenus(), before);
    QAction *help = find(status.menu(), QStringLiteral("Hilfe & Diagnose"));
    ASSERT_TRUE(help && help->menu());
    EXPECT_FALSE(lines(*help->menu()).isEmpty());
}

TEST_F(StatusItemTest, IconAndTooltipFollowThePhase)
{
    struct Case {
        DictationPhase phase;
        QString icon;
        QString tooltip;
        const char *themeIcon;
    };
    const Case cases[] = {
        {DictationPhase::recording(), "mic.fill", "Quillmar – Aufnehmen", "com.marrowgate.quillmar-recording-symbolic"},
        {DictationPhase::transcribing(), "waveform", "Quillmar – Transkribieren", "com.marrowgate.quillmar-busy-symbolic"},
        {DictationPhase::enhancing(), "sparkles", "Quillmar – Nachbearbeiten", "com.marrowgate.quillmar-busy-symbolic"},
        {DictationPhase::inserting(), "text.cursor", "Quillmar – Einfügen", "com.marrowgate.quillmar-busy-symbolic"},
        {DictationPhase::notice(QStringLiteral("Nichts erkannt.")), "info.circle", "Quillmar – Nichts erkannt.",
         "com.marrowgate.quillmar-idle-symbolic"},
        {DictationPhase::error(QStringLiteral("Kein Mikrofon.")), "exclamationmark.triangle", "Quillmar – Kein Mikrofon.",
         "com.marrowgate.quillmar-error-symbolic"},
        {DictationPhase::idle(), "brand", "Quillmar – Bereit", "com.marrowgate.quillmar-idle-symbolic"},
    };
    for (const Case &c : cases) {
        controller.phase = c.phase;
        settle();
        EXPECT_EQ(status.iconSymbol(), c.icon) << c.tooltip.toStdString();
        EXPECT_EQ(status.statusItem().toolTip(), c.tooltip);
        EXPECT_FALSE(status.statusItem().icon().isNull()) << c.tooltip.toStdString();
        // The name a StatusNotifierItem host looks up in its theme and recolours.
        EXPECT_EQ(status.statusItem().icon().name(), QLatin1String(c.themeIcon)) << c.tooltip.toStdString();
    }
}

// Where the host draws the pixmaps: the palette's text colour, so the icon stands out on a light and
// on a dark panel alike, and the three states look different.
TEST(TrayIcon, PixmapsTakeThePalettesTextColourAndTheStatesDiffer)
{
    const QPalette saved = QApplication::palette();
    constexpr int side = 22;
    QList<QImage> states;
    for (const QColor &text : {QColor(Qt::black), QColor(Qt::white)}) {
        SCOPED_TRACE(text.name().toStdString());
        QPalette palette = saved;
        palette.setColor(QPalette::WindowText, text);
        QApplication::setPalette(palette);
        states.clear();
        for (const TrayIcon::State state : {TrayIcon::State::idle, TrayIcon::State::recording, TrayIcon::State::error}) {
            const QImage drawn = TrayIcon::icon(state).pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
            qsizetype opaque = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (qAlpha(drawn.pixel(x, y)) == 255) {
                        ++opaque;
                        EXPECT_EQ(QColor(drawn.pixel(x, y)).rgb(), text.rgb()) << x << "," << y;
                    }
            EXPECT_GT(opaque, 0) << TrayIcon::themeName(state).toStdString();
            states.append(drawn);
        }
        EXPECT_NE(states[0], states[1]);
        EXPECT_NE(states[0], states[2]);
        EXPECT_NE(states[1], states[2]);
    }
    QApplication::setPalette(saved);
}

// A law text inserted from the lookup changes the last text without any phase change.
TEST_F(StatusItemTest, CopyItemFollowsTheLastInsertedTextItself)
{
    settle();
    EXPECT_EQ(find(status.menu(), QStringLiteral("Letzten Text kopieren")), nullptr);
    controller.lastInsertedText = QStringLiteral("§ 1896 BGB");
    settle();
    QAction *copy = find(status.menu(), QStringLiteral("Letzten Text kopieren"));
    ASSERT_NE(copy, nullptr);

    QApplication::clipboard()->setText(QStringLiteral("alt"));
    copy->trigger();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("§ 1896 BGB"));
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
}

// Not in the table: checking the laws (it would reach the portal) and quitting.
TEST_F(StatusItemTest, MenuItemsCallTheControllerAndThePlatform)
{
    const QString log = DiagnosticsLog::filePath();
    models.accessibility.trusted = false;
    struct Case {
        Action action;
        QStringList controllerCalls;
        QStringList workspaceCalls;
        QStringList permissionCalls;
    };
    const Case cases[] = {
        {Action::toggleDictation, {"toggleDictation"}, {}, {}},
        {Action::cancelDictation, {"cancelDictation"}, {}, {}},
        {Action::writeDiagnostics, {"writeDiagnostics"}, {"revealFile(" + log + ")"}, {}},
        {Action::openLog, {}, {"openFile(" + log + ")"}, {}},
        {Action::openAccessibilitySettings, {}, {}, {"requestTrust", "openSettings(accessibility)"}},
        {Action::checkForUpdates, {}, {}, {}}, // no update driver set: nothing
    };
    for (const Case &c : cases) {
        controller.transcript.clear();
        const qsizetype workspaceBefore = models.workspace.transcript().size();
        models.accessibility.clearTranscript();
        const qsizetype permissionsBefore = models.permissionStore.transcript().size();
        status.perform(c.action);
        EXPECT_EQ(controller.transcript, c.controllerCalls) << int(c.action);
        EXPECT_EQ(models.workspace.transcript().mid(workspaceBefore), c.workspaceCalls) << int(c.action);
        QStringList permissionCalls = models.accessibility.transcript().filter(QStringLiteral("requestTrust"));
        permissionCalls += models.permissionStore.transcript().mid(permissionsBefore);
        EXPECT_EQ(permissionCalls, c.permissionCalls) << int(c.action);
    }
}

// A blocked hotkey names what this desktop lacks: on X11 the accessibility the key tap waits for;
// where the desktop binds the hotkey and none of its routes does, that, and the item leads to the
// desktop's needs.
TEST(StatusItemHotkeyBlocked, NamesTheReasonTheDesktopReportGives)
{
    const QString unbound = QStringLiteral("Dieser Desktop bindet den Hotkey nicht; das Diktat über das Symbol im "
                                           "Infobereich starten und beenden");
    const struct {
        const char *what;
        DesktopReport::Need hotkey;
        QString item;
        std::optional<SettingsSection> opens;
    } cases[] = {
        {"X11: the key tap waits for the accessibility",
         {DesktopReport::hotkey, QStringLiteral("XInput2 (X11)"), {}},
         QStringLiteral("⚠︎ Bedienungshilfen fehlen – Hotkey inaktiv"), std::nullopt},
        {"Wayland: no route binds the hotkey", {DesktopReport::hotkey, {}, unbound},
         QStringLiteral("⚠︎ Hotkey inaktiv: ") + unbound, SettingsSection::permissions},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ShellModels models;
        std::optional<SettingsSection> opened;
        models.windows.setWindowMakers({{WindowKind::settings, [&](WindowCoordinator &, const WindowRequest &request) {
                                             opened = request.settingsSection;
                                             return std::make_unique<QWidget>();
                                         }}});
        const DesktopReport report{QStringLiteral("Testdesktop"), {c.hotkey}};
        StatusItemController status{*models.link, models.settings, models.windows, models.permissions,
                                    [&] { return report; }};
        models.controller.hotkeyBlocked = true;
        QAction *item = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return (item = find(status.menu(), c.item)) != nullptr; }))
            << lines(status.menu()).join(QLatin1Char('\n')).toStdString();
        if (!c.opens)
            continue;
        item->trigger();
        EXPECT_EQ(opened, c.opens);
    }
}

TEST_F(StatusItemTest, WithoutAFileManagerOrEditorTheLogItemsSayWhereTheLogIs)
{
    const QString log = DiagnosticsLog::filePath();
    models.workspace.opens = false;
    const struct {
        Action action;
        const char *reason;
    } cases[] = {
        {Action::writeDiagnostics, "Die Diagnose steht im Protokoll. Kein Dateimanager ist eingerichtet, der es zeigen könnte."},
        {Action::openLog, "Kein Programm ist eingerichtet, das das Protokoll öffnen könnte."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.action));
        status.perform(c.action);
        QMessageBox *notice = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String(CannotOpenNotice::objectName) && window->isVisible())
                notice = qobject_cast<QMessageBox *>(window);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text(), QString::fromUtf8(c.reason) + QStringLiteral(" Das Protokoll liegt hier: ") + log);
        notice->close();
        settle();
    }
}

TEST_F(StatusItemTest, ChoosingTheNoticeClearsIt)
{
    models.windows.showEnhancementFailureNotice(QStringLiteral("Modell fehlt"));
    settle();
    QAction *notice = find(status.menu(), QStringLiteral("Letzter Fehler: Modell fehlt"));
    ASSERT_NE(notice, nullptr);
    notice->trigger();
    settle();
    EXPECT_FALSE(models.windows.lastNotice().has_value());
    EXPECT_EQ(find(status.menu(), QStringLiteral("Letzter Fehler: Modell fehlt")), nullptr);
}

TEST_F(StatusItemTest, HotkeyChangeRewritesTheHotkeyLine)
{
    HotkeyConfig combo;
    combo.mode = HotkeyConfig::Mode::holdCombo;
    combo.combo = ComboHotkey::controlSpace;
    models.settings.hotkey = combo;
    settle();
    EXPECT_NE(find(status.menu(), QStringLiteral("Hotkey: ") + combo.displayName()), nullptr);
}

TEST_F(StatusItemTest, UpdateCheckWithoutAnUpdaterSaysSoAndBringsTheWindow)
{
    UpdateController updates(models.settings);
    int presented = 0;
    const Subscription presenting = updates.presentRequested.subscribe([&] { ++presented; });
    models.windows.setUpdates(&updates);
    status.perform(Action::checkForUpdates);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(updates.stage().kind, UpdateController::Stage::Kind::failed);
    EXPECT_EQ(updates.stage().text, QStringLiteral("Die Aktualisierung ist auf diesem Rechner nicht verfügbar."));
    models.windows.setUpdates(nullptr);
}

TEST_F(StatusItemTest, SelfTestsNotYetInThisBuildSaySoInTheLog)
{
    LogReader::clear();
    status.perform(Action::runBenchmark);
    status.perform(Action::runProbe);
    status.perform(Action::runFieldProbe);
    EXPECT_EQ(LogReader::messages(QStringLiteral("bench")),
              QStringList{QStringLiteral("Der Engine-Vergleich ist in dieser Fassung noch nicht enthalten.")});
    EXPECT_EQ(LogReader::messages(QStringLiteral("probe")).size(), 1);
    EXPECT_EQ(LogReader::messages(QStringLiteral("feldprobe")).size(), 1);
}

// The self-tests over an empty folder: no built-in recordings (the runs that need one say so and
// go on), no corpus, no recognizer.
struct EmptySelfTests {
    explicit EmptySelfTests(ShellModels &models)
        : selfTests({.settings = models.settings,
                     .accessibility = models.accessibility,
                     .permissions = models.permissions,
                     .workspace = models.workspace,
                     .audioFiles = files,
                     .clock = models.clock,
                     .corpus = corpus,
                     .makeTranscriber = [](TranscriptionEngine) { return std::shared_ptr<StreamingTranscriber>(); }},
                    std::make_unique<TestRecordings>(folder.path()))
    {
    }
    QTemporaryDir folder;
    LegalCorpus corpus{LegalCorpus::Locations{folder.filePath(QStringLiteral("none")), folder.filePath(QStringLiteral("none"))}};
    FakeAudioFiles files;
    SelfTests selfTests;
};

// While the pipeline check runs (a minute with Whisper) the menu says which step runs, the tooltip
// too, and the check cannot be started a second time; afterwards all is as before.
TEST_F(StatusItemTest, TheRunningPipelineCheckShowsItsStep)
{
    EmptySelfTests empty(models);
    SelfTests &selfTests = empty.selfTests;
    status.setSelfTests(&selfTests);
    const QString step = QStringLiteral("Kettenprüfung läuft – Fall 1 von 5: Erkennung");
    const auto probeItem = [&] { return find(status.menu(), QStringLiteral("Kettenprüfung ausführen…")); };

    const QString line = QStringLiteral("⏳ ") + step + QStringLiteral("…");
    selfTests.pipelineStep = step;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return find(status.menu(), line) != nullptr; }));
    EXPECT_FALSE(find(status.menu(), line)->isEnabled());
    EXPECT_FALSE(probeItem()->isEnabled());
    EXPECT_EQ(status.statusItem().toolTip(), QStringLiteral("Quillmar – ") + step);

    selfTests.pipelineStep = std::nullopt;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return find(status.menu(), line) == nullptr; }));
    EXPECT_TRUE(probeItem()->isEnabled());
    EXPECT_EQ(status.statusItem().toolTip(), QStringLiteral("Quillmar – Bereit"));
    status.setSelfTests(nullptr);
}

TEST_F(StatusItemTest, EachSelfTestRunsFromTheMenuAndOpensTheLogWhenItEnds)
{
    EmptySelfTests empty(models);
    SelfTests &selfTests = empty.selfTests;
    status.setSelfTests(&selfTests);
    const QString opened = QStringLiteral("openFile(%1)").arg(DiagnosticsLog::filePath());
    struct Case {
        Action action;
        const char *category;
        // The field probe's countdown runs on the clock.
        std::chrono::milliseconds wait;
        QString lastLine;
        // Written at once, before the run; none when the run's own lines begin.
        QString firstLine;
    };
    const Case cases[] = {
        {Action::runBenchmark, "bench", {}, QStringLiteral("Testdiktat.flac fehlt im Programm."),
         QStringLiteral("Vergleich gestartet – dauert rund zwei Minuten.")},
        {Action::runFieldProbe, "feldprobe", std::chrono::seconds(8),
         QStringLiteral("ERGEBNIS: Kein fokussiertes Element (Fehlercode -25212: kein Wert)."), {}},
        {Action::runProbe, "probe", {}, QStringLiteral("=== Ende Kettenprüfung ==="), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        LogReader::clear();
        const qsizetype before = models.workspace.transcript().count(opened);
        status.perform(c.action);
        models.clock.advance(c.wait);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return models.workspace.transcript().count(opened) > before; }));
        EXPECT_EQ(LogReader::messages(QString::fromLatin1(c.category)).last(), c.lastLine);
        if (!c.firstLine.isEmpty()) {
            EXPECT_EQ(LogReader::messages(QString::fromLatin1(c.category)).first(), c.firstLine);
        }
    }
    status.setSelfTests(nullptr);
}

// Where no program opens the log, a self-test that has ended says so, and where the log lies.
TEST_F(StatusItemTest, ASelfTestWhoseLogDoesNotOpenSaysWhereItIs)
{
    EmptySelfTests empty(models);
    status.setSelfTests(&empty.selfTests);
    models.workspace.opens = false;
    const struct {
        Action action;
        std::chrono::milliseconds wait;
        const char *finished;
    } cases[] = {
        {Action::runBenchmark, {}, "Der Engine-Vergleich ist fertig; sein Ergebnis steht im Protokoll."},
        {Action::runFieldProbe, std::chrono::seconds(8), "Die Feldbeobachtung ist fertig; ihr Ergebnis steht im Protokoll."},
        {Action::runProbe, {}, "Die Kettenprüfung ist fertig; ihr Ergebnis steht im Protokoll."},
    };
    const auto shownNotice = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String(CannotOpenNotice::objectName) && window->isVisible())
                return qobject_cast<QMessageBox *>(window);
        return static_cast<QMessageBox *>(nullptr);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.finished);
        status.perform(c.action);
        models.clock.advance(c.wait);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return shownNotice() != nullptr; }));
        EXPECT_EQ(shownNotice()->text(), QString::fromUtf8(c.finished)
                                             + QStringLiteral(" Kein Programm ist eingerichtet, das das Protokoll öffnen "
                                                              "könnte. Das Protokoll liegt hier: ")
                                             + DiagnosticsLog::filePath());
        shownNotice()->close();
        settle();
    }
    status.setSelfTests(nullptr);
}

} // namespace

