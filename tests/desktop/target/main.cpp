// Desktop test target. Fields (object names): line, text (multi-line), search, password.
// Commands on stdin, one per line; texts are escaped (\\ \n \t \r):
//   focus NAME      activate the window and focus the field  -> "FOCUSED NAME"
//   set NAME TEXT   replace the field's content               -> "OK"
//   end NAME        put the caret after the field's last character -> "OK"
//   get NAME        -> "VALUE NAME TEXT"
//   dump            -> "VALUE NAME TEXT" for every field, then "OK"
//   title TEXT      set the window title                      -> "OK"
//   fullscreen      fill the screen                           -> "OK" once it does
//   quit
// Every change of a field prints "CHANGED NAME TEXT". At start, once the window is shown and
// active: "READY pid=PID window=0xWINID". Arguments: --title TEXT, --focus NAME.

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "support/LineProtocol.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

using LineProtocol::escaped;
using LineProtocol::unescaped;

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Target : public QWidget {
public:
    Target()
    {
        auto *form = new QFormLayout(this);
        auto *line = new QLineEdit;
        auto *text = new QPlainTextEdit;
        auto *search = new QLineEdit;
        auto *password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        search->setPlaceholderText(QStringLiteral("Suchen"));
        const std::pair<QWidget *, const char *> fields[] = {
            {line, "line"}, {text, "text"}, {search, "search"}, {password, "password"}};
        const QString labels[] = {QStringLiteral("Einzeilig"), QStringLiteral("Mehrzeilig"),
                                  QStringLiteral("Suche"), QStringLiteral("Passwort")};
        int i = 0;
        for (const auto &[widget, name] : fields) {
            widget->setObjectName(QLatin1String(name));
            widget->setAccessibleName(labels[i]);
            form->addRow(labels[i++], widget);
            m_fields[QLatin1String(name)] = widget;
        }
        for (auto *edit : {line, search, password})
            connect(edit, &QLineEdit::textChanged, this, [edit](const QString &value) {
                say(QStringLiteral("CHANGED %1 %2").arg(edit->objectName(), escaped(value)));
            });
        connect(text, &QPlainTextEdit::textChanged, this, [text] {
            say(QStringLiteral("CHANGED text %1").arg(escaped(text->toPlainText())));
        });
        resize(480, 320);
    }

    QWidget *field(const QString &name) const
    {
        const auto it = m_fields.find(name);
        return it == m_fields.end() ? nullptr : it->second;
    }

    QString value(QWidget *widget) const
    {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit->text();
        return static_cast<QPlainTextEdit *>(widget)->toPlainText();
    }

    void setValue(QWidget *widget, const QString &value)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setText(value);
        else
            static_cast<QPlainTextEdit *>(widget)->setPlainText(value);
    }

    // Focus is reported once it has really arrived, so tests can wait for it.
    void focusField(QWidget *widget)
    {
        show();
        raise();
        activateWindow();
        widget->setFocus(Qt::OtherFocusReason);
        auto *timer = new QTimer(this);
        int tries = 0;
        connect(timer, &QTimer::timeout, this, [this, widget, timer, tries]() mutable {
            if ((isActiveWindow() && widget->hasFocus()) || ++tries > 200) {
                say(QStringLiteral("FOCUSED %1").arg(widget->objectName()));
                timer->deleteLater();
                return;
            }
            activateWindow();
            widget->setFocus(Qt::OtherFocusReason);
        });
        timer->start(10);
    }

    void command(const QString &line)
    {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString name = line.section(QLatin1Char(' '), 1, 1);
        const QString rest = line.section(QLatin1Char(' '), 2);
        if (verb == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (verb == QLatin1String("dump")) {
            for (const auto &[fieldName, widget] : m_fields)
                say(QStringLiteral("VALUE %1 %2").arg(fieldName, escaped(value(widget))));
            say(QStringLiteral("OK"));
        } else if (verb == QLatin1String("title")) {
            setWindowTitle(unescaped(line.section(QLatin1Char(' '), 1)));
            say(QStringLiteral("OK"));
        } else if (verb == QLatin1String("fullscreen")) {
            showFullScreen();
            // The desktop grants it asynchronously: answered once the window fills its screen.
            auto *timer = new QTimer(this);
            int tries = 0;
            connect(timer, &QTimer::timeout, this, [this, timer, tries]() mutable {
                const bool filled = isFullScreen() && screen() && size() == screen()->size();
                if (!filled && ++tries < 300)
                    return;
                timer->deleteLater();
                say(filled ? QStringLiteral("OK") : QStringLiteral("ERROR not full screen"));
            });
            timer->start(10);
        } else if (QWidget *widget = field(name); !widget) {
            say(QStringLiteral("ERROR unknown field or command: %1").arg(line));
        } else if (verb == QLatin1String("focus")) {
            focusField(widget);
        } else if (verb == QLatin1String("get")) {
            say(QStringLiteral("VALUE %1 %2").arg(name, escaped(value(widget))));
        } else if (verb == QLatin1String("set")) {
            setValue(widget, unescaped(rest));
            say(QStringLiteral("OK"));
        } else if (verb == QLatin1String("end")) {
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->end(false);
            else
                static_cast<QPlainTextEdit *>(widget)->moveCursor(QTextCursor::End);
            say(QStringLiteral("OK"));
        } else {
            say(QStringLiteral("ERROR unknown command: %1").arg(line));
        }
    }

private:
    std::map<QString, QWidget *> m_fields;
};

} // namespace

int main(int argc, char **argv)
{
    // Register with the accessibility bus whatever the desktop's setting says.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmar-desktop-target"));
    QApplication::setDesktopFileName(QStringLiteral("quillmar-desktop-target"));

    Target target;
    target.setWindowTitle(QStringLiteral("Quillmar Testziel"));
    QString focusName = QStringLiteral("line");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--title"))
            target.setWindowTitle(args[++i]);
        else if (args[i] == QLatin1String("--focus"))
            focusName = args[++i];
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &target, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) { // the test went away
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            target.command(line);
        }
    });

    target.show();
    QWidget *first = target.field(focusName) ? target.field(focusName) : target.field(QStringLiteral("line"));
    target.activateWindow();
    first->setFocus();
    QTimer ready;
    int tries = 0;
    QObject::connect(&ready, &QTimer::timeout, &target, [&] {
        if (!(target.windowHandle() && target.windowHandle()->isExposed() && target.isActiveWindow())
            && ++tries < 300) {
            target.activateWindow();
            return;
        }
        ready.stop();
        say(QStringLiteral("READY pid=%1 window=0x%2")
                .arg(QCoreApplication::applicationPid())
                .arg(target.winId(), 0, 16));
    });
    ready.start(10);
    return app.exec();
}
