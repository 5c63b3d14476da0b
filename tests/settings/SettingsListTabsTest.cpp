#include "SettingsWidgets.h"

#include "base/Brand.h"
#include "settings/ProfilesListModel.h"
#include "settings/ProfilesSettingsTab.h"
#include "settings/TextBlocksSettingsTab.h"
#include "settings/VocabularySettingsTab.h"
#include "settings/VocabularyTabModel.h"
#include "settings/WrappingCheckBox.h"
#include "speech/VocabularyProvider.h"

#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

RunningApplication application(qint32 pid, const QString &id, const QString &name)
{
    return RunningApplication{pid, name, id};
}

// The first column of every row, as the view shows it.
QStringList listed(const QAbstractItemView *view)
{
    QStringList names;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

QModelIndex polishCell(const QTableView *table, int row)
{
    return table->model()->index(row, ProfilesListModel::polishColumn);
}

bool polishShown(const QTableView *table, int row)
{
    return polishCell(table, row).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The "Feinschliff" box of a row, switched as a keyboard user does: the cell made current, then Space.
void togglePolish(QTableView *table, int row)
{
    table->setCurrentIndex(polishCell(table, row));
    QTest::keyClick(table, Qt::Key_Space);
}

bool nothingSelected(const QAbstractItemView *view)
{
    return view->selectionModel()->selectedIndexes().isEmpty();
}

QString current(const QAbstractItemView *view)
{
    return view->currentIndex().data().toString();
}

void makeCurrent(QAbstractItemView *view, int row)
{
    view->setCurrentIndex(view->model()->index(row, 0));
}

void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->clear();
    // QTest types ASCII only.
    field->insert(text);
}

} // namespace

TEST(ProfilesTab, AddsTheApplicationWorkedInAndNeverThisProgramThoughItIsInFront)
{
    ShownSettings shown(SettingsSection::profiles);
    AppSettings &settings = shown.fixture.settings;
    settings.appProfiles = QList<AppProfile>();
    settings.writingStyle = WritingStyle::locker;
    auto *table = shown.find<QTableView>(QStringLiteral("profilesTable"));
    auto *add = shown.find<QPushButton>(QStringLiteral("addFrontmost"));
    ASSERT_TRUE(table && add);
    EXPECT_EQ(table->model()->rowCount(), 0);

    // The button is pressed in our own window, so this process is in front: it is never added,
    // whatever id the desktop gives it, and without an application worked in before nothing is.
    const qint32 self = qint32(QCoreApplication::applicationPid());
    for (const QString &id : {Brand::bundleIdentifier, QStringLiteral("quillmar")}) {
        shown.fixture.workspace.frontmost = application(self, id, QStringLiteral("Quillmar"));
        add->click();
        EXPECT_TRUE(settings.appProfiles().isEmpty()) << id.toStdString();
    }

    // The application the user worked in before our window came forward.
    shown.fixture.workspace.lastOther = application(self + 1, QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer"));
    add->click();
    ASSERT_EQ(settings.appProfiles().size(), 1);
    EXPECT_EQ(settings.appProfiles().first(),
              (AppProfile{QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer"), WritingStyle::locker, true}));
    EXPECT_EQ(listed(table), QStringList({QStringLiteral("LibreOffice Writer")}));
    auto *style = shown.find<QComboBox>(QStringLiteral("profileStyle_0"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->currentText(), displayName(WritingStyle::locker));
    EXPECT_TRUE(polishShown(table, 0));

    // Again: already there, nothing changes. A later change of the general style leaves it.
    settings.writingStyle = WritingStyle::brief;
    add->click();
    EXPECT_EQ(settings.appProfiles().size(), 1);
    EXPECT_EQ(settings.appProfiles().first().style, WritingStyle::locker);
}

// Adding a program that is listed already changes nothing but selects its row and scrolls to it,
// so that the button visibly did something.
TEST(ProfilesTab, AddingAListedProgramSelectsAndShowsItsRow)
{
    ShownSettings shown(SettingsSection::profiles);
    AppSettings &settings = shown.fixture.settings;
    QList<AppProfile> profiles;
    for (int n = 0; n < 40; ++n)
        profiles.append(AppProfile{QStringLiteral("program-%1").arg(n), QStringLiteral("Programm %1").arg(n),
                                   WritingStyle::neutral, true});
    settings.appProfiles = profiles;
    auto *table = shown.find<QTableView>(QStringLiteral("profilesTable"));
    auto *add = shown.find<QPushButton>(QStringLiteral("addFrontmost"));
    auto *remove = shown.find<QPushButton>(QStringLiteral("removeProfile"));
    ASSERT_TRUE(table && add && remove);
    EXPECT_FALSE(remove->isEnabled());

    shown.fixture.workspace.lastOther =
        application(qint32(QCoreApplication::applicationPid()) + 1, QStringLiteral("program-37"), QStringLiteral("Programm 37"));
    add->click();
    EXPECT_EQ(settings.appProfiles(), profiles) << "nothing added twice";
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 37);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(selected.first()))) << "scrolled into view";
}

TEST(ProfilesTab, CellsWriteTheirRowAtOnceAndTheNameComesFromTheDesktopEntry)
{
    const QString folder = TestSupport::homeFolder() + QStringLiteral("/.local/share/applications");
    QDir().mkpath(folder);
    QFile entry(folder + QStringLiteral("/org.example.Akten.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Case Files\nName[de]=Aktenverwaltung\n");
    entry.close();

    ShownSettings shown(SettingsSection::general);
    AppSettings &settings = shown.fixture.settings;
    const AppProfile akten{QStringLiteral("org.example.Akten"), QStringLiteral("akten"), WritingStyle::neutral, false};
    const AppProfile twin{QStringLiteral("org.example.Akten"), QStringLiteral("zweiter"), WritingStyle::brief, false};
    const AppProfile mail{QStringLiteral("thunderbird"), QStringLiteral("Thunderbird"), WritingStyle::brief, true};
    settings.appProfiles = {mail, akten, twin};
    shown.view->select(SettingsSection::profiles);
    auto *table = shown.find<QTableView>(QStringLiteral("profilesTable"));
    ASSERT_NE(table, nullptr);
    const QString akte = QLocale().name().startsWith(QStringLiteral("de")) ? QStringLiteral("Aktenverwaltung")
                                                                           : QStringLiteral("Case Files");
    EXPECT_EQ(listed(table), QStringList({QStringLiteral("Thunderbird"), akte, akte}));

    auto *style = shown.find<QComboBox>(QStringLiteral("profileStyle_1"));
    ASSERT_NE(style, nullptr);
    style->setCurrentIndex(0);
    AppProfile changed = akten;
    changed.style = WritingStyle::aktenstil;
    EXPECT_EQ(settings.appProfiles(), QList<AppProfile>({mail, changed, twin}));
    EXPECT_EQ(AppProfile::decodeList(shown.fixture.domain.value(QStringLiteral("appProfiles")).toByteArray()),
              settings.appProfiles())
        << "stored at once";
    togglePolish(table, 1);
    changed.polishEnabled = true;
    EXPECT_EQ(settings.appProfiles(), QList<AppProfile>({mail, changed, twin}));
    // The twin's row shows the first profile of its id.
    EXPECT_EQ(shown.find<QComboBox>(QStringLiteral("profileStyle_2"))->currentIndex(), 0);

    // A change made elsewhere shows in the cells.
    QList<AppProfile> elsewhere = settings.appProfiles();
    elsewhere[0].polishEnabled = false;
    settings.appProfiles = elsewhere;
    EXPECT_FALSE(polishShown(table, 0));
}

TEST(ProfilesTab, RemovingNeedsASelectionAndRestoringKeepsTheSelectedIdWithoutARow)
{
    ShownSettings shown(SettingsSection::profiles);
    AppSettings &settings = shown.fixture.settings;
    const AppProfile own{QStringLiteral("org.example.Eigene"), QStringLiteral("Eigene"), WritingStyle::brief, true};
    QList<AppProfile> withOwn = AppProfile::builtIn();
    withOwn.append(own);
    settings.appProfiles = withOwn;
    auto *table = shown.find<QTableView>(QStringLiteral("profilesTable"));
    auto *remove = shown.find<QPushButton>(QStringLiteral("removeProfile"));
    auto *restore = shown.find<QPushButton>(QStringLiteral("restoreProfiles"));
    auto *tab = qobject_cast<ProfilesSettingsTab *>(shown.view->currentTab());
    ASSERT_TRUE(table && remove && restore && tab);
    EXPECT_FALSE(remove->isEnabled());

    table->selectRow(0);
    EXPECT_EQ(tab->selection(), AppProfile::builtIn().first().bundleIdentifier);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(settings.appProfiles(), withOwn.mid(1));
    EXPECT_EQ(tab->selection(), std::nullopt);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(nothingSelected(table));

    table->selectRow(table->model()->rowCount() - 1);
    EXPECT_EQ(tab->selection(), own.bundleIdentifier);
    restore->click();
    EXPECT_EQ(settings.appProfiles(), AppProfile::builtIn());
    EXPECT_EQ(table->model()->rowCount(), AppProfile::builtIn().size());
    EXPECT_EQ(tab->selection(), own.bundleIdentifier) << "kept, with no row to show it";
    EXPECT_TRUE(nothingSelected(table));
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(settings.appProfiles(), AppProfile::builtIn());
    EXPECT_EQ(tab->selection(), std::nullopt);
}

// In the window as it opens, the tab fits: the list takes the height that is left and the last
// note stands above the footer, not under it.
// A check box too long for a narrow page goes on in a second line, taking the height for it, and
// a click on its text toggles it as on any check box.
TEST(WrappingCheckBox, ItsTextWrapsAndAClickOnTheTextToggles)
{
    WrappingCheckBox box(QStringLiteral("Fachwortschatz aus BGB und FamFG an die Erkennung übergeben"));
    const int oneLine = box.sizeHint().width();
    EXPECT_EQ(box.heightForWidth(oneLine), box.sizeHint().height());
    EXPECT_LT(box.minimumSizeHint().width(), oneLine / 3);
    const int narrow = oneLine / 2;
    EXPECT_GE(box.heightForWidth(narrow), 2 * box.fontMetrics().height());
    box.resize(narrow, box.heightForWidth(narrow));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(narrow - 4, box.height() - 4));
    EXPECT_TRUE(box.isChecked());
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.isChecked());
}

TEST(VocabularyTabLayout, TheLastNoteIsVisibleWithoutScrolling)
{
    ShownSettings shown(SettingsSection::vocabulary);
    for (const char *term : {"Amtsgericht Köln", "Betreuungsbehörde Bonn", "Dr. Maier"})
        shown.fixture.settings.addUserTerm(QString::fromUtf8(term));
    auto *detail = shown.find<QScrollArea>(QStringLiteral("settingsDetail"));
    auto *note = shown.find<QLabel>(QStringLiteral("importNote"));
    ASSERT_TRUE(detail && note);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return note->isVisible() && note->height() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(detail->verticalScrollBar()->isVisible());
    const QPoint bottom = note->mapTo(detail->viewport(), QPoint(0, note->height()));
    EXPECT_LE(bottom.y(), detail->viewport()->height());
}

// The block editor's frame: a 1-pixel line along its edges, with the corners rounded off.
TEST(TextBlocksTabLook, EditorHasAThinLineWithRoundedCorners)
{
    ShownSettings shown(SettingsSection::blocks);
    auto *list = shown.find<QListView>(QStringLiteral("blockList"));
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(list->model()->index(0, 0));
    auto *editor = shown.find<QPlainTextEdit>(QStringLiteral("blockContent"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editor->isVisible(); }));
    const QImage drawn = editor->grab().toImage();
    const int middle = drawn.width() / 2;
    const QRgb inside = drawn.pixel(middle, drawn.height() / 2);
    // The top edge's middle carries the line; the corner pixel, cut off by the rounding, does not.
    EXPECT_NE(drawn.pixel(middle, 0), inside);
    EXPECT_NE(drawn.pixel(0, 0), drawn.pixel(middle, 0));
    EXPECT_EQ(drawn.pixel(middle, 2), inside) << "the line is one pixel, not a sunken frame";
}

TEST(TextBlocksTab, AddsSelectsEditsAndRemovesBlocks)
{
    ShownSettings shown(SettingsSection::blocks);
    AppSettings &settings = shown.fixture.settings;
    auto *list = shown.find<QListView>(QStringLiteral("blockList"));
    auto *name = shown.find<QLineEdit>(QStringLiteral("newBlockName"));
    auto *add = shown.find<QPushButton>(QStringLiteral("addBlock"));
    auto *remove = shown.find<QPushButton>(QStringLiteral("removeBlock"));
    auto *detail = shown.view->currentTab()->findChild<QStackedWidget *>();
    auto *editor = shown.find<QPlainTextEdit>(QStringLiteral("blockContent"));
    auto *empty = shown.find<QLabel>(QStringLiteral("noBlockSelected"));
    ASSERT_TRUE(list && name && add && remove && detail && editor && empty);
    EXPECT_EQ(remove->text(), QStringLiteral("\u2212"));
    EXPECT_EQ(listed(list), QStringList({QStringLiteral("Anhörung"), QStringLiteral("Aktenvermerk"), QStringLiteral("Grußformel")}));
    EXPECT_EQ(detail->currentWidget(), empty->parentWidget());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    type(name, QStringLiteral(" \t "));
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(settings.textBlocks(), TextBlock::builtIn());

    type(name, QStringLiteral("aNHÖRUNG"));
    EXPECT_TRUE(add->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(settings.textBlocks(), TextBlock::builtIn());
    EXPECT_EQ(name->text(), QStringLiteral("aNHÖRUNG")) << "a taken name stays in the field";

    type(name, QStringLiteral("  Bericht ans Gericht  "));
    add->click();
    EXPECT_EQ(settings.textBlocks().last(), (TextBlock{QStringLiteral("Bericht ans Gericht"), QString()}));
    EXPECT_EQ(listed(list).last(), QStringLiteral("Bericht ans Gericht"));
    EXPECT_EQ(current(list), QStringLiteral("Bericht ans Gericht"));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(detail->currentWidget(), editor->parentWidget());
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("blockName"))->text(), QStringLiteral("Bericht ans Gericht"));

    // Every keystroke is stored.
    editor->setFocus();
    editor->insertPlainText(QStringLiteral("Am "));
    editor->insertPlainText(QStringLiteral("{Datum}"));
    EXPECT_EQ(settings.textBlocks().last().content, QStringLiteral("Am {Datum}"));
    EXPECT_EQ(TextBlock::decodeList(shown.fixture.domain.value(QStringLiteral("textBlocks")).toByteArray()),
              settings.textBlocks());

    // Another block shows its own content.
    makeCurrent(list, 2);
    EXPECT_EQ(editor->toPlainText(), TextBlock::builtIn()[2].content);
    makeCurrent(list, 3);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Am {Datum}"));

    remove->click();
    EXPECT_EQ(settings.textBlocks(), TextBlock::builtIn());
    EXPECT_EQ(detail->currentWidget(), empty->parentWidget());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("placeholderCaption"))->text(),
              QStringLiteral("Platzhalter: {Datum} · {Uhrzeit} · {Wochentag} · {Jahr} – werden beim Einfügen ersetzt."));
}

TEST(TextBlocksTab, RestoringKeepsABuiltInSelectionWithItsBuiltInContent)
{
    ShownSettings shown(SettingsSection::blocks);
    AppSettings &settings = shown.fixture.settings;
    QList<TextBlock> edited = TextBlock::builtIn();
    edited[2].content = QStringLiteral("Herzlich");
    edited.append({QStringLiteral("Eigener"), QStringLiteral("eigen")});
    settings.textBlocks = edited;
    auto *list = shown.find<QListView>(QStringLiteral("blockList"));
    auto *editor = shown.find<QPlainTextEdit>(QStringLiteral("blockContent"));
    auto *restore = shown.find<QPushButton>(QStringLiteral("restoreBlocks"));
    auto *detail = shown.view->currentTab()->findChild<QStackedWidget *>();
    ASSERT_TRUE(list && editor && restore && detail);

    makeCurrent(list, 2);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Herzlich"));
    restore->click();
    EXPECT_EQ(settings.textBlocks(), TextBlock::builtIn());
    EXPECT_EQ(current(list), QStringLiteral("Grußformel"));
    EXPECT_EQ(editor->toPlainText(), TextBlock::builtIn()[2].content);
    EXPECT_EQ(detail->currentWidget(), editor->parentWidget());

    settings.textBlocks = edited;
    makeCurrent(list, 3);
    editor->setFocus();
    restore->click();
    EXPECT_EQ(detail->currentIndex(), 1) << "the user's block is gone";
    // The editor still has focus over a block that no longer exists: typing changes nothing.
    QTest::keyClicks(editor, QStringLiteral("x"));
    EXPECT_EQ(settings.textBlocks(), TextBlock::builtIn());
}

TEST(VocabularyTab, SwitchStepperAndTheDictionary)
{
    ShownSettings shown(SettingsSection::vocabulary);
    AppSettings &settings = shown.fixture.settings;
    auto *legal = shown.find<QCheckBox>(QStringLiteral("legalVocabularyEnabled"));
    auto *limit = shown.find<QSpinBox>(QStringLiteral("contextualLimit"));
    auto *term = shown.find<QLineEdit>(QStringLiteral("newTerm"));
    auto *add = shown.find<QPushButton>(QStringLiteral("addTerm"));
    auto *list = shown.find<QListWidget>(QStringLiteral("dictionaryList"));
    auto *remove = shown.find<QPushButton>(QStringLiteral("removeTerms"));
    auto *count = shown.find<QLabel>(QStringLiteral("dictionaryCount"));
    ASSERT_TRUE(legal && limit && term && add && list && remove && count);

    EXPECT_TRUE(legal->isChecked());
    legal->click();
    EXPECT_FALSE(settings.legalVocabularyEnabled());

    EXPECT_EQ(limit->value(), 250);
    limit->stepUp();
    EXPECT_EQ(settings.contextualLimit(), 300);
    settings.contextualLimit = 1000;
    limit->stepUp();
    EXPECT_EQ(settings.contextualLimit(), 1000);
    settings.contextualLimit = 50;
    limit->stepDown();
    EXPECT_EQ(limit->value(), 50);
    EXPECT_EQ(settings.contextualLimit(), 50);
    EXPECT_TRUE(limit->findChild<QLineEdit *>()->isReadOnly()) << "moved in whole steps only";

    EXPECT_EQ(count->text(), QStringLiteral("0 eigene Begriffe"));
    type(term, QStringLiteral(" \t"));
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClick(term, Qt::Key_Return);
    EXPECT_TRUE(term->text().isEmpty());
    EXPECT_TRUE(settings.userDictionary().isEmpty());

    for (const QString &typed : {QStringLiteral("  Sozialamt Bonn "), QStringLiteral("Amtsgericht Köln"),
                                 QStringLiteral("SOZIALAMT BONN"), QStringLiteral("Heim Sonnenhof")}) {
        type(term, typed);
        QTest::keyClick(term, Qt::Key_Return);
        EXPECT_TRUE(term->text().isEmpty());
    }
    const QStringList all{QStringLiteral("Amtsgericht Köln"), QStringLiteral("Heim Sonnenhof"), QStringLiteral("Sozialamt Bonn")};
    EXPECT_EQ(settings.userDictionary(), all);
    EXPECT_EQ(listed(list), all);
    EXPECT_EQ(count->text(), QStringLiteral("3 eigene Begriffe"));

    EXPECT_FALSE(remove->isEnabled());
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(settings.userDictionary(), QStringList({QStringLiteral("Heim Sonnenhof")}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(count->text(), QStringLiteral("1 eigene Begriffe"));
}

namespace {

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Starts an import and waits for its end; the number of new terms, none for an unreadable file.
std::optional<int> importAndWait(VocabularySettingsTab &tab, const QString &path)
{
    std::optional<std::optional<int>> result;
    const QMetaObject::Connection done =
        QObject::connect(&tab, &VocabularySettingsTab::importFinished, [&](std::optional<int> added) { result = added; });
    tab.importFile(path);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    QObject::disconnect(done);
    return result.value_or(std::nullopt);
}

} // namespace

TEST(VocabularyTab, AnImportedListShowsAtOnceAndAnUnreadableFileIsRefused)
{
    ShownSettings shown(SettingsSection::vocabulary);
    LogReader::clear();
    auto *tab = qobject_cast<VocabularySettingsTab *>(shown.view->currentTab());
    auto *list = shown.find<QListWidget>(QStringLiteral("dictionaryList"));
    ASSERT_TRUE(tab && list);
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("Klienten.txt"),
                                   "\xEF\xBB\xBF\"Frau M\xC3\xBCller\"; Herr Schmidt\r\nPflegeheim Abendrot\r\n");

    EXPECT_EQ(importAndWait(*tab, path), 3);
    EXPECT_EQ(listed(list), QStringList({QStringLiteral("Frau Müller"), QStringLiteral("Herr Schmidt"),
                                         QStringLiteral("Pflegeheim Abendrot")}));
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("dictionaryCount"))->text(), QStringLiteral("3 eigene Begriffe"));
    EXPECT_EQ(LogReader::messages(QStringLiteral("vocab")), QStringList({QStringLiteral("3 Begriffe aus Klienten.txt übernommen.")}));

    EXPECT_EQ(importAndWait(*tab, folder.filePath(QStringLiteral("weg.csv"))), std::nullopt);
    EXPECT_EQ(LogReader::messages(QStringLiteral("vocab")).size(), 1);
    // A list too large is refused with its reason under the list, which the next import clears.
    auto *refused = shown.find<QLabel>(QStringLiteral("dictionaryFullNote"));
    ASSERT_NE(refused, nullptr);
    const QString large = writeFile(folder, QStringLiteral("Gross.csv"), QByteArray(VocabularyTabModel::largestListBytes + 1, 'x'));
    EXPECT_EQ(importAndWait(*tab, large), std::nullopt);
    EXPECT_FALSE(refused->isHidden());
    EXPECT_TRUE(refused->text().startsWith(QStringLiteral("Die Datei „Gross.csv“ ist zu groß für eine Namensliste")));
    EXPECT_EQ(importAndWait(*tab, path), 0);
    EXPECT_TRUE(refused->isHidden());

    // The note gives the built-in vocabulary's counts and what becomes of the list here.
    auto *note = shown.find<QLabel>(QStringLiteral("vocabularyCounts"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith(QString::number(VocabularyProvider::shared().totalTerms())
                                        + QStringLiteral(" Begriffe wurden aus den Gesetzestexten extrahiert, davon ")));
    // It says what the chosen engine makes of the terms, and follows the choice.
    shown.fixture.settings.engine = TranscriptionEngine::speechAnalyzer;
    EXPECT_TRUE(note->text().contains(QStringLiteral("Whisper bekommt die Begriffe als Vorgabe")));
    shown.fixture.settings.engine = TranscriptionEngine::pocketSphinx;
    EXPECT_TRUE(note->text().contains(QStringLiteral("Der Wortschatz von PocketSphinx ist fest")));
}

// Thousands of names: the window goes on answering while they are read, shows that it is busy,
// and the dictionary changes once.
TEST(VocabularyTab, ALongListIsImportedWhileTheWindowAnswers)
{
    constexpr int kNames = 2400;
    ShownSettings shown(SettingsSection::vocabulary);
    LogReader::clear();
    auto *tab = qobject_cast<VocabularySettingsTab *>(shown.view->currentTab());
    auto *import = shown.find<QPushButton>(QStringLiteral("importList"));
    ASSERT_TRUE(tab && import);
    QByteArray names;
    for (int i = 0; i < kNames; ++i)
        names += "Frau Name" + QByteArray::number(i) + ";Herr Name" + QByteArray::number(i) + "\n";
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("Namen.csv"), names);
    int changes = 0;
    auto sub = shown.fixture.settings.userDictionary.subscribeToChanges([&](const QStringList &) { ++changes; });

    std::optional<int> added;
    QObject::connect(tab, &VocabularySettingsTab::importFinished, tab, [&](std::optional<int> n) { added = n; });
    tab->importFile(path);
    EXPECT_TRUE(tab->isImporting());
    EXPECT_FALSE(import->isEnabled());
    EXPECT_EQ(tab->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(shown.fixture.settings.userDictionary().isEmpty()) << "nothing added before the list is read";
    bool answered = false;
    QTimer::singleShot(0, tab, [&] { answered = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return added.has_value(); }));
    EXPECT_TRUE(answered);

    EXPECT_EQ(added, 2 * kNames);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown.fixture.settings.userDictionary().size(), 2 * kNames);
    EXPECT_EQ(LogReader::messages(QStringLiteral("vocab")), QStringList({QStringLiteral("4800 Begriffe aus Namen.csv übernommen.")}));
    EXPECT_EQ(shown.find<QLabel>(QStringLiteral("dictionaryCount"))->text(), QStringLiteral("4800 eigene Begriffe"));
    EXPECT_FALSE(tab->isImporting());
    EXPECT_TRUE(import->isEnabled());
    EXPECT_NE(tab->cursor().shape(), Qt::BusyCursor);
}

// A dictionary holds at most AppSettings::maximumUserTerms: an import beyond takes what fits and
// says why the rest was left; a typed term at the limit is refused with the same reason.
TEST(VocabularyTab, AFullDictionaryTakesNoMoreAndSaysWhy)
{
    ShownSettings shown(SettingsSection::vocabulary);
    LogReader::clear();
    auto *tab = qobject_cast<VocabularySettingsTab *>(shown.view->currentTab());
    auto *note = shown.find<QLabel>(QStringLiteral("dictionaryFullNote"));
    ASSERT_TRUE(tab && note);
    EXPECT_FALSE(note->isVisibleTo(tab));
    constexpr qsizetype kAlready = 10;
    QStringList present;
    for (qsizetype i = 0; i < kAlready; ++i)
        present << QStringLiteral("Vorhanden %1").arg(i);
    shown.fixture.settings.userDictionary = present;
    QByteArray names;
    for (qsizetype i = 0; i < AppSettings::maximumUserTerms; ++i)
        names += "Klient " + QByteArray::number(i) + "\n";
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("Viele.csv"), names);

    const int fits = int(AppSettings::maximumUserTerms - kAlready);
    EXPECT_EQ(importAndWait(*tab, path), fits);
    EXPECT_EQ(shown.fixture.settings.userDictionary().size(), AppSettings::maximumUserTerms);
    EXPECT_TRUE(note->isVisibleTo(tab));
    EXPECT_EQ(note->text(), VocabularyTabModel::importCut(fits));
    EXPECT_TRUE(note->text().contains(QStringLiteral("höchstens 5000 Begriffe")));
    EXPECT_EQ(LogReader::messages(QStringLiteral("vocab")).last(),
              QStringLiteral("Wörterbuch voll (höchstens 5000 Begriffe): 10 weitere nicht übernommen."));

    auto *field = shown.find<QLineEdit>(QStringLiteral("newTerm"));
    field->setText(QStringLiteral("Amtsgericht Pankow"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(shown.fixture.settings.userDictionary().size(), AppSettings::maximumUserTerms);
    EXPECT_EQ(note->text(), VocabularyTabModel::dictionaryFull());
    EXPECT_TRUE(field->text().isEmpty());
}
