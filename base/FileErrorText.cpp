#include "base/FileErrorText.h"

#include <QFileInfo>

namespace {

QString quoted(const QString &path)
{
    return QStringLiteral("„") + path + QStringLiteral("“");
}

// Qt's own texts are English; the reason is told in German from the error kind.
QString reason(const QFileDevice &file)
{
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("keine Berechtigung");
    case QFileDevice::OpenError:
        return QStringLiteral("nicht zu öffnen");
    case QFileDevice::ReadError:
        return QStringLiteral("Lesefehler");
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return QStringLiteral("Schreibfehler, vielleicht ist der Datenträger voll");
    case QFileDevice::CopyError:
        return QStringLiteral("Kopierfehler");
    case QFileDevice::RenameError:
        return QStringLiteral("Ziel nicht ersetzbar oder Quelle nicht entfernbar");
    case QFileDevice::RemoveError:
        return QStringLiteral("nicht löschbar");
    default:
        return QStringLiteral("unbekannter Fehler");
    }
}

} // namespace

namespace FileErrorText {

QString folderNotCreated(const QString &path)
{
    return QStringLiteral("Der Ordner ") + quoted(path) + QStringLiteral(" konnte nicht angelegt werden.");
}

QString notRead(const QString &path, const QFileDevice &file)
{
    return QStringLiteral("Die Datei ") + quoted(QFileInfo(path).fileName()) + QStringLiteral(" konnte nicht gelesen werden (")
        + reason(file) + QStringLiteral(").");
}

QString notWritten(const QString &path, const QFileDevice &file)
{
    return QStringLiteral("Die Datei ") + quoted(QFileInfo(path).fileName()) + QStringLiteral(" konnte nicht geschrieben werden (")
        + reason(file) + QStringLiteral(").");
}

QString notCopied(const QString &source, const QString &target, const QFileDevice &file)
{
    return QStringLiteral("Die Datei ") + quoted(QFileInfo(source).fileName()) + QStringLiteral(" konnte nicht nach ")
        + quoted(target) + QStringLiteral(" kopiert werden (") + reason(file) + QStringLiteral(").");
}

QString notMoved(const QString &source, const QString &target, const QFileDevice &file)
{
    return QStringLiteral("Die Datei ") + quoted(QFileInfo(source).fileName()) + QStringLiteral(" konnte nicht nach ")
        + quoted(target) + QStringLiteral(" verschoben werden (") + reason(file) + QStringLiteral(").");
}

QString missing(const QString &path)
{
    return QStringLiteral("Die Datei ") + quoted(QFileInfo(path).fileName()) + QStringLiteral(" existiert nicht.");
}

} // namespace FileErrorText
