#include "FitCheck.h"
#include "Shots.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

std::vector<Shot> &allShots()
{
    static std::vector<Shot> shots;
    return shots;
}

// Renders every registered shot to PNG in the folder given as the first argument (default
// "screenshots"); a second argument renders only the shots whose names contain it.
int main(int argc, char **argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    // The program's users read German: dates and numbers as they will see them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    QTextStream out(stdout);
    int failures = 0;
    for (const Shot &shot : allShots()) {
        if (!filter.isEmpty() && !shot.name.contains(filter))
            continue;
        std::unique_ptr<QWidget> widget = shot.make();
        // A page of fixed width takes the height its wrapped texts need at that width, as the
        // program's windows do; a fixed width alone leaves the first guess of a height.
        if (widget->minimumWidth() == widget->maximumWidth() && widget->minimumHeight() != widget->maximumHeight()
            && widget->hasHeightForWidth())
            widget->resize(widget->width(), widget->heightForWidth(widget->width()));
        widget->show();
        // Let layouts, timers of zero delay and the window manager settle (longer for a picture of
        // the screen: the window manager frames the window first).
        const bool screen = widget->property("grabsScreen").toBool();
        for (int i = 0; i < (screen ? 25 : 5); ++i) {
            QApplication::processEvents();
            QTimer wait;
            wait.setSingleShot(true);
            QEventLoop loop;
            QObject::connect(&wait, &QTimer::timeout, &loop, &QEventLoop::quit);
            wait.start(40);
            loop.exec();
        }
        // On the screen, whatever the window manager made of the window must be seen whole (or
        // scroll); a cut widget fails the run by its name.
        if (screen) {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window == widget.get() || !window->isVisible())
                    continue;
                for (const QString &cut : FitCheck::cutOff(*window, window->screen()->geometry())) {
                    ++failures;
                    out << "cut off in " << shot.name << ": " << cut << Qt::endl;
                }
            }
        }
        const QString path = folder + QLatin1Char('/') + shot.name + QStringLiteral(".png");
        const QPixmap picture = screen ? widget->screen()->grabWindow(0) : widget->grab();
        if (!picture.save(path)) {
            ++failures;
            out << "failed: " << path << Qt::endl;
        } else {
            out << path << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
