// Mode "Lokal" over the real model-server backend, with the overlay on the harness's display: a
// stopped server makes the overlay say so once, and a server slow to answer at start is found.
#include "DictationControllerFixture.h"

#include "shell/DictationControllerLink.h"
#include "shell/overlay/OverlayView.h"
#include "support/DesktopNeeds.h"

#include <QLabel>
#include <QTest>

namespace {

class PolishFallbackDesktopTest : public DictationControllerTest {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
            GTEST_SKIP() << *why;
        settings.cleanupMode = CleanupMode::local;
    }

    // The backend over that server, and the overlay bound to the controller made over it.
    void useServer(const QString &endpoint)
    {
        LanguageModelHttp::Config config;
        config.endpoint = endpoint;
        useLanguageModel(std::make_unique<LanguageModelHttp>(config));
        link = makeDictationControllerLink(*controller);
        overlay = std::make_unique<OverlayView>(*link, settings);
        overlay->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    }

    // One dictation; what the overlay's second line said while the text went in.
    QString dictateAndReadTheFinishingLine()
    {
        QString line;
        const Subscription watching = controller->phase.subscribeToChanges([&](const DictationPhase &phase) {
            if (phase == DictationPhase::inserting())
                line = overlay->findChild<QLabel *>(QStringLiteral("subtitle"))->text();
        });
        inserted.clear();
        dictateAndFinish(QStringLiteral("äh das ist gut"));
        EXPECT_TRUE(waitForIdleAfterInsert());
        clock.advance(250ms);
        return line;
    }

    std::unique_ptr<DictationControllerLink> link;
    std::unique_ptr<OverlayView> overlay;
};

} // namespace

TEST_F(PolishFallbackDesktopTest, AStoppedServerIsToldOnceInTheOverlay)
{
    ModelServer server;
    const QString endpoint = server.endpoint();
    server.close();
    useServer(endpoint);

    EXPECT_EQ(dictateAndReadTheFinishingLine(), DictationController::polishFallbackText);
    EXPECT_EQ(dictateAndReadTheFinishingLine(), QStringLiteral("Text wird eingesetzt")) << "told once, not every time";
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Das ist gut.")});
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Regelbasiert (offline) statt Lokal (Sprachmodell): ")))
        << LogReader::text().toStdString();
}

TEST_F(PolishFallbackDesktopTest, AServerThatAnswersAfterASecondAtStartIsFound)
{
    ModelServer server;
    ModelServer::Reply list{200, R"({"data":[{"id":"qwen2.5:3b"}]})"};
    list.delay = std::chrono::seconds(1);
    server.serve("GET", "/v1/models", list);
    server.answer(QStringLiteral("Das ist gut."));
    useServer(server.endpoint());
    // The look at start; the dictation's own look follows while it runs.
    bool found = false;
    const Subscription heard = languageModel->probed.subscribe([&found] { found = true; });
    languageModel->refreshAvailability();
    ASSERT_TRUE(TestSupport::waitUntil([&found] { return found; }));
    EXPECT_EQ(languageModel->availability(), LanguageModel::Availability::available);

    EXPECT_EQ(dictateAndReadTheFinishingLine(), QStringLiteral("Text wird eingesetzt"));
    EXPECT_EQ(controller->lastEngineName(), QStringLiteral("Lokal (qwen2.5:3b)"));
    EXPECT_EQ(server.requests("/v1/chat/completions").size(), 1);
}
