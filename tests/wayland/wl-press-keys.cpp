// wl-press-keys STEP… — presses keys on a Wayland compositor through a virtual keyboard of its
// own (zwp_virtual_keyboard_manager_v1), for desktop tests that hold a hotkey or type into a field.
// A first argument --layout=NAME gives the keyboard that xkb layout ("de": AltGr is ISO_Level3_Shift
// and AltGr+Q types "@", as for a German user); the default is the program's own "us".
// Steps, done in order:
//   down:CODE  up:CODE  tap:CODE   an evdev key code (AltGr 100, right Ctrl 97, Super 125)
//   sleep:MS                       wait, the connection served meanwhile
//   type:TEXT                      types TEXT on the keyboard's layout (ASCII, \n, \t)
//   paste  paste-terminal          Control+V, Control+Shift+V
// Exits 0 when every step was sent, 1 when one failed, 2 on a wrong step.

#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"
#include "platform/linux/wayland/WaylandDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>

namespace {

int fail(const QString &reason, int code = 1)
{
    std::fprintf(stderr, "wl-press-keys: %s\n", reason.toLocal8Bit().constData());
    return code;
}

void serve(WaylandDisplay &display, std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count())
        display.dispatchFor(std::chrono::milliseconds(duration.count() - timer.elapsed()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList steps = app.arguments().mid(1);
    QByteArray layout = QByteArrayLiteral("us");
    const QString layoutOption = QStringLiteral("--layout=");
    if (!steps.isEmpty() && steps.first().startsWith(layoutOption))
        layout = steps.takeFirst().mid(layoutOption.size()).toUtf8();
    if (steps.isEmpty())
        return fail(QStringLiteral("usage: wl-press-keys [--layout=NAME] down:CODE|up:CODE|tap:CODE|sleep:MS|type:TEXT|paste|paste-terminal …"), 2);
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        if (!QStringList{QStringLiteral("down"), QStringLiteral("up"), QStringLiteral("tap"), QStringLiteral("sleep"),
                         QStringLiteral("type"), QStringLiteral("paste"), QStringLiteral("paste-terminal")}
                 .contains(verb))
            return fail(QStringLiteral("unknown step ") + step, 2);
    }

    WaylandDisplay display;
    if (const Problem problem = display.open())
        return fail(problem.reason());
    KeyPosterVirtualKeyboard keyboard(display, layout);
    if (const Problem problem = keyboard.open())
        return fail(problem.reason());

    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const QString argument = step.section(QLatin1Char(':'), 1);
        bool number = false;
        const uint value = argument.toUInt(&number);
        Problem problem;
        if (verb == QLatin1String("down") || verb == QLatin1String("up") || verb == QLatin1String("tap")) {
            if (!number)
                return fail(QStringLiteral("no key code in ") + step, 2);
            if (verb != QLatin1String("up"))
                problem = keyboard.sendKey(value, true);
            if (!problem && verb != QLatin1String("down"))
                problem = keyboard.sendKey(value, false);
        } else if (verb == QLatin1String("sleep")) {
            if (!number)
                return fail(QStringLiteral("no time in ") + step, 2);
            serve(display, std::chrono::milliseconds(value));
        } else if (verb == QLatin1String("type")) {
            QString text = argument;
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\t"), QStringLiteral("\t"));
            problem = keyboard.typeText(text);
        } else {
            problem = keyboard.pasteNow(verb == QLatin1String("paste") ? KeyPoster::PasteKeys::controlV
                                                                        : KeyPoster::PasteKeys::controlShiftV);
        }
        if (problem)
            return fail(problem.reason());
    }
    // Everything sent has reached the compositor before the keyboard goes.
    if (const Problem problem = display.roundtrip())
        return fail(problem.reason());
    return 0;
}
