#include "shell/update/UpdateController.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

const QString kCategory = LogCategory::update;
const QString kLoading = QStringLiteral("Wird geladen…");
const QString kExtracting = QStringLiteral("Wird entpackt…");

QString noNotes()
{
    return QStringLiteral("Für diese Fassung liegen keine Anmerkungen vor.");
}

// Takes a pending closure, so that it is answered at most once.
template <typename F>
F take(F &field)
{
    return std::exchange(field, F{});
}

// QString::replace moves the rest of the text for every few matches when the replacement is
// shorter: seconds for a few megabytes of entities. One pass into a new text instead.
void replaceEvery(QString &text, QStringView before, QStringView after)
{
    qsizetype at = text.indexOf(before);
    if (at < 0)
        return;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (; at >= 0; at = text.indexOf(before, done)) {
        out.append(QStringView(text).sliced(done, at - done)).append(after);
        done = at + before.size();
    }
    out.append(QStringView(text).sliced(done));
    text = std::move(out);
}

} // namespace

UpdateController::UpdateController(AppSettings &settings, UpdaterMaker makeUpdater)
    : m_settings(settings), m_makeUpdater(std::move(makeUpdater)), m_currentVersion(QCoreApplication::applicationVersion())
{
    if (m_currentVersion.isEmpty())
        m_currentVersion = Brand::version();
}

UpdateController::~UpdateController()
{
    m_automaticChecks.cancel();
    // The updater reports to this driver: it goes first.
    m_updater.reset();
}

void UpdateController::start()
{
    std::unique_ptr<Updater> updater = m_makeUpdater ? m_makeUpdater(*this) : nullptr;
    if (!updater) {
        m_unavailableReason = QStringLiteral("Kein Aktualisierungsdienst vorhanden.");
        DiagnosticsLog::note(kCategory, QStringLiteral("Aktualisierung nicht startbar: ") + m_unavailableReason);
        return;
    }
    if (const Problem problem = updater->start()) {
        m_unavailableReason = problem.reason();
        DiagnosticsLog::note(kCategory, QStringLiteral("Aktualisierung nicht startbar: ") + problem.reason());
        return;
    }
    m_updater = std::move(updater);
    m_updater->setAutomaticallyChecks(m_settings.checkForUpdatesAtLaunch());
    m_automaticChecks = m_settings.checkForUpdatesAtLaunch.subscribeToChanges([this](bool on) {
        if (m_updater)
            m_updater->setAutomaticallyChecks(on);
    });
    if (m_settings.checkForUpdatesAtLaunch()) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Prüfe auf eine neue Fassung…"));
        m_userInitiated = false;
        m_installChosen = false;
        m_updater->checkInBackground();
    } else {
        DiagnosticsLog::note(kCategory, QStringLiteral("Prüfung beim Start ist abgeschaltet."));
    }
}

void UpdateController::checkForUpdates()
{
    if (!m_updater) {
        // Why, where it is known: a copy run from the build folder learns that it needs `make install`.
        QString text = QStringLiteral("Die Aktualisierung ist auf diesem Rechner nicht verfügbar.");
        if (!m_unavailableReason.isEmpty())
            text += QLatin1Char(' ') + m_unavailableReason;
        stage = Stage::failed(text);
        present();
        return;
    }
    if (m_updater->updateInProgress()) {
        present();
        return;
    }
    m_userInitiated = true;
    m_installChosen = false;
    stage = Stage::checking();
    present();
    m_updater->checkOnUsersBehalf();
}

void UpdateController::installNow()
{
    Reply reply = take(m_updateChoice);
    if (!reply)
        return;
    m_installChosen = true;
    stage = Stage::working(kLoading);
    reply(UpdateChoice::install);
}

void UpdateController::dismiss()
{
    if (Reply reply = take(m_updateChoice))
        reply(UpdateChoice::dismiss);
    if (Action cancel = take(m_cancelWork))
        cancel();
    m_installChosen = false;
    stage = Stage::idle();
    hide();
}

QString UpdateController::plainNotes(const QString &html)
{
    if (html.isEmpty())
        return noNotes();
    QString text = html;
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), ci), QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("</p>"), ci), QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("<li>"), ci), QStringLiteral("\u00B7 "));
    text.replace(QRegularExpression(QStringLiteral("</li>"), ci), QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]+>")));
    // "&amp;" last: decoded first, "&amp;lt;" would become "<" instead of "&lt;".
    replaceEvery(text, u"&lt;", u"<");
    replaceEvery(text, u"&gt;", u">");
    replaceEvery(text, u"&quot;", u"\"");
    replaceEvery(text, u"&#39;", u"'");
    replaceEvery(text, u"&nbsp;", u" ");
    replaceEvery(text, u"&amp;", u"&");
    // A feed written with CR LF line ends: the CR belongs to the line break.
    replaceEvery(text, u"\r\n", u"\n");
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QStringList lines;
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.isEmpty() ? noNotes() : lines.join(QLatin1Char('\n'));
}

void UpdateController::permissionRequested(PermissionReply reply)
{
    if (reply)
        reply(m_settings.checkForUpdatesAtLaunch());
}

void UpdateController::userInitiatedCheckBegan(Action cancel)
{
    m_cancelWork = std::move(cancel);
    stage = Stage::checking();
    present();
}

void UpdateController::updateFound(const UpdateItem &item, Reply reply)
{
    m_updateChoice = std::move(reply);
    stage = Stage::offered(item.displayVersion, plainNotes(item.description.value_or(QString())));
    present();
    DiagnosticsLog::note(kCategory, QStringLiteral("Neue Fassung ") + item.displayVersion + QStringLiteral(" gefunden."));
}

void UpdateController::releaseNotesLoaded() {}

void UpdateController::releaseNotesFailed(const QString &error)
{
    DiagnosticsLog::note(kCategory, QStringLiteral("Release-Notes nicht ladbar: ") + error);
}

void UpdateController::updateNotFound(const QString &, Action acknowledge)
{
    if (acknowledge)
        acknowledge();
    if (m_userInitiated) {
        stage = Stage::upToDate();
        present();
    } else {
        DiagnosticsLog::trace(kCategory, QStringLiteral("Keine neue Fassung."));
        stage = Stage::idle();
        hide();
    }
}

void UpdateController::updaterFailed(const QString &error, Action acknowledge)
{
    if (acknowledge)
        acknowledge();
    DiagnosticsLog::note(kCategory, QStringLiteral("Fehler: ") + error);
    if (reportsToUser()) {
        m_installChosen = false;
        stage = Stage::failed(error);
        present();
    } else {
        stage = Stage::idle();
        hide();
    }
}

void UpdateController::downloadBegan(Action cancel)
{
    m_cancelWork = std::move(cancel);
    m_expectedBytes = 0;
    m_receivedBytes = 0;
    stage = Stage::working(kLoading);
}

void UpdateController::downloadLengthKnown(quint64 length)
{
    m_expectedBytes = length;
}

void UpdateController::downloadReceived(quint64 length)
{
    m_receivedBytes += length;
    if (m_expectedBytes == 0)
        return;
    const double progress = std::min(1.0, double(m_receivedBytes) / double(m_expectedBytes));
    stage = Stage::working(kLoading, progress);
}

void UpdateController::extractionBegan()
{
    m_cancelWork = {};
    stage = Stage::working(kExtracting, 0.0);
}

void UpdateController::extractionProgress(double fraction)
{
    stage = Stage::working(kExtracting, std::clamp(fraction, 0.0, 1.0));
}

void UpdateController::readyToInstall(Reply reply)
{
    stage = Stage::working(QStringLiteral("Wird installiert…"));
    if (reply)
        reply(UpdateChoice::install);
}

void UpdateController::installing(bool terminated, Action retryTermination)
{
    stage = Stage::working(QStringLiteral("Wird installiert – das Programm startet gleich neu."));
    if (!terminated && retryTermination)
        retryTermination();
}

void UpdateController::installedAndRelaunched(Action acknowledge)
{
    if (acknowledge)
        acknowledge();
    m_installChosen = false;
    stage = Stage::idle();
    hide();
}

void UpdateController::bringForward()
{
    present();
}

void UpdateController::interactionEnded()
{
    m_updateChoice = {};
    m_cancelWork = {};
    if (stage().kind == Stage::Kind::working)
        return;
    stage = Stage::idle();
    hide();
}
