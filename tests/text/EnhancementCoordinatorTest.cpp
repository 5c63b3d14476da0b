#include "text/EnhancementCoordinator.h"
#include "text/LocalModelEnhancer.h"
#include "text/RuleBasedEnhancer.h"

#include "app/AppSettings.h"
#include "base/DiagnosticsLog.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/linux/model/LanguageModelHttp.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/LogReader.h"
#include "support/ModelServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QFile>

namespace {

using Availability = LanguageModel::Availability;

class EnhancementCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsLog::flush();
        QFile::remove(DiagnosticsLog::filePath());
    }

    EnhancementOutcome run(CleanupMode mode, const QString &text, std::optional<WritingStyle> style = std::nullopt)
    {
        settings.cleanupMode = mode;
        const EnhancementCoordinator coordinator(settings.enhancementSettings(), model);
        return QCoro::waitFor(coordinator.run(text, style));
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakeLanguageModel model;
};

const QString dictation = QStringLiteral("  ähm der Termin ist am Montag komma nicht am Dienstag  ");
// What the model is sent: spoken punctuation only, nothing else cleaned.
const QString sentToModel = QStringLiteral("ähm der Termin ist am Montag, nicht am Dienstag");

// waitFor never returns when the awaited task throws, so the error is caught inside.
QCoro::Task<QString> failureOf(LocalModelEnhancer &enhancer, QString text)
{
    try {
        co_await enhancer.enhance(text, DictationLanguage::german, WritingStyle::brief);
    } catch (const QuillmarError &error) {
        co_return error.errorDescription();
    }
    co_return QStringLiteral("kein Fehler");
}

QString rulesResult()
{
    return RuleBasedEnhancer::cleanUp(sentToModel);
}

} // namespace

TEST_F(EnhancementCoordinatorTest, ModesOtherThanLocalNeverAskTheModel)
{
    struct Case {
        const char *name;
        CleanupMode mode;
        QString input;
        EnhancementOutcome expected;
    };
    const Case cases[] = {
        {"empty text, local", CleanupMode::local, QStringLiteral(" \n\t "), {QString(), QStringLiteral("Roh"), std::nullopt}},
        {"empty text, rules", CleanupMode::rules, QString(), {QString(), QStringLiteral("Roh"), std::nullopt}},
        {"rules hands back the trimmed text", CleanupMode::rules, dictation,
         {dictation.trimmed(), QStringLiteral("Regelbasiert"), std::nullopt}},
        {"none hands back the trimmed text", CleanupMode::none, dictation,
         {dictation.trimmed(), QStringLiteral("Roh"), std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.mode, c.input), c.expected);
    }
    EXPECT_EQ(model.transcript(), QStringList{});
}

TEST_F(EnhancementCoordinatorTest, UnavailableModelFallsBackToRulesWithItsReason)
{
    const QString foreign = QStringLiteral("Der Modell-Server unter http://127.0.0.1:11434 gehört einem anderen Benutzer.");
    struct Case {
        Availability availability;
        QString modelName;
        QString reason;
        QString refusal = {};
    };
    const Case cases[] = {
        {Availability::unavailable, QString(),
         QStringLiteral("Kein lokaler Modell-Server gefunden – z. B. Ollama auf diesem Rechner starten.")},
        // Another user's server is named as such, in the tab's status too.
        {Availability::unavailable, QString(), foreign, foreign},
        {Availability::modelNotReady, QString(),
         QStringLiteral("Der Modell-Server bietet kein Modell an – z. B. mit „ollama pull qwen2.5:3b“ eines laden.")},
        {Availability::modelNotReady, QStringLiteral("mistral"),
         QStringLiteral("Der Modell-Server bietet das Modell mistral nicht an – z. B. mit „ollama pull mistral“ laden.")},
        {Availability::modelLoading, QStringLiteral("qwen2.5:3b"),
         QStringLiteral("Das lokale Modell wird noch geladen. Später erneut versuchen.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        model.setAvailability(c.availability);
        model.setModelName(c.modelName);
        model.setRefusal(c.refusal);
        EXPECT_EQ(run(CleanupMode::local, dictation),
                  (EnhancementOutcome{rulesResult(), QStringLiteral("Regelbasiert (offline)"), c.reason}));
        EXPECT_EQ(EnhancementCoordinator::effectiveDescription(settings.cleanupMode(), model),
                  c.reason + QStringLiteral(" Es wird regelbasiert bereinigt."));
    }
    EXPECT_EQ(model.transcript(), QStringList{});
}

TEST_F(EnhancementCoordinatorTest, ModelFailureFallsBackToRulesAndIsLogged)
{
    // A backend that gives up waiting reports it as its error; it takes the same way.
    const QString failures[] = {QStringLiteral("Die Anfrage wurde wegen Zeitüberschreitung abgebrochen."),
                                QStringLiteral("Kontextfenster überschritten.")};
    for (const QString &failure : failures) {
        SCOPED_TRACE(failure.toStdString());
        model.queueFailure(failure);
        EXPECT_EQ(run(CleanupMode::local, dictation),
                  (EnhancementOutcome{rulesResult(), QStringLiteral("Regelbasiert (offline)"),
                                      QStringLiteral("Lokales Modell meldete: ") + failure}));
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Lokales Modell fehlgeschlagen: ") + failure))
            << LogReader::text().toStdString();
    }
}

TEST_F(EnhancementCoordinatorTest, ModelAnswersAreUnwrappedOrReplacedWhenEmpty)
{
    // Within the bound: twice the dictation and a little.
    const QString longAnswer = QStringLiteral("Gern. Hier ist der Text: ") + sentToModel.repeated(2);
    struct Case {
        const char *name;
        QString answer;
        QString expected;
    };
    const Case cases[] = {
        {"plain answer", QStringLiteral("Der Termin ist am Montag, nicht am Dienstag."),
         QStringLiteral("Der Termin ist am Montag, nicht am Dienstag.")},
        {"tags and straight quotes around it",
         QStringLiteral("<transkript>\n\"Der Termin ist am Montag.\"\n</transkript>"),
         QStringLiteral("Der Termin ist am Montag.")},
        {"only whitespace gives the input", QStringLiteral(" \n "), sentToModel},
        {"opening quote alone stays", QStringLiteral("\"Er sagte, er komme"), QStringLiteral("\"Er sagte, er komme")},
        {"one quote is no pair", QStringLiteral("\""), QStringLiteral("\"")},
        {"a longer answer within the bound is taken as it is", longAnswer, longAnswer},
        {"Windows line ends become line feeds, tabs stay", QStringLiteral("Erstens.\r\n\tZweitens."),
         QStringLiteral("Erstens.\n\tZweitens.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.queueAnswer(c.answer);
        EXPECT_EQ(run(CleanupMode::local, dictation),
                  (EnhancementOutcome{c.expected, QStringLiteral("Lokal (Testmodell)"), std::nullopt}));
    }
}

// A runaway answer, or one that smuggles control or bidirectional characters into the target
// field, is not inserted: the rules clean the dictation instead, as after a model error.
TEST_F(EnhancementCoordinatorTest, AnAnswerFarLongerThanTheDictationOrWithControlCharactersFallsBackToTheRules)
{
    const qsizetype bound = LocalModelEnhancer::maximumAnswerLength(sentToModel.size());
    struct Case {
        const char *name;
        QString answer;
        QString refusal;
    };
    const Case cases[] = {
        {"far longer than the dictation", sentToModel.repeated(20),
         QStringLiteral("Die Antwort des Modells ist viel länger als das Diktat (%1 statt höchstens %2 Zeichen) und "
                        "wird nicht eingefügt.")
             .arg(sentToModel.size() * 20)
             .arg(bound)},
        {"NUL", QStringLiteral("Der Termin") + QChar(0) + QStringLiteral("ist am Montag."),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+0000) und wird nicht eingefügt.")},
        {"ESC", QStringLiteral("Der Termin \x1b[2J ist am Montag."),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+001B) und wird nicht eingefügt.")},
        {"a carriage return alone", QStringLiteral("Der Termin\rist am Montag."),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+000D) und wird nicht eingefügt.")},
        {"a C1 control", QStringLiteral("Der Termin") + QChar(0x85) + QStringLiteral("ist am Montag."),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+0085) und wird nicht eingefügt.")},
        {"a right-to-left override", QStringLiteral("Betrag: ") + QChar(0x202e) + QStringLiteral("00,001 €"),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+202E) und wird nicht eingefügt.")},
        {"an isolate", QStringLiteral("Aktenzeichen ") + QChar(0x2067) + QStringLiteral("12 XVII 3/25"),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+2067) und wird nicht eingefügt.")},
        // Named whole, not by the first half of its surrogate pair.
        {"a tag character", QStringLiteral("Der Termin ist am Montag.") + QString::fromUcs4(U"\U000E0041", 1),
         QStringLiteral("Die Antwort des Modells enthält ein Steuerzeichen (U+E0041) und wird nicht eingefügt.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.queueAnswer(c.answer);
        const EnhancementOutcome outcome = run(CleanupMode::local, dictation);
        EXPECT_EQ(outcome.text, rulesResult());
        EXPECT_EQ(outcome.engineName, QStringLiteral("Regelbasiert (offline)"));
        EXPECT_EQ(outcome.fallbackReason, QStringLiteral("Lokales Modell meldete: ") + c.refusal);
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Lokales Modell fehlgeschlagen: ") + c.refusal))
            << LogReader::text().toStdString();
    }
}

TEST_F(EnhancementCoordinatorTest, RequestCarriesTaggedTranscriptStyleAndTemperature)
{
    model.queueAnswer(QStringLiteral("Text."));
    run(CleanupMode::local, QStringLiteral("der Punkt ist klar komma oder"), WritingStyle::brief);

    EXPECT_EQ(model.transcript(), (QStringList{QStringLiteral("makeSession"), QStringLiteral("respond(temperature=0.2)")}));
    // The noun "Punkt" reaches the model as a word, the spoken comma as a mark.
    EXPECT_EQ(model.prompts(), QStringList{QStringLiteral("<transkript>\nder Punkt ist klar, oder\n</transkript>")});
    ASSERT_EQ(model.instructions().size(), 1);
    const QString instructions = model.instructions().first();
    EXPECT_TRUE(instructions.endsWith(
        QStringLiteral("Stil: ") + promptInstruction(WritingStyle::brief)
        + QStringLiteral("\n\nAntworte nur mit dem bereinigten Text: kein Vorwort, keine Erklärung, keine "
                         "Anführungszeichen, kein Markdown, keine XML-Tags.")));
    EXPECT_TRUE(instructions.startsWith(QStringLiteral(
        "Du bereinigst deutschsprachige Sprachdiktate eines rechtlichen Betreuers. Du gibst ausschließlich den "
        "bereinigten Text zurück.\n\nTue genau das:\n")));
    EXPECT_EQ(instructions.count(QLatin1Char('\n')), 17);
    EXPECT_EQ(model.options().value(0).maximumResponseTokens, std::nullopt);

    // Without a style handed in, the setting's style is used.
    settings.writingStyle = WritingStyle::locker;
    model.queueAnswer(QStringLiteral("Text."));
    run(CleanupMode::local, QStringLiteral("Text"));
    EXPECT_TRUE(model.instructions().last().contains(promptInstruction(WritingStyle::locker)));
}

TEST_F(EnhancementCoordinatorTest, DescriptionsOfTheModes)
{
    EXPECT_EQ(EnhancementCoordinator::effectiveDescription(CleanupMode::rules, model),
              QStringLiteral("Regelbasiert, ohne Modell. Der Text steht sofort nach dem Loslassen – keine Wartezeit."));
    EXPECT_EQ(EnhancementCoordinator::effectiveDescription(CleanupMode::none, model),
              QStringLiteral("Keine Bereinigung – das Transkript wird unverändert eingefügt."));
    EXPECT_EQ(EnhancementCoordinator::effectiveDescription(CleanupMode::local, model),
              QStringLiteral("Lokales Modell Testmodell – auf diesem Rechner gerechnet."));
}

TEST(LocalModelEnhancer, EnhanceChecksTheModelBeforeAsking)
{
    FakeLanguageModel model;
    LocalModelEnhancer enhancer(model);
    EXPECT_EQ(QCoro::waitFor(enhancer.enhance(QStringLiteral("  \n"), DictationLanguage::german, WritingStyle::brief)),
              QString());

    struct Case {
        Availability availability;
        QString message;
    };
    const Case cases[] = {
        {Availability::modelLoading, QStringLiteral("Das lokale Modell wird noch geladen. Später erneut versuchen.")},
        {Availability::unavailable,
         QStringLiteral("Kein lokaler Modell-Server gefunden – z. B. Ollama auf diesem Rechner starten.")},
    };
    for (const Case &c : cases) {
        model.setAvailability(c.availability);
        EXPECT_EQ(QCoro::waitFor(failureOf(enhancer, QStringLiteral("Text"))), c.message);
    }
    EXPECT_EQ(model.transcript(), QStringList{});
}

TEST(LocalModelEnhancer, PrewarmLoadsOnlyAnAvailableModel)
{
    FakeLanguageModel model;
    model.setAvailability(Availability::modelNotReady);
    LocalModelEnhancer::prewarm(model, WritingStyle::locker);
    EXPECT_EQ(model.transcript(), QStringList{});

    model.setAvailability(Availability::available);
    LocalModelEnhancer::prewarm(model, WritingStyle::locker);
    EXPECT_EQ(model.transcript(), (QStringList{QStringLiteral("makeSession"), QStringLiteral("prewarm")}));
    EXPECT_TRUE(model.instructions().value(0).contains(promptInstruction(WritingStyle::locker)));
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Lokales Modell vorgewärmt.")));
}

namespace {

// The coordinator over the Linux backend and a stand-in server. Every answer gets all the time a
// loaded machine needs; only a server that never answers meets a short bound.
class ModelServerCoordinatorTest : public EnhancementCoordinatorTest {
protected:
    LanguageModelHttp &backend(const QString &endpoint,
                               std::chrono::milliseconds requestTimeout = ModelServer::patientTimeout)
    {
        LanguageModelHttp::Config config;
        config.endpoint = endpoint;
        config.probeTimeout = ModelServer::patientTimeout;
        config.probeRetryTimeout = ModelServer::patientTimeout;
        config.requestTimeout = requestTimeout;
        config.maximumBodyBytes = ModelServer::maximumBodyBytes;
        m_backend = std::make_unique<LanguageModelHttp>(config);
        bool answered = false;
        const Subscription heard = m_backend->probed.subscribe([&answered] { answered = true; });
        m_backend->refreshAvailability();
        EXPECT_TRUE(TestSupport::waitUntil([&answered] { return answered; }));
        return *m_backend;
    }

    EnhancementOutcome runOn(LanguageModel &backend, const QString &text, std::optional<WritingStyle> style)
    {
        settings.cleanupMode = CleanupMode::local;
        const EnhancementCoordinator coordinator(settings.enhancementSettings(), backend);
        return QCoro::waitFor(coordinator.run(text, style));
    }

    ModelServer server;

private:
    std::unique_ptr<LanguageModelHttp> m_backend;
};

} // namespace

TEST_F(ModelServerCoordinatorTest, TheServerPolishesInTheStyleHandedIn)
{
    server.listModels({QStringLiteral("qwen2.5:3b")});
    server.answer(QStringLiteral("<transkript>\n\"Der Termin ist am Montag, nicht am Dienstag.\"\n</transkript>"));
    settings.writingStyle = WritingStyle::aktenstil;
    LanguageModelHttp &model = backend(server.endpoint());

    EXPECT_EQ(runOn(model, dictation, WritingStyle::brief),
              (EnhancementOutcome{QStringLiteral("Der Termin ist am Montag, nicht am Dienstag."),
                                  QStringLiteral("Lokal (qwen2.5:3b)"), std::nullopt}));
    EXPECT_EQ(EnhancementCoordinator::effectiveDescription(CleanupMode::local, model),
              QStringLiteral("Lokales Modell qwen2.5:3b – auf diesem Rechner gerechnet."));

    const QList<ModelServer::Request> sent = server.requests("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent.first().json();
    EXPECT_EQ(body.value(QStringLiteral("temperature")).toDouble(), LocalModelEnhancer::temperature);
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    const QString system = messages.at(0).toObject().value(QStringLiteral("content")).toString();
    EXPECT_TRUE(system.contains(QStringLiteral("Stil: ") + promptInstruction(WritingStyle::brief)));
    EXPECT_FALSE(system.contains(promptInstruction(WritingStyle::aktenstil)));
    EXPECT_EQ(messages.at(1).toObject().value(QStringLiteral("content")).toString(),
              QStringLiteral("<transkript>\n") + sentToModel + QStringLiteral("\n</transkript>"));
}

TEST_F(ModelServerCoordinatorTest, ServerFailuresFallBackToTheRulesWithTheReason)
{
    for (const ModelServer::Failure &failure : ModelServer::failures()) {
        SCOPED_TRACE(failure.name);
        ModelServer failing;
        failing.listModels({QStringLiteral("qwen2.5:3b")});
        failing.serve("POST", "/v1/chat/completions", failure.reply);
        const QString description = ModelServer::describe(failure, failing.endpoint());
        EXPECT_EQ(runOn(backend(failing.endpoint(), failure.timeout), dictation, std::nullopt),
                  (EnhancementOutcome{rulesResult(), QStringLiteral("Regelbasiert (offline)"),
                                      QStringLiteral("Lokales Modell meldete: ") + description}));
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Lokales Modell fehlgeschlagen: ") + description))
            << LogReader::text().toStdString();
    }
}

// At start, on a busy machine, the first look may take longer than its limit: it is asked again
// with more time, and a dictation that comes meanwhile waits for that answer. The first look here
// is never answered, so its short limit decides; the second has all the time it needs.
TEST_F(ModelServerCoordinatorTest, ASlowFirstAnswerStillFindsTheServerAndTheDictationWaitsForIt)
{
    ModelServer::Reply list{200, R"({"data":[{"id":"qwen2.5:3b"}]})"};
    list.stallFirst = 1;
    server.serve("GET", "/v1/models", list);
    server.answer(QStringLiteral("Der Termin ist am Montag, nicht am Dienstag."));
    LanguageModelHttp::Config config;
    config.endpoint = server.endpoint();
    config.probeRetryTimeout = ModelServer::patientTimeout;
    config.requestTimeout = ModelServer::patientTimeout;
    LanguageModelHttp model(config);
    model.refreshAvailability();
    ASSERT_TRUE(model.isProbing());

    EXPECT_EQ(runOn(model, dictation, std::nullopt),
              (EnhancementOutcome{QStringLiteral("Der Termin ist am Montag, nicht am Dienstag."),
                                  QStringLiteral("Lokal (qwen2.5:3b)"), std::nullopt}));
    EXPECT_EQ(server.requests("/v1/models").size(), 2) << "asked again after the first limit";
}

TEST_F(ModelServerCoordinatorTest, AServerThatIsDownGivesTheRules)
{
    // Not there when the probe looked: the availability says why, nothing is sent.
    LanguageModelHttp &absent = backend(QStringLiteral("http://127.0.0.1:%1").arg(ModelServer::closedPort()));
    const QString noServer = QStringLiteral("Kein lokaler Modell-Server gefunden – z. B. Ollama auf diesem Rechner starten.");
    EXPECT_EQ(runOn(absent, dictation, std::nullopt),
              (EnhancementOutcome{rulesResult(), QStringLiteral("Regelbasiert (offline)"), noServer}));
    EXPECT_EQ(EnhancementCoordinator::effectiveDescription(CleanupMode::local, absent),
              noServer + QStringLiteral(" Es wird regelbasiert bereinigt."));

    // Gone between the probe and the dictation: the request fails and is logged.
    server.listModels({QStringLiteral("qwen2.5:3b")});
    LanguageModelHttp &gone = backend(server.endpoint());
    const QString failure = QStringLiteral("Der Modell-Server unter ") + server.endpoint()
                            + QStringLiteral(" ist nicht erreichbar: Verbindung abgelehnt.");
    server.close();
    EXPECT_EQ(runOn(gone, dictation, std::nullopt),
              (EnhancementOutcome{rulesResult(), QStringLiteral("Regelbasiert (offline)"),
                                  QStringLiteral("Lokales Modell meldete: ") + failure}));
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Lokales Modell fehlgeschlagen: ") + failure));
}
