// The small fixed-size windows as the window manager offers them: close, but no maximise.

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
QString allowedActions(QWidget &window)
{
    return DesktopHarness::run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                                         QStringLiteral("_NET_WM_ALLOWED_ACTIONS")})
        .value_or(QString());
}

TEST(SmallWindowsDesktop, AboutUpdateAndSiblingWindowsOfferNoMaximise)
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
        window->close();
    }
}

} // namespace
