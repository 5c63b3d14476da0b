#pragma once

#include "base/DiagnosticsLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace SelfTestSupport {

// The entries of one category, without time stamps; an entry written with line breaks stays one
// entry (its later lines have no time stamp of their own).
inline QStringList entries(const QString &category)
{
    DiagnosticsLog::flush();
    QFile file(DiagnosticsLog::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  \\[([^\\]]+)\\] "));
    QStringList out;
    bool inCategory = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = stamp.match(line);
        if (match.hasMatch()) {
            inCategory = match.captured(1) == category;
            if (inCategory)
                out << line.mid(match.capturedLength());
        } else if (inCategory && !out.isEmpty()) {
            out.last() += QLatin1Char('\n') + line;
        }
    }
    // The file ends with a line break, which left an empty continuation.
    if (!out.isEmpty() && out.last().endsWith(QLatin1Char('\n')))
        out.last().chop(1);
    return out;
}

inline void clearLog()
{
    DiagnosticsLog::clear();
    DiagnosticsLog::flush();
}

} // namespace SelfTestSupport
