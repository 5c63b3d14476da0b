#include "windows/LegalLookupModel.h"

#include "legal/LegalCorpus.h"
#include "platform/core/Clock.h"
#include "platform/services/Pasteboard.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

LegalLookupModel::LegalLookupModel(LegalCorpus &corpus, Pasteboard &pasteboard, Clock &clock, Insertion insertion)
    : m_corpus(corpus), m_pasteboard(pasteboard), m_clock(clock), m_insertion(std::move(insertion))
{
}

LegalLookupModel::~LegalLookupModel() = default;

void LegalLookupModel::windowShown()
{
    readSummary(m_lifetime.token());
}

QCoro::Task<> LegalLookupModel::readSummary(LifetimeToken alive)
{
    LegalCorpus &corpus = m_corpus;
    // Reading the summary loads the corpus when needed: never on the main thread.
    QFuture<std::pair<QStringList, bool>> future =
        QtConcurrent::run([&corpus] { return std::pair(corpus.standSummary(), corpus.sectionCount() == 0); });
    const auto [lines, empty] = co_await std::move(future);
    if (!alive)
        co_return;
    corpusEmpty = empty;
    summary = empty ? QStringList{LegalCorpus::emptyNotice()} : lines;
}

void LegalLookupModel::setQuery(const QString &text)
{
    if (text == query())
        return;
    query = text;
    searching = true;
    searchAfterDelay(text, m_lifetime.token());
}

QCoro::Task<> LegalLookupModel::searchAfterDelay(QString text, LifetimeToken alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(searchDelay);
    // No earlier wait is cancelled: each one searches only when nothing was typed since.
    if (!alive || query() != text)
        co_return;
    runSearch(text, alive);
}

void LegalLookupModel::searchNow()
{
    runSearch(query(), m_lifetime.token());
}

QCoro::Task<> LegalLookupModel::runSearch(QString text, LifetimeToken alive)
{
    LegalCorpus &corpus = m_corpus;
    QFuture<QList<LegalHit>> future = QtConcurrent::run([&corpus, text] { return corpus.search(text); });
    const QList<LegalHit> result = co_await std::move(future);
    // A late answer to an older query changes nothing; the newer search will answer.
    if (!alive)
        co_return;
    if (query() != text) {
        ++m_droppedAnswers;
        co_return;
    }
    hits = result;
    searching = false;
    if (selection() && !result.contains(*selection()))
        selection = std::nullopt;
    if (!selection() && !result.isEmpty())
        selection = result.first();
}

void LegalLookupModel::clear()
{
    query = QString();
    hits = QList<LegalHit>();
    selection = std::nullopt;
    searching = true;
    searchAfterDelay(QString(), m_lifetime.token());
}

void LegalLookupModel::select(const std::optional<LegalHit> &hit)
{
    selection = hit;
}

QString LegalLookupModel::emptyStateText() const
{
    if (corpusEmpty())
        return QStringLiteral("Keine Gesetzestexte vorhanden");
    if (query().isEmpty())
        return QStringLiteral("BGB und FamFG durchsuchen");
    return searching() ? QStringLiteral("Suche…") : QStringLiteral("Kein Treffer");
}

QString LegalLookupModel::heading(const LegalHit &hit)
{
    return hit.section.label + QLatin1Char(' ') + hit.law;
}

QString LegalLookupModel::rowTitle(const LegalHit &hit)
{
    return hit.section.title.isEmpty() ? QStringLiteral("(ohne Überschrift)") : hit.section.title;
}

QString LegalLookupModel::fullText(const LegalHit &hit)
{
    QString text = heading(hit);
    if (!hit.section.title.isEmpty())
        text += QStringLiteral(" – ") + hit.section.title;
    return text + QLatin1Char('\n') + hit.section.text;
}

QString LegalLookupModel::copyLabel() const
{
    return copied() ? QStringLiteral("Kopiert") : QStringLiteral("Kopieren");
}

QString LegalLookupModel::copySymbol() const
{
    return copied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

bool LegalLookupModel::canInsert() const
{
    return m_insertion.available && m_insertion.insert && m_insertion.available();
}

void LegalLookupModel::copyFullText()
{
    if (selection())
        copy(fullText(*selection()));
}

void LegalLookupModel::copyCitation()
{
    if (selection())
        copy(selection()->section.citation(selection()->law));
}

void LegalLookupModel::copy(const QString &text)
{
    m_pasteboard.clear();
    m_pasteboard.setString(text);
    copied = true;
    resetCopiedAfterDelay(m_lifetime.token());
}

QCoro::Task<> LegalLookupModel::resetCopiedAfterDelay(LifetimeToken alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(copiedFeedback);
    if (alive)
        copied = false;
}

void LegalLookupModel::insertAtCursor()
{
    if (selection() && canInsert())
        m_insertion.insert(fullText(*selection()));
}
