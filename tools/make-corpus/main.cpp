// Makes the built-in law corpus: runs the law XML parser over a folder of the federal law
// portal's documents (one file "<slug>.xml" per manifest entry) and writes "LegalCorpus.deflate"
// and "LegalManifest.json". Without a folder it writes a corpus without laws and the manifest with
// empty states, so the update service fills the corpus on its first check.

#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalManifest.h"
#include "legal/LegalXMLParser.h"
#include "platform/core/Error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <optional>

namespace {

struct Job {
    LegalManifestEntry entry;
    QString path; // "" when the folder lacks the document
};

struct Outcome {
    std::optional<LegalLaw> law;
    QString error;
};

void say(const QString &line)
{
    std::fprintf(stderr, "make-corpus: %s\n", qPrintable(line));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(qPrintable(path + QStringLiteral(": ") + file.errorString()));
    return file.readAll();
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(qPrintable(path + QStringLiteral(": ") + file.errorString()));
}

Outcome parseLaw(const Job &job)
{
    try {
        const LegalXMLParser::Result result = LegalXMLParser::parse(readAll(job.path), job.entry.ranges());
        if (result.sections.isEmpty())
            return {std::nullopt, job.path + QStringLiteral(": keine Paragraphen")};
        LegalLaw law;
        law.abbr = job.entry.abbr;
        law.name = result.name.isEmpty() ? job.entry.abbr : result.name;
        law.tier = job.entry.tier;
        law.slug = job.entry.slug;
        law.stand = result.stand;
        law.builddate = result.builddate;
        law.source = job.entry.source;
        law.sections = result.sections;
        return {law, {}};
    } catch (const QuillmarError &error) {
        return {std::nullopt, job.path + QStringLiteral(": ") + error.errorDescription()};
    } catch (const std::exception &error) {
        return {std::nullopt, QString::fromUtf8(error.what())};
    }
}

// Reproducible builds set SOURCE_DATE_EPOCH; otherwise the stamps are the time of making.
QDateTime makingTime()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC) : QDateTime::currentDateTimeUtc();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Makes the built-in law corpus and manifest."));
    options.addHelpOption();
    const QCommandLineOption manifestOption(QStringLiteral("manifest"),
                                            QStringLiteral("The manifest with the laws to include."),
                                            QStringLiteral("file"));
    const QCommandLineOption lawsOption(QStringLiteral("laws"), QStringLiteral("Folder of law XML documents."),
                                        QStringLiteral("folder"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                       QStringLiteral("folder"));
    options.addOptions({manifestOption, lawsOption, outOption});
    options.process(app);
    if (!options.isSet(manifestOption) || !options.isSet(outOption)) {
        say(QStringLiteral("--manifest and --out are required"));
        return 2;
    }

    try {
        LegalManifest manifest = LegalManifest::decode(readAll(options.value(manifestOption)));
        const QString lawsFolder = options.value(lawsOption);
        QList<Job> jobs;
        if (!lawsFolder.isEmpty()) {
            for (const LegalManifestEntry &entry : std::as_const(manifest.laws)) {
                const QString path = QDir(lawsFolder).filePath(entry.slug + QStringLiteral(".xml"));
                if (QFile::exists(path))
                    jobs.append({entry, path});
                else
                    say(entry.abbr + QStringLiteral(": ") + path + QStringLiteral(" fehlt, bleibt leer"));
            }
        }
        // The documents are independent; parsing them side by side keeps the build short.
        const QList<Outcome> outcomes = QtConcurrent::blockingMapped(jobs, parseLaw);

        const QDateTime now = makingTime();
        LegalCorpusFile corpus;
        corpus.generated = now.toString(Qt::ISODate);
        qsizetype sectionCount = 0;
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const Outcome &outcome = outcomes[i];
            if (!outcome.law) {
                say(outcome.error);
                return 1;
            }
            for (LegalManifestEntry &entry : manifest.laws) {
                if (entry.abbr != outcome.law->abbr)
                    continue;
                entry.builddate = outcome.law->builddate;
                entry.stand = outcome.law->stand;
                entry.sectionCount = outcome.law->sections.size();
                break;
            }
            sectionCount += outcome.law->sections.size();
            corpus.laws.append(*outcome.law);
        }
        manifest.generated = now.toString(Qt::ISODate).left(10);

        // One stream per law, so that the program inflates and reads the laws side by side.
        const QList<QByteArray> parts = corpus.encodeParts();
        qsizetype jsonSize = 0;
        for (const QByteArray &part : parts)
            jsonSize += part.size();
        const std::optional<QByteArray> file = LegalCorpusFormat::deflateParts(parts);
        if (!file) {
            say(QStringLiteral("Korpus ließ sich nicht komprimieren"));
            return 1;
        }
        const QDir out(options.value(outOption));
        if (!QDir().mkpath(out.path()))
            throw std::runtime_error(qPrintable(out.path() + QStringLiteral(": Ordner nicht anlegbar")));
        writeAtomically(out.filePath(QStringLiteral("LegalCorpus.deflate")), *file);
        writeAtomically(out.filePath(QStringLiteral("LegalManifest.json")), manifest.encode());
        say(QStringLiteral("%1 Gesetze, %2 Paragraphen, JSON %3 Bytes, Datei %4 Bytes")
                .arg(corpus.laws.size())
                .arg(sectionCount)
                .arg(jsonSize)
                .arg(file->size()));
    } catch (const QuillmarError &error) {
        say(error.errorDescription());
        return 1;
    } catch (const std::exception &error) {
        say(QString::fromUtf8(error.what()));
        return 1;
    }
    return 0;
}
