#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a folder of the run's own for the files the program writes (log,
// settings, history), and an application object for the Qt classes that want one.
namespace FuzzSupport {

inline const QString &sandbox()
{
    static const QTemporaryDir *dir = new QTemporaryDir();
    static const QString path = dir->path();
    return path;
}

inline void setUp()
{
    const QByteArray home = QFile::encodeName(sandbox());
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_STATE_HOME", home + "/state");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CACHE_HOME", home + "/cache");
    for (const char *folder : {"/config", "/state", "/data", "/cache"})
        QDir().mkpath(sandbox() + QLatin1String(folder));
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Never destroyed: libFuzzer leaves through exit().
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Writes the input to a file of the sandbox (its folder made once); false when it cannot.
inline bool writeFile(const QString &relativePath, const std::uint8_t *data, std::size_t size)
{
    const QString path = sandbox() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

// Invalid UTF-8 becomes replacement characters, as a transcript from anywhere would.
inline QString text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzSupport

#define QUILLMAR_FUZZ_SETUP                                                                                  \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                                   \
    {                                                                                                        \
        FuzzSupport::setUp();                                                                                \
        return 0;                                                                                            \
    }
