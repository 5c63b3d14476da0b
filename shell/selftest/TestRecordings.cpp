#include "shell/selftest/TestRecordings.h"

#include <QFile>
#include <QFileInfo>

// Outside any namespace, as the resource registration asks.
static void registerEmbeddedRecordings()
{
    Q_INIT_RESOURCE(selftest);
}

TestRecordings::TestRecordings(QString folder) : m_folder(std::move(folder))
{
    registerEmbeddedRecordings();
}

TestRecordings::~TestRecordings() = default;

QString TestRecordings::fileName(const QString &name)
{
    return name + QStringLiteral(".flac");
}

std::optional<QString> TestRecordings::path(const QString &name)
{
    const QString source = m_folder + QLatin1Char('/') + fileName(name);
    if (!QFileInfo::exists(source))
        return std::nullopt;
    if (!source.startsWith(QLatin1Char(':')))
        return source;
    if (!m_copies) {
        m_copies = std::make_unique<QTemporaryDir>();
        if (!m_copies->isValid()) {
            m_copies.reset();
            return std::nullopt;
        }
    }
    const QString copy = m_copies->filePath(fileName(name));
    if (!QFileInfo::exists(copy) && !QFile::copy(source, copy))
        return std::nullopt;
    return copy;
}
