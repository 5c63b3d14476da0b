#include "legal/LegalCorpusStore.h"

#include "base/DiagnosticsLog.h"
#include "platform/core/Error.h"
#include "platform/core/Folders.h"

#include <QDir>
#include <QFile>

namespace LegalCorpusStore {

namespace {

class FolderError : public QuillmarError {
public:
    explicit FolderError(QString path) : m_path(std::move(path)) {}
    QString errorDescription() const override
    {
        return QStringLiteral("Der Ordner „") + m_path + QStringLiteral("“ konnte nicht angelegt werden.");
    }

private:
    QString m_path;
};

} // namespace

QString directory()
{
    return Folders::programFolder() + QStringLiteral("/Gesetze");
}

QString updatedCorpusPath()
{
    return directory() + QStringLiteral("/LegalCorpus.deflate");
}

QString updatedManifestPath()
{
    return directory() + QStringLiteral("/LegalManifest.json");
}

void prepareDirectory()
{
    const QString path = directory();
    if (!QDir().mkpath(path))
        throw FolderError(path);
}


} // namespace LegalCorpusStore
