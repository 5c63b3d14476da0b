#pragma once

#include "legal/LegalCorpusFile.h"
#include "legal/LegalLaw.h"
#include "legal/LegalManifest.h"
#include "platform/core/Error.h"
#include "platform/core/Published.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class LawCheckSettings;
class Clock;
class HttpClient;
class LegalCorpus;
class QObject;
class QUrl;

// Keeps the law corpus current with the federal law portal: asks, law by law, for the
// "Last-Modified" of its download, fetches the changed ones, and installs the new corpus and
// manifest. Main thread; the network waits suspend, and downloaded laws are read on a pool thread. A pass in which the portal never
// answered is not recorded as a check; a failed write leaves the copies already in the corpus
// folder as they were.
class LegalUpdateService {
public:
    struct Stage {
        enum class Kind { idle, checking, downloading, applying, updated, upToDate, failed };
        Kind kind = Kind::idle;
        QString law;          // downloading
        int done = 0;         // checking, downloading
        int total = 0;        // checking, downloading
        QStringList renewed;  // updated
        QString message;      // failed

        static Stage idle() { return {}; }
        static Stage checking(int done, int total) { return {Kind::checking, {}, done, total, {}, {}}; }
        static Stage downloading(QString law, int done, int total) { return {Kind::downloading, std::move(law), done, total, {}, {}}; }
        static Stage applying() { return {Kind::applying, {}, 0, 0, {}, {}}; }
        static Stage updated(QStringList laws) { return {Kind::updated, {}, 0, 0, std::move(laws), {}}; }
        static Stage upToDate() { return {Kind::upToDate, {}, 0, 0, {}, {}}; }
        static Stage failed(QString message) { return {Kind::failed, {}, 0, 0, {}, std::move(message)}; }
        bool operator==(const Stage &) const = default;
    };

    class LegalUpdateError : public QuillmarError {
    public:
        enum class Kind { badSource, empty, compressionFailed };
        LegalUpdateError(Kind kind, QString abbreviation = {}) : m_kind(kind), m_abbr(std::move(abbreviation)) {}
        Kind kind() const { return m_kind; }
        QString errorDescription() const override;

    private:
        Kind m_kind;
        QString m_abbr;
    };

    // Each request waits this long for its next byte; a portal that keeps sending is still cut
    // off after `total`, so that a trickle of bytes cannot hold a check for ever. A check makes a
    // request per law and a download per changed one: the whole of it ends after `wholeCheck`
    // (by the service's clock), failed, keeping the laws it renewed by then.
    struct Timeouts {
        std::chrono::milliseconds versionQuery;
        std::chrono::milliseconds download;
        std::chrono::milliseconds total = std::chrono::minutes(10);
        std::chrono::milliseconds wholeCheck = std::chrono::minutes(30);
    };
    static const Timeouts portalTimeouts;

    // A law's ZIP: its XML document (ZipReader::kMaxDocumentSize at most) and what lies beside it
    // (images of the law). A longer answer is cut off and its law counts as failed.
    static constexpr qint64 maximumDownloadBytes = qint64(64) << 20;

    // 30 days: the minimum age of the last check before the automatic one runs again.
    static constexpr qint64 checkInterval = 2'592'000;

    // The portal is asked through `http`; tests give a clock, a corpus and short time-outs. Every
    // argument must outlive the service.
    LegalUpdateService(LawCheckSettings &settings, HttpClient &http);
    LegalUpdateService(LawCheckSettings &settings, HttpClient &http, Clock &clock, LegalCorpus &corpus,
                       Timeouts timeouts);
    ~LegalUpdateService();
    LegalUpdateService(const LegalUpdateService &) = delete;
    LegalUpdateService &operator=(const LegalUpdateService &) = delete;

    ChangeSignal changed;
    Published<Stage> stage{Stage::idle(), &changed};
    Published<QList<LegalManifestEntry>> laws{{}, &changed};

    // Starts a check when the automatic update is on and the last one is 30 days old or more.
    void checkIfDue();
    // Starts a check at once.
    void checkNow();
    bool isRunning() const { return m_running; }
    // At the program's end: aborts the running requests and starts no more, so that the end is not
    // held up until they time out. A check cut off so is not recorded.
    void stop();

    // The "LegalCorpus.deflate" bytes for a JSON document, or none.
    static std::optional<QByteArray> deflate(const QByteArray &json);
    static QString userAgent();

private:
    struct Answer {
        QByteArray body;
        QString lastModified; // "" without the header
    };
    struct Download {
        LegalLaw law;
        QString lastModified;
    };
    QCoro::Task<> run(bool userInitiated);
    QCoro::Task<> check(bool userInitiated);
    QCoro::Task<QString> lastModified(QString source);
    QCoro::Task<Download> download(LegalManifestEntry entry);
    QCoro::Task<Answer> send(QByteArray verb, QUrl url, std::chrono::milliseconds timeout);
    // The time the running check has left by its bound; none or less once it has passed.
    std::chrono::milliseconds checkTimeLeft() const;
    QString overdueText() const;
    // Writes the renewed laws and reloads the corpus; the failure's text, or none.
    std::optional<QString> apply(const LegalCorpusFile &corpus, const QList<LegalManifestEntry> &entries);
    void write(const LegalCorpusFile &corpus, LegalManifest manifest);
    bool reloadShows(const QList<LegalLaw> &written);
    void finish(Stage result);

    LawCheckSettings &m_settings;
    HttpClient &m_http;
    Clock &m_clock;
    LegalCorpus &m_corpus;
    Timeouts m_timeouts;
    // Holds the running requests, so that stop() reaches them.
    std::unique_ptr<QObject> m_requests;
    bool m_running = false;
    bool m_stopped = false;
    // When the running check passes its bound (the clock's monotonic milliseconds).
    qint64 m_checkDeadlineMs = 0;
    // Shared with the pool thread that reads a download, which may outlive the service.
    std::shared_ptr<std::atomic<bool>> m_stopReading = std::make_shared<std::atomic<bool>>(false);
};

inline const LegalUpdateService::Timeouts LegalUpdateService::portalTimeouts{std::chrono::seconds(20),
                                                                             std::chrono::seconds(120)};
