#include "app/Brand.h"
#include "app/DiagnosticsLog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Qt Multimedia's GStreamer backend crashed here; the FFmpeg one works.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName(Brand::productName);
    DiagnosticsLog::note(QStringLiteral("app"), QStringLiteral("Start ") + Brand::productName);
    const int code = app.exec();
    DiagnosticsLog::flush();
    return code;
}
