#pragma once

#include "platform/services/Workspace.h"

#include <QStringList>

#include <map>

// The in-memory workspace tests drive; records "openUrl(…)", "openFile(…)", "revealFile(…)",
// "activate(name)" (the process id where the application has no name) and "keepOnEveryDesktop".
class FakeWorkspace : public Workspace {
public:
    bool available = true;
    // What hasCompositor() answers.
    bool compositor = true;
    std::optional<RunningApplication> frontmost;
    std::map<qint32, RunningApplication> running;
    // What lastOtherApplication() answers.
    std::optional<RunningApplication> lastOther;
    // Whether activate() succeeds; on success the application becomes the frontmost one.
    bool activates = true;
    // What the open calls answer.
    bool opens = true;

    bool isAvailable() const override { return available; }
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    std::optional<RunningApplication> lastOtherApplication() const override { return lastOther; }
    QCoro::Task<bool> activate(RunningApplication application) override
    {
        m_transcript << QStringLiteral("activate(%1)")
                            .arg(application.localizedName.value_or(QString::number(application.processIdentifier)));
        if (!activates || application != lastOther)
            co_return false;
        frontmost = application;
        co_return true;
    }
    std::optional<RunningApplication> runningApplication(qint32 pid) const override
    {
        if (frontmost && frontmost->processIdentifier == pid)
            return frontmost;
        const auto it = running.find(pid);
        return it == running.end() ? std::nullopt : std::optional<RunningApplication>(it->second);
    }

    QCoro::Task<bool> openUrl(QUrl url) override
    {
        m_transcript << QStringLiteral("openUrl(%1)").arg(url.toString());
        co_return opens;
    }
    QCoro::Task<bool> openFile(QString path) override
    {
        m_transcript << QStringLiteral("openFile(%1)").arg(path);
        co_return opens;
    }
    QCoro::Task<bool> revealFile(QString path) override
    {
        m_transcript << QStringLiteral("revealFile(%1)").arg(path);
        co_return opens;
    }

    void keepOnEveryDesktop(quintptr) override { m_transcript << QStringLiteral("keepOnEveryDesktop"); }
    bool hasCompositor() const override { return compositor; }

    const QStringList &transcript() const { return m_transcript; }

private:
    QStringList m_transcript;
};
