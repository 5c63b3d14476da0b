#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/download/ModelDownloaderQt.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperSpeechModels.h"
#include "settings/TranscriptionSettingsTab.h"
#include "speech/WhisperTestSupport.h"
#include "support/TestHttpsServer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Modell herunterladen…" in the Transcription tab, from a stand-in of the model host: the
// progress shows, and the model then serves German.
TEST(ModelDownloadDesktopTest, DownloadedModelServesGerman)
{
    const auto identity = TestHttpsServer::makeIdentity();
    if (!identity)
        GTEST_SKIP() << "openssl could not make a certificate";
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("generated.bin"));
    ASSERT_TRUE(WhisperTest::makeModel(source));
    const QByteArray bytes = readAll(source);
    ASSERT_FALSE(bytes.isEmpty());

    TestModelHost host(*identity, bytes);
    host.path = QStringLiteral("/ggml-base.bin");
    host.stallAfter = bytes.size() / 2;
    ASSERT_TRUE(host.server.isListening());

    QTemporaryDir models;
    SpeechAnalyzerWhisper::Settings analyzerSettings;
    analyzerSettings.modelFolders = {models.path()};
    SpeechAnalyzerWhisper analyzer(analyzerSettings);
    WhisperSpeechModels speechModels(analyzer.catalog());
    ModelDownloaderQt::Settings downloaderSettings;
    downloaderSettings.tls = host.server.clientTls();
    ModelDownloaderQt downloader(downloaderSettings);
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    // The generated model under the name of the smallest offer, with its own hash.
    const SpeechModelDownload::Choice choice{QStringLiteral("base"), QStringLiteral("ggml-base.bin"),
                                             QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(),
                                             bytes.size(), 388'000'000, 87.4};
    SpeechModelDownload download(downloader, speechModels, settings, SpeechModelDownload::Machine{9, 16'000'000'000},
                                 {choice}, host.server.url(QStringLiteral("/")));
    ASSERT_FALSE(analyzer.isAvailable(QStringLiteral("de-DE")));

    TranscriptionSettingsTab tab(settings, &speechModels, &download);
    tab.resize(640, 600);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    auto *lines = tab.findChild<QLabel *>(QStringLiteral("modelLines"));
    auto *progress = tab.findChild<QProgressBar *>(QStringLiteral("modelDownloadProgress"));
    ASSERT_TRUE(lines && progress);
    EXPECT_TRUE(lines->text().startsWith(QStringLiteral("Deutsch: Kein Whisper-Modell")));

    QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("modelDownloadOffer")), Qt::LeftButton);
    auto *base = tab.findChild<QRadioButton *>(QStringLiteral("modelDownloadChoice-ggml-base.bin"));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return base->isVisible(); }));
    QTest::mouseClick(base, Qt::LeftButton);
    QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("modelDownloadStart")), Qt::LeftButton);

    // Half the file has arrived and the server holds the rest: the bar stands at the middle.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return progress->isVisible() && progress->value() == 50; },
                                       std::chrono::seconds(30)));
    host.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return download.phase() != SpeechModelDownload::Phase::downloading; },
                                       std::chrono::seconds(30)));
    ASSERT_EQ(download.phase(), SpeechModelDownload::Phase::done) << download.status().toStdString();

    EXPECT_TRUE(lines->text().startsWith(QStringLiteral("Deutsch: ggml-base.bin (eigene Größe,"))) << lines->text().toStdString();
    EXPECT_EQ(readAll(models.filePath(QStringLiteral("ggml-base.bin"))), bytes);
    EXPECT_TRUE(analyzer.isAvailable(QStringLiteral("de-DE")));
    EXPECT_NE(analyzer.makeTranscriber(QStringLiteral("de-DE"), 0), nullptr);
    EXPECT_EQ(settings.engine(), TranscriptionEngine::speechAnalyzer);
}

} // namespace
