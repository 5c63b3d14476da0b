// The small fixed-size windows as the window manager offers them: utility windows of one size, to
// be closed and moved but neither resized, maximised nor put to full screen. Openbox offers every
// dialog and utility window minimising whatever the hints say (only menus and toolbars lose it), so
// minimising is not checked here.

#include "support/DesktopHarness.h"
#include "support/TestSupport.h"

#include "shell/ShellFixture.h"

#include "program/LinuxServices.h"
#include "program/WindowMakers.h"
#include "shell/update/UpdateController.h"

#include <QPointer>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the window manager lets the user do with a window (_NET_WM_ALLOWED_ACTIONS), as xprop prints it.
QString property(QWidget &window, const QString &name)
{
    return DesktopHarness::run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), name})
        .value_or(QString());
}

QString allowedActions(QWidget &window)
{
    return property(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
}

TEST(SmallWindowsDesktop, AboutUpdateAndSiblingWindowsAreFixedSizeUtilityWindows)
{
    if (!DesktopHarness::inside())
        GTEST_SKIP() << "needs the desktop harness";
    LinuxServices services;
    ShellModels models;
    WindowCoordinator &windows = models.windows;
    windows.setWindowMakers(windowMakers(services));
    UpdateController updates(models.settings);
    windows.setUpdates(&updates);

    const struct {
        const char *name;
        WindowKind kind;
        std::function<void()> show;
    } cases[] = {
        {"about", WindowKind::about, [&] { windows.showAbout(); }},
        {"sibling product", WindowKind::marrow, [&] { windows.showMarrow(); }},
        {"update", WindowKind::update, [&] { windows.showUpdateWindow(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        QPointer<QWidget> window = windows.window(c.kind);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QString actions;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            actions = allowedActions(*window);
            return actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE"));
        })) << actions.toStdString();
        EXPECT_FALSE(actions.contains(QLatin1String("MAXIMIZE"))) << actions.toStdString();
        EXPECT_FALSE(actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE"))) << actions.toStdString();
        EXPECT_FALSE(actions.contains(QLatin1String("FULLSCREEN"))) << actions.toStdString();
        EXPECT_TRUE(property(*window, QStringLiteral("_NET_WM_WINDOW_TYPE"))
                        .contains(QLatin1String("= _NET_WM_WINDOW_TYPE_UTILITY")));
        const QString hints = property(*window, QStringLiteral("WM_NORMAL_HINTS"));
        const QString size = QStringLiteral("%1 by %2").arg(window->width()).arg(window->height());
        EXPECT_TRUE(hints.contains(QStringLiteral("minimum size: ") + size)) << hints.toStdString();
        EXPECT_TRUE(hints.contains(QStringLiteral("maximum size: ") + size)) << hints.toStdString();
        window->close();
    }
}

} // namespace
