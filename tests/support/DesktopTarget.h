#pragma once

#include "support/LineProtocol.h"

// Starts and drives the desktop test target (tests/desktop/target), a window with the fields
// "line", "text" (multi-line), "search" and "password". Header only, for desktop tests.

#include "support/TestSupport.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

class DesktopTarget {
public:
    // The target program: built beside the tests, or named by QUILLMAR_DESKTOP_TARGET.
    static QString programPath()
    {
        if (qEnvironmentVariableIsSet("QUILLMAR_DESKTOP_TARGET"))
            return qEnvironmentVariable("QUILLMAR_DESKTOP_TARGET");
#ifdef QUILLMAR_DESKTOP_TARGET
        return QStringLiteral(QUILLMAR_DESKTOP_TARGET);
#else
        return {};
#endif
    }

    DesktopTarget() = default;
    DesktopTarget(const DesktopTarget &) = delete;
    DesktopTarget &operator=(const DesktopTarget &) = delete;
    ~DesktopTarget() { stop(); }

    // Starts the window and waits until it is shown and active; false if it did not come up.
    bool start(const QStringList &arguments = {}, std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readLines(); });
        m_process.start(programPath(), arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        return TestSupport::waitUntil([this] { return m_pid != 0 || m_process.state() == QProcess::NotRunning; },
                                      timeout)
            && m_pid != 0;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        send(QStringLiteral("quit"));
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    qint64 pid() const { return m_pid; }
    // The X window id of the target's top-level window.
    quint64 window() const { return m_window; }

    // Activates the window and focuses the field; true once the target reports the focus.
    bool focus(const QString &field)
    {
        const std::size_t before = m_focused.size();
        send(QStringLiteral("focus ") + field);
        return TestSupport::waitUntil([&] {
            return m_focused.size() > before && m_focused.back() == field;
        });
    }

    bool setValue(const QString &field, const QString &text)
    {
        const int before = m_oks;
        send(QStringLiteral("set %1 %2").arg(field, escaped(text)));
        return TestSupport::waitUntil([&] { return m_oks > before; });
    }

    // The caret after the field's last character (a plain-text edit's stays at the start otherwise).
    bool moveCaretToEnd(const QString &field)
    {
        const int before = m_oks;
        send(QStringLiteral("end ") + field);
        return TestSupport::waitUntil([&] { return m_oks > before; });
    }

    // Makes the window fill its screen; true once it does.
    bool fullScreen()
    {
        const int before = m_oks;
        send(QStringLiteral("fullscreen"));
        return TestSupport::waitUntil([&] { return m_oks > before; });
    }

    bool setTitle(const QString &title)
    {
        const int before = m_oks;
        send(QStringLiteral("title ") + escaped(title));
        return TestSupport::waitUntil([&] { return m_oks > before; });
    }

    // Asks the target for the field's content and waits for the answer.
    std::optional<QString> value(const QString &field)
    {
        m_values.erase(field);
        send(QStringLiteral("get ") + field);
        if (!TestSupport::waitUntil([&] { return m_values.count(field) > 0; }))
            return std::nullopt;
        return m_values[field];
    }

    // The field's content as last reported by a change, without asking.
    QString lastChange(const QString &field) const
    {
        const auto it = m_changes.find(field);
        return it == m_changes.end() ? QString() : it->second;
    }

    // Waits until the field reports the text (after a paste or typed keys, say).
    bool waitForValue(const QString &field, const QString &text,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return TestSupport::waitUntil([&] { return lastChange(field) == text; }, timeout);
    }

    static QString escaped(const QString &text) { return LineProtocol::escaped(text); }
    static QString unescaped(const QString &text) { return LineProtocol::unescaped(text); }

private:
    void send(const QString &line)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(1000);
    }

    void readLines()
    {
        while (m_process.canReadLine()) {
            QString line = QString::fromUtf8(m_process.readLine());
            line.chop(1);
            const QString verb = line.section(QLatin1Char(' '), 0, 0);
            const QString name = line.section(QLatin1Char(' '), 1, 1);
            const QString rest = unescaped(line.section(QLatin1Char(' '), 2));
            if (verb == QLatin1String("READY")) {
                for (const QString &part : line.split(QLatin1Char(' '))) {
                    if (part.startsWith(QLatin1String("pid=")))
                        m_pid = part.mid(4).toLongLong();
                    else if (part.startsWith(QLatin1String("window=")))
                        m_window = part.mid(7).toULongLong(nullptr, 16);
                }
            } else if (verb == QLatin1String("FOCUSED")) {
                m_focused.push_back(name);
            } else if (verb == QLatin1String("OK")) {
                ++m_oks;
            } else if (verb == QLatin1String("VALUE")) {
                m_values[name] = rest;
            } else if (verb == QLatin1String("CHANGED")) {
                m_changes[name] = rest;
            }
        }
    }

    QProcess m_process;
    qint64 m_pid = 0;
    quint64 m_window = 0;
    int m_oks = 0;
    std::vector<QString> m_focused;
    std::map<QString, QString> m_values;
    std::map<QString, QString> m_changes;
};
