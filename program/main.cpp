#include "base/Brand.h"
#include "platform/linux/gnome/DictationToggleDBus.h"
#include "program/AppDelegate.h"
#include "program/InstanceLock.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Before Qt Multimedia starts: its GStreamer backend crashed here, the FFmpeg one works.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The desktop's shortcut (GNOME) runs this to start or end the running copy's dictation.
    if (argc == 2 && std::strcmp(argv[1], DictationToggleDBus::argument) == 0) {
        QCoreApplication app(argc, argv);
        if (const Problem problem = DictationToggleDBus::requestToggle(QDBusConnection::sessionBus())) {
            std::fputs(qPrintable(problem.reason() + QLatin1Char('\n')), stderr);
            return 1;
        }
        return 0;
    }
    // Without a display Qt would abort with its own English message.
    if (const Problem problem = AppDelegate::displayProblem()) {
        std::fputs(qPrintable(problem.reason() + QLatin1Char('\n')), stderr);
        return 1;
    }
    AppDelegate::choosePlatform();
    // Before Qt starts: it makes a missing runtime folder on its own, and the lock must see it missing.
    const InstanceLock instance;
    QApplication app(argc, argv);
    app.setApplicationName(Brand::productName);
    app.setApplicationVersion(Brand::version());
    if (!AppDelegate::mayRun(instance))
        return instance.state() == InstanceLock::State::heldElsewhere ? 0 : 1;
    AppDelegate delegate;
    delegate.attach(app);
    QTimer::singleShot(0, &delegate, &AppDelegate::start);
    return app.exec();
}
