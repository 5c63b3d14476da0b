#include "settings/DesktopEntryName.h"
#include "settings/LawsTabModel.h"
#include "settings/ProfilesListModel.h"
#include "settings/ProfilesTabModel.h"
#include "settings/TextBlocksListModel.h"
#include "settings/TextBlocksTabModel.h"
#include "settings/VocabularyTabModel.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "legal/LegalCorpus.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using Stage = LegalUpdateService::Stage;

namespace {

RunningApplication app(std::optional<QString> id, std::optional<QString> name = std::nullopt, qint32 pid = 4242)
{
    return RunningApplication{pid, std::move(name), std::move(id)};
}

} // namespace

TEST(ProfilesTabModel, AddsTheApplicationWorkedInOnceWithTheGeneralStyleAndThePolishOn)
{
    const QList<AppProfile> stored{{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Texteditor"),
                                    WritingStyle::locker, false}};
    struct Case {
        const char *what;
        std::optional<RunningApplication> app;
        std::optional<AppProfile> added;
    };
    const Case cases[] = {
        {"no application", std::nullopt, std::nullopt},
        {"an application without id", app(std::nullopt, QStringLiteral("Unbekannt")), std::nullopt},
        {"an empty id", app(QString(), QStringLiteral("Leer")), std::nullopt},
        {"this program", app(Brand::bundleIdentifier, QStringLiteral("Quillmar")), std::nullopt},
        {"already present", app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Editor")), std::nullopt},
        {"a present id differs in case: a new one", app(QStringLiteral("org.gnome.texteditor"), QStringLiteral("Klein")),
         AppProfile{QStringLiteral("org.gnome.texteditor"), QStringLiteral("Klein"), WritingStyle::brief, true}},
        {"without a name: the id", app(QStringLiteral("thunderbird")),
         AppProfile{QStringLiteral("thunderbird"), QStringLiteral("thunderbird"), WritingStyle::brief, true}},
        {"with a name", app(QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer")),
         AppProfile{QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer"), WritingStyle::brief, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = ProfilesTabModel::adding(stored, c.app, WritingStyle::brief);
        if (!c.added) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->size(), 2);
        EXPECT_EQ(result->first(), stored.first());
        EXPECT_EQ(result->last(), *c.added);
    }
}

TEST(ProfilesTabModel, ARowReadsAndWritesTheFirstProfileOfItsIdOnly)
{
    const AppProfile first{QStringLiteral("a"), QStringLiteral("A"), WritingStyle::neutral, false};
    const AppProfile twin{QStringLiteral("a"), QStringLiteral("A2"), WritingStyle::locker, true};
    const AppProfile other{QStringLiteral("b"), QStringLiteral("B"), WritingStyle::brief, false};
    const QList<AppProfile> stored{other, first, twin};

    EXPECT_EQ(ProfilesTabModel::row(stored, twin), first);
    const AppProfile gone{QStringLiteral("c"), QStringLiteral("C"), WritingStyle::aktenstil, true};
    EXPECT_EQ(ProfilesTabModel::row(stored, gone), gone);

    AppProfile changed = first;
    changed.style = WritingStyle::aktenstil;
    EXPECT_EQ(ProfilesTabModel::writingRow(stored, QStringLiteral("a"), changed), QList<AppProfile>({other, changed, twin}));
    EXPECT_EQ(ProfilesTabModel::writingRow(stored, QStringLiteral("c"), changed), std::nullopt);

    EXPECT_EQ(ProfilesTabModel::removing(stored, QStringLiteral("a")), QList<AppProfile>({other}));
    EXPECT_EQ(ProfilesTabModel::removing(stored, std::nullopt), stored);
    EXPECT_EQ(ProfilesTabModel::removing(stored, QStringLiteral("A")), stored) << "ids compare with case";
}

TEST(DesktopEntryName, TakesTheUsersLanguageThenTheGenericNameFromTheEntryGroupOnly)
{
    struct Case {
        const char *what;
        const char *entry;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"German region first", "[Desktop Entry]\nName=Text Editor\nName[de]=Texteditor\nName[de_DE]=Text-Editor\n",
         QStringLiteral("Text-Editor")},
        {"then the language", "[Desktop Entry]\nName=Text Editor\nName[de]=Texteditor\n", QStringLiteral("Texteditor")},
        {"then the plain name", "[Desktop Entry]\nName[fr]=Éditeur\nName = Text Editor \n", QStringLiteral("Text Editor")},
        {"names of actions do not count",
         "[Desktop Entry]\nType=Application\n[Desktop Action new]\nName=Neues Fenster\n", std::nullopt},
        {"a hidden entry is none", "[Desktop Entry]\nName=Versteckt\nHidden=true\n", std::nullopt},
        {"comments are skipped", "# Name=Kommentar\n[Desktop Entry]\n#Name=Auch\nName=Richtig\n", QStringLiteral("Richtig")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DesktopEntryName::parse(QString::fromUtf8(c.entry), QStringLiteral("de_DE")), c.name);
    }
    // Ids are file names, never paths.
    EXPECT_EQ(DesktopEntryName::of(QStringLiteral("../../etc/passwd")), std::nullopt);
    EXPECT_EQ(DesktopEntryName::of(QStringLiteral("nicht.installiert")), std::nullopt);
}

TEST(TextBlocksTabModel, AddsATrimmedNewNameLastAndRefusesBlankOrTakenNames)
{
    const QList<TextBlock> builtIn = TextBlock::builtIn();
    struct Case {
        const char *typed;
        std::optional<QString> added;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"ANHÖRUNG", std::nullopt},
        {"  anhörung\t", std::nullopt},
        {"  Bericht ans Gericht  ", QStringLiteral("Bericht ans Gericht")},
        {"\tVermerk-KURZ", QStringLiteral("Vermerk-KURZ")},
        // Only spaces and tabs are trimmed.
        {"Zeile\n", QStringLiteral("Zeile\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(TextBlocksTabModel::canAdd(typed), !QString(typed).remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).isEmpty());
        const auto result = TextBlocksTabModel::adding(builtIn, typed);
        if (!c.added) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->blocks.size(), builtIn.size() + 1);
        EXPECT_EQ(result->blocks.mid(0, builtIn.size()), builtIn);
        EXPECT_EQ(result->blocks.last(), (TextBlock{*c.added, QString()}));
        EXPECT_EQ(result->selection, c.added->toLower());
    }
}

TEST(TextBlocksTabModel, AnEditorOverAListThatChangedNeverWritesAnotherBlock)
{
    const QList<TextBlock> blocks{{QStringLiteral("Eins"), QStringLiteral("1")}, {QStringLiteral("Zwei"), QStringLiteral("2")}};
    const auto written = TextBlocksTabModel::withContent(blocks, QStringLiteral("zwei"), QStringLiteral("neu"));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at(1), (TextBlock{QStringLiteral("Zwei"), QStringLiteral("neu")}));
    EXPECT_EQ(written->at(0), blocks[0]);

    // The selected block went ("−" or a restore) while the editor still had focus.
    const QList<TextBlock> after = TextBlocksTabModel::removing(blocks, QStringLiteral("eins"));
    EXPECT_EQ(after, QList<TextBlock>({blocks[1]}));
    EXPECT_EQ(TextBlocksTabModel::withContent(after, QStringLiteral("eins"), QStringLiteral("spät")), std::nullopt);
    EXPECT_EQ(TextBlocksTabModel::selected(after, QStringLiteral("eins")), std::nullopt);
    EXPECT_EQ(TextBlocksTabModel::withContent(after, std::nullopt, QStringLiteral("x")), std::nullopt);

    EXPECT_EQ(TextBlocksTabModel::placeholderCaption(),
              QStringLiteral("Platzhalter: {Datum} · {Uhrzeit} · {Wochentag} · {Jahr} – werden beim Einfügen ersetzt."));
}

class NameListImport : public ::testing::Test {
protected:
    void SetUp() override { LogReader::clear(); }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    QTemporaryDir m_folder;
};

TEST_F(NameListImport, SplitsTrimsAndFiltersTheFieldsOfAList)
{
    const QString sixty(60, QLatin1Char('x'));
    // 60 letters with a combining accent each: 120 code units, 60 characters as the user sees them.
    QString sixtyAccented;
    for (int i = 0; i < 60; ++i)
        sixtyAccented += QStringLiteral("e\u0301");
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList terms;
    };
    const Case cases[] = {
        {"semicolon with a blank, comma without", "Amtsgericht Köln; Betreuungsbehörde\nDr. Maier,Heim Sonnenhof\n",
         {"Amtsgericht Köln", "Betreuungsbehörde", "Dr. Maier", "Heim Sonnenhof"}},
        {"tabs separate fields", "Landgericht Bonn\tSozialamt\t\tJugendamt", {"Landgericht Bonn", "Sozialamt", "Jugendamt"}},
        {"blanks, then quotes", "  \"Landgericht Bonn\"  ;\t\"\"Doppelt\"\"", {"Landgericht Bonn", "Doppelt"}},
        {"a quote inside stays", "Heim \"Am See\"", {"Heim \"Am See"}},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" "Erster\nZweiter", {"Erster", "Zweiter"}},
        {"every line break", "Eins\r\nZwei\rDrei\vVier\fFünf\xC2\x85Sechs\xE2\x80\xA8Sieben\xE2\x80\xA9" "Acht\n\n\n",
         {"Eins", "Zwei", "Drei", "Vier", "Fünf", "Sechs", "Sieben", "Acht"}},
        {"too short and too long", "A;AB;" + sixty.toUtf8() + ";" + sixty.toUtf8() + "y;  ;\"\"", {"AB", sixty}},
        {"characters, not code units", sixtyAccented.toUtf8() + ";" + sixtyAccented.toUtf8() + "e\xCC\x81",
         {sixtyAccented}},
        {"Latin-1 when it is not UTF-8", "M\xFCller;\xC4rztehaus Stra\xDF" "e", {"Müller", "Ärztehaus Straße"}},
        {"nothing usable", ",,;;\t\n\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VocabularyTabModel::terms(VocabularyTabModel::decode(c.bytes)), c.terms);
    }
}

TEST_F(NameListImport, CountsOnlyNewTermsAndLogsTheCountWithTheFileName)
{
    settings.addUserTerm(QStringLiteral("betreuungsgericht"));
    const QString path = write(QStringLiteral("namen.csv"), "Betreuungsgericht;Dr. Maier\nDR. MAIER,Heim Sonnenhof\nDr. Maier");

    EXPECT_EQ(std::get<AppSettings::AddedTerms>(VocabularyTabModel::importFile(settings, path)).added, 2);
    EXPECT_EQ(settings.userDictionary(),
              QStringList({QStringLiteral("betreuungsgericht"), QStringLiteral("Dr. Maier"), QStringLiteral("Heim Sonnenhof")}));
    EXPECT_EQ(domain.value(QStringLiteral("userDictionary")).toStringList(), settings.userDictionary()) << "stored at once";

    EXPECT_EQ(std::get<AppSettings::AddedTerms>(VocabularyTabModel::importFile(settings, path)).added, 0) << "the same file again";
    EXPECT_EQ(LogReader::messages(QStringLiteral("vocab")),
              QStringList({QStringLiteral("2 Begriffe aus namen.csv übernommen."),
                           QStringLiteral("0 Begriffe aus namen.csv übernommen.")}));

    const QString empty = write(QStringLiteral("leer.txt"), "  \n;");
    EXPECT_EQ(std::get<AppSettings::AddedTerms>(VocabularyTabModel::importFile(settings, empty)).added, 0);
    EXPECT_EQ(LogReader::messages(QStringLiteral("vocab")).last(), QStringLiteral("0 Begriffe aus leer.txt übernommen."));
}

TEST_F(NameListImport, AFileNotReadChangesAndLogsNothingAndSaysWhy)
{
    const QString missing = m_folder.filePath(QStringLiteral("fehlt.csv"));
    // A list just within the limit is read; one byte more, a file that states a size of 1 GiB and a
    // device that states none are refused before they are read whole.
    const QString largest = write(QStringLiteral("gross.csv"), QByteArray(VocabularyTabModel::largestListBytes - 3, 'x') + "\nAB");
    const QString tooLarge = write(QStringLiteral("zu-gross.csv"), QByteArray(VocabularyTabModel::largestListBytes + 1, ';'));
    const QString huge = write(QStringLiteral("riesig.csv"), QByteArray());
    ASSERT_TRUE(QFile(huge).resize(qint64(1) << 30));
    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {missing, QStringLiteral("Die Datei „fehlt.csv“ lässt sich nicht als Namensliste lesen.")},
        {m_folder.path(), VocabularyTabModel::notReadable(m_folder.path())},
        {tooLarge, QStringLiteral("Die Datei „zu-gross.csv“ ist zu groß für eine Namensliste (4,0 MB; höchstens 4 MB). "
                                  "Teilen Sie die Liste auf und importieren Sie die Teile.")},
        {huge, QStringLiteral("Die Datei „riesig.csv“ ist zu groß für eine Namensliste (1.024,0 MB; höchstens 4 MB). "
                              "Teilen Sie die Liste auf und importieren Sie die Teile.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("Die Datei „zero“ ist zu groß für eine Namensliste (mehr als 4 MB). "
                                                     "Teilen Sie die Liste auf und importieren Sie die Teile.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::variant<AppSettings::AddedTerms, QString> result = VocabularyTabModel::importFile(settings, c.path);
        ASSERT_TRUE(std::holds_alternative<QString>(result));
        EXPECT_EQ(std::get<QString>(result), c.reason);
    }
    EXPECT_TRUE(settings.userDictionary().isEmpty());
    EXPECT_TRUE(LogReader::messages(QStringLiteral("vocab")).isEmpty());
    EXPECT_EQ(std::get<AppSettings::AddedTerms>(VocabularyTabModel::importFile(settings, largest)).added, 1);
}

TEST(VocabularyTabModel, TextsOfTheCounts)
{
    EXPECT_EQ(VocabularyTabModel::dictionaryCount(0), QStringLiteral("0 eigene Begriffe"));
    EXPECT_EQ(VocabularyTabModel::dictionaryCount(1), QStringLiteral("1 eigene Begriffe"));
    for (const TranscriptionEngine engine : {TranscriptionEngine::speechAnalyzer, TranscriptionEngine::pocketSphinx}) {
        EXPECT_TRUE(VocabularyTabModel::countsNote(12345, 678, engine).startsWith(
            QStringLiteral("12345 Begriffe wurden aus den Gesetzestexten extrahiert, davon 678 betreuungsrechtliche Komposita. ")));
        EXPECT_FALSE(VocabularyTabModel::countsNote(1, 1, engine).contains(QStringLiteral("Apple")));
    }
    // What the chosen engine makes of the terms: Whisper's prompt, PocketSphinx's fixed dictionary.
    EXPECT_TRUE(VocabularyTabModel::countsNote(1, 1, TranscriptionEngine::speechAnalyzer)
                    .contains(QStringLiteral("Whisper bekommt die Begriffe als Vorgabe für die Erkennung")));
    EXPECT_TRUE(VocabularyTabModel::countsNote(1, 1, TranscriptionEngine::pocketSphinx)
                    .contains(QStringLiteral("Der Wortschatz von PocketSphinx ist fest")));
    EXPECT_FALSE(VocabularyTabModel::canAdd(QStringLiteral(" \t")));
    EXPECT_TRUE(VocabularyTabModel::canAdd(QStringLiteral(" a")));
}

TEST(LawsTabModel, StatusLineOfEveryStage)
{
    struct Case {
        Stage stage;
        std::optional<LawsTabModel::Status> status;
        bool busy;
    };
    const Case cases[] = {
        {Stage::idle(), std::nullopt, false},
        {Stage::checking(0, 12), LawsTabModel::Status{"arrow.triangle.2.circlepath", std::nullopt, "Prüfe 0 von 12…"}, true},
        {Stage::downloading(QStringLiteral("FamFG"), 1, 3),
         LawsTabModel::Status{"arrow.down.circle", std::nullopt, "Lade FamFG (1 von 3)…"}, true},
        {Stage::applying(), LawsTabModel::Status{"gearshape", std::nullopt, "Wird eingesetzt…"}, true},
        {Stage::updated({QStringLiteral("BGB"), QStringLiteral("FamFG")}),
         LawsTabModel::Status{"checkmark.seal.fill", Brand::success, "Erneuert: BGB, FamFG"}, false},
        {Stage::upToDate(), LawsTabModel::Status{"checkmark.seal", Brand::success, "Alle Gesetze aktuell"}, false},
        {Stage::failed(QStringLiteral("Das Gesetzesportal war nicht erreichbar.")),
         LawsTabModel::Status{"exclamationmark.triangle", Brand::warning, "Das Gesetzesportal war nicht erreichbar."}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.stage.kind));
        EXPECT_EQ(LawsTabModel::status(c.stage), c.status);
        EXPECT_EQ(LawsTabModel::busy(c.stage), c.busy);
    }
}

TEST(LawsTabModel, SummaryRowsAndDates)
{
    LegalManifestEntry bgb;
    bgb.abbr = QStringLiteral("BGB");
    bgb.sectionCount = 2385;
    bgb.builddate = QStringLiteral("20250314080000");
    bgb.stand = QStringLiteral("zuletzt geändert durch Art. 1 G v. 7.11.2024");
    LegalManifestEntry one;
    one.abbr = QStringLiteral("X");
    one.sectionCount = 1;
    one.builddate = QStringLiteral("kein Datum");

    EXPECT_EQ(LawsTabModel::summary({bgb, one}),
              QStringLiteral("2 Gesetze mit 2386 Paragraphen liegen vollständig in der App. Nachschlagen, Zitieren und "
                             "Einfügen brauchen keine Netzverbindung."));
    // Without any section the summary says what fills the corpus, not "0 Paragraphen … in der App".
    LegalManifestEntry unloaded;
    unloaded.abbr = QStringLiteral("FamFG");
    for (const QList<LegalManifestEntry> &laws : {QList<LegalManifestEntry>{}, QList<LegalManifestEntry>{unloaded}})
        EXPECT_EQ(LawsTabModel::summary(laws), LegalCorpus::emptyNotice());
    EXPECT_EQ(LawsTabModel::rowLine(unloaded), QStringLiteral("noch nicht geladen"));
    EXPECT_EQ(LawsTabModel::rowLine(bgb), QStringLiteral("2385 Paragraphen · Stand 14.03.2025"));
    EXPECT_EQ(LawsTabModel::rowLine(one), QStringLiteral("1 Paragraphen · Stand –"));
    EXPECT_EQ(LawsTabModel::rowNote(bgb), bgb.stand);
    EXPECT_EQ(LawsTabModel::rowNote(one), QStringLiteral("keine Änderungsangabe"));

    EXPECT_EQ(LawsTabModel::lastCheckedLine(std::nullopt),
              QStringLiteral("Zuletzt geprüft: noch nie · Es wird höchstens alle 30 Tage von selbst nachgesehen."));
    const QDateTime checked(QDate(2026, 3, 5), QTime(9, 7));
    EXPECT_EQ(LawsTabModel::lastChecked(checked), QStringLiteral("05.03.2026, 09:07"));
    EXPECT_TRUE(LawsTabModel::portalNotice().startsWith(QStringLiteral("Geprüft wird bei www.gesetze-im-internet.de, und zwar")));
    EXPECT_TRUE(LawsTabModel::sourceCaption().startsWith(QStringLiteral("Quelle: www.gesetze-im-internet.de (Bundesministerium")));
}

// A cell edit must keep the rows: fresh rows would take the open style picker away while it
// signals, and a keyboard user's focus with it. Only a change of the rows themselves resets.
TEST(ProfilesListModel, CellEditsChangeCellsAndOnlyNewRowsResetTheModel)
{
    MemorySettingsDomain domain;
    AppSettings settings(domain);
    const AppProfile mail{QStringLiteral("thunderbird"), QStringLiteral("Thunderbird"), WritingStyle::brief, true};
    const AppProfile akten{QStringLiteral("org.example.Akten"), QStringLiteral("Akten"), WritingStyle::neutral, false};
    const AppProfile twin{QStringLiteral("org.example.Akten"), QStringLiteral("zweiter"), WritingStyle::locker, true};
    settings.appProfiles = {mail, akten, twin};
    ProfilesListModel model(settings);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int aktenstil = optionIndex(ProfilesListModel::styleOptions(), WritingStyle::aktenstil);
    ASSERT_GE(aktenstil, 0);

    // The twin's row shows the first profile of its id, in every role.
    EXPECT_EQ(model.index(2, ProfilesListModel::styleColumn).data(ProfilesListModel::styleRole),
              optionIndex(ProfilesListModel::styleOptions(), WritingStyle::neutral));
    EXPECT_EQ(model.index(2, ProfilesListModel::polishColumn).data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(model.index(2, ProfilesListModel::nameColumn).data(ProfilesListModel::idRole), akten.id());
    EXPECT_EQ(model.roleNames().value(ProfilesListModel::polishRole), QByteArray("polish"));

    struct Case {
        const char *what;
        std::function<bool()> change;
        QList<AppProfile> stored;
        bool resets;
    };
    AppProfile aktenChanged = akten;
    aktenChanged.style = WritingStyle::aktenstil;
    AppProfile polished = aktenChanged;
    polished.polishEnabled = true;
    const Case cases[] = {
        {"the style picked in a row",
         [&] { return model.setData(model.index(1, ProfilesListModel::styleColumn), aktenstil, ProfilesListModel::styleRole); },
         {mail, aktenChanged, twin}, false},
        {"the box ticked in the twin's row: the first of its id",
         [&] { return model.setData(model.index(2, ProfilesListModel::polishColumn), Qt::Checked, Qt::CheckStateRole); },
         {mail, polished, twin}, false},
        {"a change made elsewhere to a value",
         [&] {
             settings.appProfiles = QList<AppProfile>{mail, polished, twin};
             return true;
         },
         {mail, polished, twin}, false},
        {"a profile removed", [&] {
             settings.appProfiles = QList<AppProfile>{mail};
             return true;
         },
         {mail}, true},
    };
    for (const Case &c : cases) {
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        EXPECT_TRUE(c.change()) << c.what;
        EXPECT_EQ(settings.appProfiles(), c.stored) << c.what;
        EXPECT_EQ(resets.count(), c.resets ? 1 : 0) << c.what;
        EXPECT_EQ(changes.isEmpty(), c.resets) << c.what;
        EXPECT_EQ(model.rowCount(), c.stored.size()) << c.what;
    }
    EXPECT_FALSE(model.setData(model.index(0, ProfilesListModel::styleColumn), -1, ProfilesListModel::styleRole))
        << "no style of that index";
    EXPECT_EQ(settings.appProfiles(), QList<AppProfile>{mail});
}

// Every keystroke in the editor stores the blocks: the rows, and the selection on them, must stay.
TEST(TextBlocksListModel, ContentChangesKeepTheRowsAndNameChangesResetThem)
{
    MemorySettingsDomain domain;
    AppSettings settings(domain);
    TextBlocksListModel model(settings);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), TextBlock::builtIn().size());
    EXPECT_EQ(model.index(0).data().toString(), TextBlock::builtIn()[0].name);
    EXPECT_EQ(model.rowOf(TextBlock::builtIn()[2].id()), 2);
    EXPECT_EQ(model.rowOf(QStringLiteral("fehlt")), -1);

    QList<TextBlock> typed = TextBlock::builtIn();
    typed[1].content += QStringLiteral(" x");
    QList<TextBlock> renamed = typed;
    renamed[1].name = renamed[1].name.toUpper();
    const struct {
        const char *what;
        QList<TextBlock> stored;
        bool resets;
    } cases[] = {
        {"a keystroke in a block", typed, false},
        {"a block renamed in its letter case", renamed, true},
        {"a block added", renamed + QList<TextBlock>{{QStringLiteral("Neu"), QString()}}, true},
    };
    for (const auto &c : cases) {
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        settings.textBlocks = c.stored;
        EXPECT_EQ(resets.count(), c.resets ? 1 : 0) << c.what;
        EXPECT_EQ(changes.isEmpty(), c.resets) << c.what;
        ASSERT_EQ(model.rowCount(), c.stored.size()) << c.what;
        EXPECT_EQ(model.index(1).data(TextBlocksListModel::contentRole).toString(), c.stored[1].content) << c.what;
        EXPECT_EQ(model.index(1).data().toString(), c.stored[1].name) << c.what;
    }
}
