#include "base/Brand.h"
#include "program/AppDelegate.h"
#include "program/InstanceLock.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    // Before Qt Multimedia starts: its GStreamer backend crashed here, the FFmpeg one works.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Without a display Qt would abort with its own English message.
    if (const auto problem = AppDelegate::displayProblem()) {
        std::fputs(qPrintable(*problem + QLatin1Char('\n')), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName(Brand::productName);
    app.setApplicationVersion(Brand::version());
    const InstanceLock instance;
    if (!AppDelegate::mayRun(instance))
        return 0;
    AppDelegate delegate;
    delegate.attach(app);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
