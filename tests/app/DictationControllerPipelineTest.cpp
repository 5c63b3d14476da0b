#include "DictationControllerFixture.h"

#include "text/InsertableText.h"

TEST_F(DictationControllerTest, SpokenDiscardEndsWithoutInsertion)
{
    dictateAndFinish(QStringLiteral("das war nichts alles verwerfen"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return LogReader::text().contains(QStringLiteral("Diktat auf Zuruf verworfen.")); }));
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(rescuedTexts().isEmpty());
}

TEST_F(DictationControllerTest, CleanupModesAndStyles)
{
    struct Case {
        const char *what;
        CleanupMode mode;
        DictationContext::FieldKind field;
        bool polishProfile;
        const char *engine;
        const char *text;
        bool enhancing;
    };
    const Case cases[] = {
        {"none: raw text", CleanupMode::none, DictationContext::FieldKind::multiLine, true, "Roh", "Äh das ist gut", false},
        {"rules", CleanupMode::rules, DictationContext::FieldKind::multiLine, true, "Regelbasiert", "Das ist gut.", false},
        {"rules, compact search field skips the clean-up", CleanupMode::rules, DictationContext::FieldKind::search, true,
         "Regelbasiert", "äh das ist gut", false},
        {"local, polish off by profile", CleanupMode::local, DictationContext::FieldKind::multiLine, false, "Regelbasiert",
         "Das ist gut.", false},
        {"local, model unavailable falls back", CleanupMode::local, DictationContext::FieldKind::multiLine, true,
         "Regelbasiert (offline)", "Das ist gut.", true},
    };
    for (const Case &c : cases) {
        inserted.clear();
        windows.notices.clear();
        settings.cleanupMode = c.mode;
        settings.appProfiles = {AppProfile{QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), WritingStyle::neutral, c.polishProfile}};
        context.field = c.field;
        model.setAvailability(LanguageModel::Availability::modelNotReady);
        bool sawEnhancing = false;
        auto sub = controller->phase.subscribeToChanges([&](const DictationPhase &p) {
            sawEnhancing = sawEnhancing || p == DictationPhase::enhancing();
        });
        dictateAndFinish(QStringLiteral("äh das ist gut"));
        ASSERT_TRUE(waitForIdleAfterInsert()) << c.what;
        EXPECT_EQ(inserted.value(0), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(controller->lastEngineName(), QString::fromUtf8(c.engine)) << c.what;
        EXPECT_EQ(sawEnhancing, c.enhancing) << c.what;
        EXPECT_EQ(windows.notices.isEmpty(), !c.enhancing) << c.what;
        clock.advance(250ms);
    }
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[context] Feinschliff ausgelassen: Profil Kate")));
    EXPECT_TRUE(log.contains(QStringLiteral("[cleanup] Regelbasiert (offline) statt Lokal (Sprachmodell): "))) << log.toStdString();
}

// The overlay says so when the polish falls back, but not at every dictation: once per cause,
// and again only after the model has answered in between.
TEST_F(DictationControllerTest, TheOverlayTellsOfAFallbackOncePerCauseUntilTheModelAnswersAgain)
{
    using A = LanguageModel::Availability;
    struct Step {
        const char *what;
        A availability;
        bool told;
    };
    const Step steps[] = {
        {"no server", A::unavailable, true},
        {"still no server", A::unavailable, false},
        {"another cause", A::modelLoading, true},
        {"the model answers", A::available, false},
        {"the same cause after an answer", A::modelLoading, true},
    };
    settings.cleanupMode = CleanupMode::local;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        model.setAvailability(step.availability);
        if (step.availability == A::available)
            model.queueAnswer(QStringLiteral("Das ist gut."));
        // What the overlay's line says while the text goes in.
        QStringList shown;
        const Subscription watching = controller->phase.subscribeToChanges([&](const DictationPhase &phase) {
            if (phase == DictationPhase::inserting() && !controller->polishFallbackLine().isEmpty())
                shown << controller->polishFallbackLine();
        });
        dictateAndFinish(QStringLiteral("äh das ist gut"));
        ASSERT_TRUE(waitForIdleAfterInsert());
        EXPECT_EQ(shown, step.told ? QStringList{DictationController::polishFallbackText} : QStringList{});
        clock.advance(250ms);
    }
}

TEST_F(DictationControllerTest, OnlyTheModeLocalLooksForTheModelWhenADictationBegins)
{
    const struct {
        CleanupMode mode;
        int looks;
    } cases[] = {{CleanupMode::local, 1}, {CleanupMode::rules, 0}, {CleanupMode::none, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        settings.cleanupMode = c.mode;
        const int before = model.refreshCount();
        controller->beginDictation();
        EXPECT_EQ(model.refreshCount() - before, c.looks);
        controller->cancelDictation();
        ASSERT_TRUE(waitForPhase(DictationPhase::idle()));
    }
}

TEST_F(DictationControllerTest, ModeLocalInsertsTheModelServersAnswerAfterTheLawPasses)
{
    ModelServer server;
    server.listModels({QStringLiteral("qwen2.5:3b")});
    // A date the legal formatting writes out, and a spoken address that only the pass before the
    // polish would join.
    server.answer(QStringLiteral("Die Anhörung ist am 3. März 2026, siehe Www. Example. Org."));
    LanguageModelHttp::Config config;
    config.endpoint = server.endpoint();
    auto made = std::make_unique<LanguageModelHttp>(config);
    LanguageModelHttp &backend = *made;
    useLanguageModel(std::move(made));
    settings.cleanupMode = CleanupMode::local;
    settings.appProfiles = {
        AppProfile{QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), WritingStyle::aktenstil, true}};

    bool looked = false;
    const Subscription heard = backend.probed.subscribe([&looked] { looked = true; });
    controller->beginDictation();
    ASSERT_EQ(controller->phase(), DictationPhase::recording());
    // The look runs while the user speaks.
    ASSERT_TRUE(TestSupport::waitUntil([&looked] { return looked; }));
    clock.advance(1200ms);
    controller->endDictation();
    ASSERT_TRUE(transcriber);
    transcriber->complete(QStringLiteral("äh die anhörung ist am dritten märz"));
    ASSERT_TRUE(waitForIdleAfterInsert());

    const QString engine = QStringLiteral("Lokal (qwen2.5:3b)");
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Die Anhörung ist am 03.03.2026, siehe Www. Example. Org.")});
    EXPECT_EQ(controller->lastEngineName(), engine);
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().first().engine, engine);
    EXPECT_TRUE(windows.notices.isEmpty());
    const QList<ModelServer::Request> sent = server.requests("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 1);
    const QJsonArray messages = sent.first().json().value(QStringLiteral("messages")).toArray();
    EXPECT_TRUE(messages.at(0).toObject().value(QStringLiteral("content")).toString().contains(
        promptInstruction(WritingStyle::aktenstil)));
    EXPECT_TRUE(messages.at(1).toObject().value(QStringLiteral("content")).toString().startsWith(
        QStringLiteral("<transkript>\n")));
}

TEST_F(DictationControllerTest, VocabularyOffPrimesWithTheUserTermsAlone)
{
    settings.legalVocabularyEnabled = false;
    settings.userDictionary = {QStringLiteral("Müller"), QStringLiteral("Özdemir"), QStringLiteral("Schulz")};
    controller->beginDictation();
    EXPECT_EQ(transcriber->contextualStrings(), settings.userDictionary());
    controller->cancelDictation();
    settings.contextualLimit = -5;
    controller->beginDictation();
    EXPECT_TRUE(transcriber->contextualStrings().isEmpty());
}

TEST_F(DictationControllerTest, TimingLineUsesAFullStopUnderAGermanLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    dictateAndFinish(QStringLiteral("hallo"));
    const bool delivered = waitForIdleAfterInsert();
    QLocale::setDefault(previous);
    ASSERT_TRUE(delivered);
    const QString log = LogReader::text();
    static const QRegularExpression timing(
        QStringLiteral("Erkennung \\d+\\.\\d{2}s · deterministisch \\d+\\.\\d{3}s · gesamt \\d+\\.\\d{2}s"));
    EXPECT_TRUE(timing.match(log).hasMatch()) << log.toStdString();
}

TEST_F(DictationControllerTest, TextBlockGoesThroughTheLaterPasses)
{
    settings.cleanupMode = CleanupMode::none;
    settings.textBlocks = {TextBlock{QStringLiteral("Kanzlei"), QStringLiteral("Www. Example. Org")}};
    dictateAndFinish(QStringLiteral("baustein kanzlei"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    // The web-address pass comes after the blocks, so it joins the inserted address.
    EXPECT_EQ(inserted, QStringList{QStringLiteral("www.example.org")});
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[blocks] eingesetzt: Kanzlei")));
}

TEST_F(DictationControllerTest, TheLineAfterABlockStartsWithoutABlankAndWithACapital)
{
    settings.cleanupMode = CleanupMode::none;
    settings.textBlocks = {TextBlock{QStringLiteral("Kopf"), QStringLiteral("Kopfzeile\n\n")}};
    dictateAndFinish(QStringLiteral("baustein kopf heute kam post"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Kopfzeile\n\nHeute kam post")});
}

// A crafted model can make a recognizer write backspace, carriage return, a terminal's title
// sequence and a right-to-left override; a text block may hold them too. None reaches the field or
// the history, while the line feeds the commands make and a block's tab stay.
TEST_F(DictationControllerTest, ControlCharactersNeverReachTheFieldOrTheHistory)
{
    realInserter = std::make_unique<TextInserter>(pasteboard, keyPoster, contextDetector, workspace, permissionsManager, clock);
    const auto field = accessibility.makeElement(QStringLiteral("field"));
    field->setField(AccessibleRole::textArea, QString());
    accessibility.setFocus(field);
    const Subscription pasting = keyPoster.pasted.subscribe([&] {
        field->text = field->text.valueOr(QString()) + pasteboard.string().value_or(QString());
    });
    settings.cleanupMode = CleanupMode::none;
    settings.textBlocks = {TextBlock{QStringLiteral("Gruß"), QStringLiteral("Mit\tfreundlichen\u0007 Grüßen\r")}};

    dictateAndFinish(QStringLiteral("Guten\u0008 Tag\r \u001b]0;x\u0007 neue zeile \u202Eheute baustein gruß"));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        clock.advance(50ms);
        return statistics.dictationCount() == 1;
    }));
    const QString arrived = field->text.valueOr(QString());
    EXPECT_EQ(arrived, QStringLiteral("Guten Tag ]0; x\nHeute Mit\tfreundlichen Grüßen"));
    EXPECT_FALSE(InsertableText::firstForbidden(arrived).has_value());
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().first().text, arrived);
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[pipeline] 5 Steuerzeichen aus dem erkannten Text entfernt.")));
}
