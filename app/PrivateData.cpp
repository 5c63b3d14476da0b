#include "app/PrivateData.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QString kCategory = LogCategory::app;

int narrowTree(const QString &folder)
{
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return 0;
    int narrowed = PrivateFiles::narrow(folder) ? 1 : 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (PrivateFiles::narrow(it.next()))
            ++narrowed;
    }
    return narrowed;
}

} // namespace

namespace PrivateData {

int narrowExisting(const QString &programFolder, const QString &logFile)
{
    int narrowed = 0;
    if (QFileInfo(programFolder).isDir() && PrivateFiles::narrow(programFolder))
        ++narrowed;
    const QDir folder(programFolder);
    for (const QString &name : folder.entryList({QStringLiteral("Verlauf.json*")}, QDir::Files | QDir::Hidden)) {
        if (PrivateFiles::narrow(folder.filePath(name)))
            ++narrowed;
    }
    narrowed += narrowTree(folder.filePath(QStringLiteral("Aufnahmen")));
    narrowed += narrowTree(folder.filePath(QStringLiteral("Gerettete Diktate")));
    if (PrivateFiles::narrow(logFile))
        ++narrowed;
    if (narrowed > 0)
        DiagnosticsLog::note(kCategory, QStringLiteral("Zugriffsrechte auf den Besitzer beschränkt: ") + QString::number(narrowed)
                                            + (narrowed == 1 ? QStringLiteral(" Datei oder Ordner") : QStringLiteral(" Dateien und Ordner"))
                                            + QStringLiteral(" waren für andere Benutzer lesbar."));
    return narrowed;
}

} // namespace PrivateData
