#include "speech/VocabularyProvider.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"

#include <QFile>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

static void registerBuiltInVocabulary()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(speech_vocabulary);
}

namespace {

const QString kCategory = LogCategory::vocab;

QString keyOf(const QString &term)
{
    return term.normalized(QString::NormalizationForm_C).toLower();
}

} // namespace

QString VocabularyProvider::defaultResourcePath()
{
    return QStringLiteral(":/speech/LegalVocabulary.json");
}

VocabularyProvider &VocabularyProvider::shared()
{
    static VocabularyProvider instance;
    return instance;
}

VocabularyProvider::VocabularyProvider(QString path) : m_path(std::move(path))
{
    static std::once_flag registered;
    std::call_once(registered, registerBuiltInVocabulary);
}

VocabularyProvider::~VocabularyProvider()
{
    // The pool job reads this object.
    m_preload.waitForFinished();
}

void VocabularyProvider::preload()
{
    // Main thread; the destructor waits only for the latest job.
    if (m_preload.isRunning())
        return;
    // Utility quality of service: below the threads that serve the user.
    m_preload = QtConcurrent::run(QThreadPool::globalInstance(), [this] {
        QThread *thread = QThread::currentThread();
        const QThread::Priority before = thread->priority();
        thread->setPriority(QThread::LowPriority);
        loadIfNeeded();
        // Pool threads are shared; hand this one back as we found it.
        if (before != QThread::InheritPriority)
            thread->setPriority(before);
    });
}

std::optional<VocabularyFile> VocabularyProvider::loadIfNeeded()
{
    {
        std::lock_guard lock(m_lock);
        if (m_didLoad)
            return m_file;
    }
    std::optional<VocabularyFile> file;
    QFile resource(m_path);
    if (resource.open(QIODevice::ReadOnly))
        file = VocabularyFile::decode(resource.readAll());
    {
        std::lock_guard lock(m_lock);
        m_file = file;
        m_didLoad = true;
    }
    if (file)
        DiagnosticsLog::note(kCategory, QStringLiteral("Fachwortschatz geladen: %1 Begriffe, %2 für die Erkennung geeignet.")
                                            .arg(file->total)
                                            .arg(file->contextualCount));
    else
        DiagnosticsLog::note(kCategory, QStringLiteral("LegalVocabulary.json fehlt oder ist unlesbar."));
    return file;
}

int VocabularyProvider::totalTerms()
{
    const auto file = loadIfNeeded();
    return file ? file->total : 0;
}

int VocabularyProvider::contextualCandidates()
{
    const auto file = loadIfNeeded();
    return file ? file->contextualCount : 0;
}

QStringList VocabularyProvider::contextualStrings(const QStringList &userTerms, int limit)
{
    QStringList result;
    if (limit < 1)
        return result;
    QSet<QString> seen;
    for (const QString &term : userTerms) {
        const QString trimmed = term.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString key = keyOf(trimmed);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result << trimmed;
        if (result.size() >= limit)
            return result;
    }
    const auto file = loadIfNeeded();
    if (!file)
        return result;
    for (const QString &term : file->contextual) {
        const QString key = keyOf(term);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result << term;
        if (result.size() >= limit)
            break;
    }
    return result;
}
