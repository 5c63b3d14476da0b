#include "settings/LawsSettingsTab.h"

#include "app/AppSettings.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusStore.h"
#include "legal/LegalManifest.h"
#include "legal/LegalUpdateService.h"
#include "legal/support/LegalFixtures.h"
#include "legal/support/PortalServer.h"
#include "legal/support/ZipBuilder.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/http/HttpClientLinux.h"
#include "settings/LawsTabModel.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using Response = PortalServer::Response;

namespace {

const QByteArray kOld = "Mon, 06 Jan 2025 10:00:00 GMT";
const QByteArray kNew = "Fri, 14 Mar 2025 08:00:00 GMT";
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC);

// A law document of the portal's format with the given section labels.
QByteArray lawZip(const QByteArray &abbr, const QList<QByteArray> &labels)
{
    const auto norm = [](const QByteArray &attributes, const QByteArray &metadata, const QByteArray &content) {
        return "<norm" + attributes + "><metadaten>" + metadata + "</metadaten><textdaten><text format=\"XML\"><Content>"
               + content + "</Content></text></textdaten></norm>";
    };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><dokumente builddate=\"20250314080000\">";
    xml += norm(" builddate=\"20250314080000\"",
                "<jurabk>" + abbr + "</jurabk><langue>" + abbr + " lang</langue><standangabe><standtyp>Stand</standtyp>"
                "<standkommentar>zuletzt geändert 2025</standkommentar></standangabe>",
                "<P/>");
    for (const QByteArray &label : labels)
        xml += norm({}, "<jurabk>" + abbr + "</jurabk><enbez>" + label + "</enbez><titel format=\"XML\">Titel</titel>",
                    "<P>Neu " + label + "</P>");
    xml += "</dokumente>";
    return ZipBuilder().add({QStringLiteral("BJNR000010001.xml"), xml, 8}).build();
}

Response head(const QByteArray &lastModified)
{
    return {200, {{"Last-Modified", lastModified}}, {}, false};
}

LegalManifestEntry entry(const QString &abbr, const QString &source, qint64 sections)
{
    LegalManifestEntry e;
    e.abbr = abbr;
    e.slug = abbr.toLower();
    e.source = source;
    e.tier = 2;
    e.priorityRanges = {{1, 1}};
    e.builddate = QStringLiteral("20250101000000");
    e.stand = QString();
    e.lastModified = QString::fromLatin1(kOld);
    e.sectionCount = sections;
    return e;
}

// The tab over an update service whose portal is the local test server, with a corpus of two laws.
struct LawsWorld {
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakeClock clock{kNow};
    LegalCorpus corpus{LegalCorpus::standardLocations()};
    PortalServer portal;
    HttpClientLinux http;
    std::unique_ptr<LegalUpdateService> service;
    std::unique_ptr<LawsSettingsTab> tab;

    explicit LawsWorld(const QString &famfgSource = {})
    {
        LegalManifest manifest;
        manifest.generated = QStringLiteral("2025-01-08");
        manifest.laws = {entry(QStringLiteral("BGB"), portal.url(QStringLiteral("/bgb.zip")), 2),
                         entry(QStringLiteral("FamFG"), famfgSource.isEmpty() ? portal.url(QStringLiteral("/famfg.zip")) : famfgSource, 1)};
        LegalCorpusFile corpusFile;
        corpusFile.generated = QStringLiteral("2025-01-08T12:00:00Z");
        corpusFile.laws = {LegalFixtures::law(QStringLiteral("BGB"), {LegalFixtures::section(QStringLiteral("1")),
                                                                      LegalFixtures::section(QStringLiteral("2"))}),
                           LegalFixtures::law(QStringLiteral("FamFG"), {LegalFixtures::section(QStringLiteral("1"))})};
        QDir(LegalCorpusStore::directory()).removeRecursively();
        LegalCorpusStore::prepareDirectory();
        LegalFixtures::writeCorpus(LegalCorpusStore::updatedCorpusPath(), corpusFile);
        LegalFixtures::writeFile(LegalCorpusStore::updatedManifestPath(), manifest.encode());
        service = std::make_unique<LegalUpdateService>(settings, http, clock, corpus, LegalUpdateService::Timeouts{5s, 5s});
        tab = std::make_unique<LawsSettingsTab>(settings, *service);
        tab->resize(620, 700);
        tab->show();
    }

    ~LawsWorld()
    {
        tab.reset();
        service.reset();
        QDir(LegalCorpusStore::directory()).removeRecursively();
    }

    template <typename W>
    W *find(const QString &name) const
    {
        W *found = tab->findChild<W *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QString text(const QString &name) const
    {
        const QLabel *label = find<QLabel>(name);
        return label ? label->text() : QString();
    }

    QStringList rowLines() const
    {
        QStringList lines;
        for (const QLabel *line : tab->findChildren<QLabel *>(QStringLiteral("lawLine")))
            lines << line->text();
        return lines;
    }
};

} // namespace

TEST(LawsTab, ShowsTheCorpusAndTheSwitchBeforeAnyCheck)
{
    LawsWorld w;
    EXPECT_EQ(w.text(QStringLiteral("lawsSummary")).left(30), QStringLiteral("2 Gesetze mit 3 Paragraphen li"));
    EXPECT_EQ(w.text(QStringLiteral("lawsLastChecked")),
              QStringLiteral("Zuletzt geprüft: noch nie · Es wird höchstens alle 30 Tage von selbst nachgesehen."));
    EXPECT_EQ(w.rowLines(), QStringList({QStringLiteral("2 Paragraphen · Stand 01.01.2025"),
                                         QStringLiteral("1 Paragraphen · Stand 01.01.2025")}));
    QStringList notes;
    for (const QLabel *note : w.tab->findChildren<QLabel *>(QStringLiteral("lawNote")))
        notes << note->text();
    EXPECT_EQ(notes, QStringList({QStringLiteral("keine Änderungsangabe"), QStringLiteral("keine Änderungsangabe")}));
    EXPECT_FALSE(w.find<QWidget>(QStringLiteral("lawStatus"))->isVisible());

    auto *automatic = w.find<QCheckBox>(QStringLiteral("updateLawsAutomatically"));
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->isChecked(), w.settings.updateLawsAutomatically());
    automatic->click();
    EXPECT_EQ(automatic->isChecked(), w.settings.updateLawsAutomatically());
    EXPECT_EQ(w.domain.value(QStringLiteral("updateLawsAutomatically")).toBool(), w.settings.updateLawsAutomatically());
}

TEST(LawsTab, ACheckShowsEveryStageInOrderWithTheButtonHeldUntilTheEnd)
{
    struct Case {
        const char *what;
        std::function<void(PortalServer &)> serve;
        bool portalClosed;
        QStringList texts;
        QString endSymbol;
        QStringList rowsAfter;
    };
    const QStringList asked{QStringLiteral("Prüfe 0 von 2…"), QStringLiteral("Prüfe 0 von 2…"), QStringLiteral("Prüfe 1 von 2…")};
    const Case cases[] = {
        {"a new version of one law",
         [](PortalServer &p) {
             p.serve("HEAD", "/bgb.zip", head(kNew));
             p.serve("HEAD", "/famfg.zip", head(kOld));
             p.serve("GET", "/bgb.zip", {200, {{"Last-Modified", kNew}}, lawZip("BGB", {"§ 1", "§ 2", "§ 3"}), false});
         },
         false,
         asked + QStringList{QStringLiteral("Lade BGB (0 von 1)…"), QStringLiteral("Wird eingesetzt…"), QStringLiteral("Erneuert: BGB")},
         QStringLiteral("checkmark.seal.fill"),
         {QStringLiteral("3 Paragraphen · Stand 14.03.2025"), QStringLiteral("1 Paragraphen · Stand 01.01.2025")}},
        {"nothing new",
         [](PortalServer &p) {
             p.serve("HEAD", "/bgb.zip", head(kOld));
             p.serve("HEAD", "/famfg.zip", head(kOld));
         },
         false, asked + QStringList{QStringLiteral("Alle Gesetze aktuell")}, QStringLiteral("checkmark.seal"),
         {QStringLiteral("2 Paragraphen · Stand 01.01.2025"), QStringLiteral("1 Paragraphen · Stand 01.01.2025")}},
        {"the portal does not answer", [](PortalServer &) {}, true,
         asked + QStringList{QStringLiteral("Das Gesetzesportal war nicht erreichbar: Verbindung abgelehnt.")}, QStringLiteral("exclamationmark.triangle"),
         {QStringLiteral("2 Paragraphen · Stand 01.01.2025"), QStringLiteral("1 Paragraphen · Stand 01.01.2025")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LawsWorld w;
        if (c.portalClosed) {
            // Both laws on a port that nothing listens on.
            const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(PortalServer::closedPort());
            LegalManifest manifest = LegalManifest::current().value();
            for (LegalManifestEntry &e : manifest.laws)
                e.source = closed + QStringLiteral("/") + e.slug + QStringLiteral(".zip");
            LegalFixtures::writeFile(LegalCorpusStore::updatedManifestPath(), manifest.encode());
        }
        c.serve(w.portal);
        auto *button = w.find<QPushButton>(QStringLiteral("checkLawsNow"));
        ASSERT_NE(button, nullptr);

        // Read after the tab has followed each stage.
        QStringList texts;
        std::vector<bool> enabled;
        const Subscription follow = w.service->stage.subscribeToChanges([&](const LegalUpdateService::Stage &) {
            texts << w.text(QStringLiteral("lawStatusText"));
            enabled.push_back(button->isEnabled());
        });
        button->click();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !w.service->isRunning(); }, 20s));

        EXPECT_EQ(texts, c.texts);
        std::vector<bool> expected(size_t(c.texts.size()), false);
        expected.back() = true;
        EXPECT_EQ(enabled, expected);
        EXPECT_TRUE(w.find<QWidget>(QStringLiteral("lawStatus"))->isVisible());
        EXPECT_NE(w.find<QWidget>(QStringLiteral("lawStatus"))->findChild<QLabel *>(QStringLiteral("symbol:") + c.endSymbol),
                  nullptr);
        EXPECT_EQ(w.rowLines(), c.rowsAfter);
        const bool answered = !c.portalClosed;
        EXPECT_EQ(w.text(QStringLiteral("lawsLastChecked")),
                  LawsTabModel::lastCheckedLine(answered ? std::optional<QDateTime>(kNow) : std::nullopt));
    }
}
