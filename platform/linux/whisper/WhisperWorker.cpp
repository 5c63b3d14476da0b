#include "platform/linux/whisper/WhisperWorker.h"

#include "platform/linux/whisper/WhisperSession.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

using WhisperDecode::sampleRate;

// How long the worker waits for new audio before it looks again: the input stream does not wake it.
constexpr auto kInputPoll = std::chrono::milliseconds(20);
// Audio taken at once beyond which the worker counts as behind the microphone.
constexpr std::size_t kCatchUpSamples = sampleRate / 2;

QString seconds(double value)
{
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

WhisperWorker::WhisperWorker(std::shared_ptr<WhisperSession> session, std::shared_ptr<WhisperModelCache> models,
                             Settings settings, NextModel nextModel, NoteSink note, Decode decode)
    : m_session(std::move(session)), m_models(std::move(models)), m_settings(std::move(settings)),
      m_nextModel(std::move(nextModel)), m_note(std::move(note)), m_decode(std::move(decode)), m_cutter(m_settings.cutting)
{
}

void WhisperWorker::note(const QString &line) const
{
    if (m_note)
        m_note(line);
}

void WhisperWorker::finishWith(std::function<void(WhisperTranscriberModule &)> last)
{
    if (!m_session->cancelled)
        m_session->post(std::move(last));
}

std::variant<std::shared_ptr<WhisperModel>, QString> WhisperWorker::loadModel()
{
    QString path = m_session->modelPath;
    std::optional<QString> firstError;
    for (;;) {
        std::shared_ptr<WhisperModel> model = m_models->load(path).get();
        if (model->isLoaded())
            return model;
        if (!firstError)
            firstError = model->error();
        note(QStringLiteral("Whisper-Modell %1 übersprungen: %2").arg(model->name(), model->error()));
        // The refused file is known to the cache now, so the next one comes.
        const std::optional<QString> next = m_nextModel ? m_nextModel() : std::nullopt;
        if (!next || *next == path || m_session->cancelled)
            return *firstError;
        path = *next;
    }
}

void WhisperWorker::run()
{
    WhisperSession &session = *m_session;
    if (m_settings.decode.threads <= 0)
        m_load.emplace();
    auto loaded = loadModel();
    QString error;
    if (const QString *refused = std::get_if<QString>(&loaded))
        error = *refused;
    else
        m_model = std::get<std::shared_ptr<WhisperModel>>(std::move(loaded));
    if (m_model && !session.cancelled) {
        // Both made on the model's thread while the user speaks, once an abandoned dictation's are
        // freed; the preview's is needed about a second from now. A cancel meanwhile makes none.
        const std::shared_ptr<const std::atomic<bool>> cancelled(m_session, &m_session->cancelled);
        m_state = m_model->lease(WhisperModel::Use::final, cancelled);
        m_previewState = m_model->lease(WhisperModel::Use::preview, cancelled);
        awaitState();
        if (!session.cancelled && !m_state.state()) {
            error = QStringLiteral("Für das Whisper-Modell „%1“ reicht der Arbeitsspeicher gerade nicht.").arg(m_model->name());
            note(error);
        }
    }
    if (m_model && session.cancelled) {
        endCancelled();
        return;
    }
    if (!m_state.state()) {
        finishWith([error](WhisperTranscriberModule &module) { module.fail(error); });
        session.done = true;
        return;
    }
    const WhisperDecode::Prompt prompt = WhisperDecode::prompt(m_model->context(), session.hints);
    m_prompt = prompt.text;
    if (!session.hints.isEmpty())
        note(QStringLiteral("Whisper: %1 von %2 Fachbegriffen als Vorgabe übergeben.").arg(prompt.hintsUsed).arg(session.hints.size()));

    m_nextPreview = std::chrono::steady_clock::now() + m_settings.volatileInterval;
    for (;;) {
        if (session.cancelled)
            break;
        // Past the release no preview comes: its state goes now, while the last final still has its
        // encoder pass ahead, so that the two are not resident at once at the dictation's peak.
        if (session.finalizeRequested && m_previewState)
            m_previewState = {};
        std::vector<AudioBufferCopy> buffers = session.input->takeAll();
        const bool inputEnded = session.input->isFinished();
        std::size_t taken = 0;
        for (const AudioBufferCopy &buffer : buffers) {
            const AudioBuffer view = buffer.view();
            if (!view.hasFloatData())
                continue;
            taken += view.sampleCount();
            m_heard += view.sampleCount();
            for (std::vector<float> &closed : m_cutter.push(view.interleaved())) {
                m_decodedOpenLength = 0;
                decodeFinal(std::move(closed));
                if (session.cancelled)
                    break;
            }
            if (session.cancelled)
                break;
        }
        if (session.cancelled)
            break;
        if (inputEnded && session.finalizeRequested) {
            std::vector<float> last = m_cutter.finish();
            if (!last.empty())
                decodeFinal(std::move(last));
            if (session.cancelled)
                break;
            note(QStringLiteral("Whisper: %1 s Audio, %2 Äußerungen.").arg(seconds(double(m_heard) / sampleRate)).arg(m_utterances));
            // Before the end is told: the next dictation's states are then made after these are freed.
            release();
            finishWith([](WhisperTranscriberModule &module) { module.end(); });
            session.done = true;
            return;
        }
        if (decodePreview(taken, inputEnded))
            continue;
        if (m_load && m_settings.decode.threads <= 0)
            m_load->count();
        if (buffers.empty()) {
            std::unique_lock guard(session.lock);
            session.wake.wait_for(guard, kInputPoll);
        }
    }
    endCancelled();
}

void WhisperWorker::endCancelled()
{
    // The sign that an abandoned decode has let go: the states are free for the next dictation.
    release();
    note(QStringLiteral("Whisper: abgebrochen nach %1 Äußerungen.").arg(m_utterances));
    m_session->done = true;
}

void WhisperWorker::release()
{
    m_state = {};
    m_previewState = {};
}

void WhisperWorker::awaitState()
{
    WhisperSession &session = *m_session;
    // The cancel wakes the wait; the state's making does not, so it is looked at as the input is.
    while (!m_state.isMade() && !session.cancelled) {
        std::unique_lock guard(session.lock);
        session.wake.wait_for(guard, kInputPoll, [&] { return bool(session.cancelled); });
    }
}

void WhisperWorker::chooseThreads()
{
    if (m_settings.decode.threads > 0)
        return;
    const WhisperThreads::Choice choice = WhisperThreads::since(m_load ? *m_load : WhisperThreads::Load());
    m_settings.decode.threads = choice.threads;
    note(WhisperThreads::describe(choice));
}

void WhisperWorker::decodeFinal(std::vector<float> audio)
{
    WhisperSession &session = *m_session;
    chooseThreads();
    const double length = double(audio.size()) / sampleRate;
    QElapsedTimer timer;
    timer.start();
    QString text = m_decode(m_model->context(), m_state.state(), std::move(audio), session.language, m_prompt,
                            m_settings.decode, {&session.cancelled, &session.finalizeRequested, false});
    if (session.cancelled)
        return;
    text = text.trimmed();
    // The results are joined as they come: each but the first begins with a blank.
    if (!text.isEmpty() && m_utterances > 0)
        text.prepend(QLatin1Char(' '));
    ++m_utterances;
    note(QStringLiteral("Whisper: Äußerung %1 (%2 s) in %3 s erkannt.")
             .arg(m_utterances)
             .arg(seconds(length), seconds(timer.elapsed() / 1000.0)));
    session.post([text](WhisperTranscriberModule &module) { module.deliver({text, true}); });
}

bool WhisperWorker::decodePreview(std::size_t taken, bool inputEnded)
{
    WhisperSession &session = *m_session;
    const auto now = std::chrono::steady_clock::now();
    const bool grown = m_cutter.isOpen() && m_cutter.openUtterance().size() > m_decodedOpenLength;
    // Behind the microphone (after a long decode) the next closed utterance comes first.
    const bool caughtUp = taken < kCatchUpSamples;
    if (inputEnded || !grown || !caughtUp || now < m_nextPreview)
        return false;
    // A preview never waits for its state: the model's thread may still be making it.
    if (!m_previewState.isMade() || !m_previewState.state())
        return false;
    m_decodedOpenLength = m_cutter.openUtterance().size();
    chooseThreads();
    const QString text = m_decode(m_model->context(), m_previewState.state(), m_cutter.openUtterance(), session.language, {},
                                  m_settings.decode, {&session.cancelled, &session.finalizeRequested, true})
                             .trimmed();
    // The preview takes at most half the worker's time, so the finals keep up with the
    // microphone however slow a decode is on this machine.
    const auto finished = std::chrono::steady_clock::now();
    m_nextPreview = finished + std::max<std::chrono::steady_clock::duration>(m_settings.volatileInterval, finished - now);
    if (!session.cancelled && !session.finalizeRequested && !text.isEmpty()) {
        const QString shownText = m_utterances > 0 ? QLatin1Char(' ') + text : text;
        session.post([shownText](WhisperTranscriberModule &module) { module.deliver({shownText, false}); });
    }
    return true;
}
