#pragma once

#include "base/DiagnosticsLog.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The log's lines as the tests see them.
namespace LogReader {

inline void clear()
{
    DiagnosticsLog::clear();
    DiagnosticsLog::flush();
}

inline QString text()
{
    DiagnosticsLog::flush();
    QFile file(DiagnosticsLog::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The messages of one category, without time stamps.
inline QStringList messages(const QString &category)
{
    QStringList out;
    const QString marker = QStringLiteral("  [") + category + QStringLiteral("] ");
    for (const QString &line : text().split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            out << line.mid(at + marker.size());
    }
    return out;
}

} // namespace LogReader
