#include "platform/core/Folders.h"

#include <QDir>

namespace {

QString xdg(const char *variable, const char *fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Folders::home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

} // namespace

namespace Folders {

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString dataHome()
{
    return xdg("XDG_DATA_HOME", ".local/share");
}

QString programFolder()
{
    return dataHome() + QStringLiteral("/Quillmar");
}

QString stateHome()
{
    return xdg("XDG_STATE_HOME", ".local/state");
}

QString configFolder()
{
    return xdg("XDG_CONFIG_HOME", ".config");
}

} // namespace Folders
