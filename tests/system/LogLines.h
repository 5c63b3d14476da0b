#pragma once

#include "base/DiagnosticsLog.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The log as the tests of this folder read it: the messages of one category, without time stamps.
namespace LogLines {

inline void clear()
{
    DiagnosticsLog::clear();
    DiagnosticsLog::flush();
}

inline QStringList of(const QString &category)
{
    DiagnosticsLog::flush();
    QFile file(DiagnosticsLog::fileURL());
    QStringList out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QString marker = QStringLiteral("  [") + category + QStringLiteral("] ");
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            out << line.mid(at + marker.size());
    }
    return out;
}

} // namespace LogLines
