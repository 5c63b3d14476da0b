#include "support/TestSupport.h"

#include "app/DictationHistory.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePasteboard.h"
#include "platform/fakes/FakeRecordingPlayer.h"
#include "windows/HistoryListModel.h"
#include "windows/HistoryModel.h"
#include "windows/HistoryView.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class HistoryTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    FakeClock clock{QDateTime(QDate(2026, 12, 18), QTime(14, 5), QTimeZone::systemTimeZone())};
    DictationHistory history{folder.path(), clock};
    FakePasteboard pasteboard;
    FakeRecordingPlayer player;
    HistoryModel model{history, pasteboard, player, clock};

    void record(const QString &text, const QString &app, const std::optional<QString> &audio = std::nullopt)
    {
        history.record(text, app, QStringLiteral("PocketSphinx"), audio);
        clock.advance(1min);
    }
};

TEST_F(HistoryTest, TextsOfTheEmptyAndTheFilteredStore)
{
    EXPECT_EQ(model.emptyStateText(), QStringLiteral("Noch keine Diktate"));
    EXPECT_EQ(model.footerText(), QStringLiteral("0 Diktate · 0 Wörter"));
    EXPECT_FALSE(model.deleteAllEnabled());

    record(QStringLiteral("Die Betreute wünscht einen Termin"), QStringLiteral("Thunderbird"));
    record(QStringLiteral("Antrag auf Genehmigung"), QStringLiteral("LibreOffice Writer"));
    struct Case {
        QString query;
        int rows;
    };
    const Case cases[] = {
        {QString(), 2},
        {QStringLiteral("   "), 2},                // blanks only: everything
        {QStringLiteral("thunderBIRD"), 1},        // the application's name, any case
        {QStringLiteral("genehmigung"), 1},
        {QStringLiteral("Vormundschaft"), 0},
    };
    for (const Case &c : cases) {
        model.query = c.query;
        EXPECT_EQ(model.rows().size(), c.rows) << c.query.toStdString();
    }
    EXPECT_EQ(model.emptyStateText(), QStringLiteral("Kein Treffer"));
    // The footer counts the whole store, not the filtered rows.
    EXPECT_EQ(model.footerText(), QStringLiteral("2 Diktate · 8 Wörter"));
    EXPECT_EQ(model.deleteAllMessage(), QStringLiteral("Alle 2 Einträge und zugehörigen Aufnahmen werden entfernt. "
                                                       "Das lässt sich nicht rückgängig machen."));
}

TEST_F(HistoryTest, DatesAndDetailLine)
{
    const QDateTime date(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::systemTimeZone());
    EXPECT_EQ(HistoryModel::shortDate(date), QStringLiteral("5. März, 09:07"));
    EXPECT_EQ(HistoryModel::longDate(date), QStringLiteral("Donnerstag, 5. März 2026 um 09:07"));
    DictationEntry entry;
    entry.appName = QStringLiteral("Kate");
    entry.engine = QStringLiteral("Regelbasiert");
    entry.wordCount = 1234;
    EXPECT_EQ(HistoryModel::detailLine(entry), QStringLiteral("Kate · Regelbasiert · 1234 Wörter"));
}

TEST_F(HistoryTest, CopyFeedbackEndsOnePointFiveSecondsAfterTheEarliestPendingCopy)
{
    model.copy(QStringLiteral("eins"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("eins"));
    EXPECT_EQ(model.copyLabel(), QStringLiteral("Kopiert"));
    clock.advance(1000ms);
    model.copy(QStringLiteral("zwei"));
    clock.advance(500ms);
    EXPECT_EQ(model.copyLabel(), QStringLiteral("Erneut kopieren"));
    EXPECT_EQ(model.copySymbol(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("zwei"));
    // The second copy's wait ends too, rather than being left with the test.
    clock.advance(1000ms);
    EXPECT_EQ(model.copyLabel(), QStringLiteral("Erneut kopieren"));
}

TEST_F(HistoryTest, ViewSearchesSelectsCopiesAndDeletes)
{
    record(QStringLiteral("Erster Vermerk"), QStringLiteral("Kate"));
    record(QStringLiteral("Zweiter Vermerk\nmit Absatz"), QStringLiteral("Thunderbird"));
    record(QStringLiteral("Dritter Brief"), QStringLiteral("Kate"));
    HistoryView view(model);
    view.resize(780, 520);
    view.show();

    auto *search = view.findChild<QLineEdit *>(QStringLiteral("historySearch"));
    auto *list = view.findChild<QListView *>(QStringLiteral("historyList"));
    auto *footer = view.findChild<QLabel *>(QStringLiteral("historyFooter"));
    ASSERT_TRUE(search && list && footer);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(footer->text(), QStringLiteral("3 Diktate · 8 Wörter"));

    QTest::keyClicks(search, QStringLiteral("vermerk"));
    EXPECT_EQ(list->model()->rowCount(), 2);
    QTest::keyClicks(search, QStringLiteral("xyz"));
    auto *empty = view.findChild<QLabel *>(QStringLiteral("historyEmpty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Kein Treffer"));
    QTest::mouseClick(view.findChild<QAbstractButton *>(QStringLiteral("historyClear")), Qt::LeftButton);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(list->model()->rowCount(), 3);

    list->setCurrentIndex(list->model()->index(1, 0)); // newest first: the second recorded
    ASSERT_TRUE(model.selection().has_value());
    auto *text = view.findChild<QPlainTextEdit *>(QStringLiteral("historyText"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Zweiter Vermerk\nmit Absatz"));
    EXPECT_FALSE(view.findChild<QPushButton *>(QStringLiteral("historyPlay"))->isVisible());
    auto *copy = view.findChild<QPushButton *>(QStringLiteral("historyCopy"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Zweiter Vermerk\nmit Absatz"));
    EXPECT_EQ(copy->text(), QStringLiteral("Kopiert"));
    clock.advance(HistoryModel::copiedFeedback);
    EXPECT_EQ(copy->text(), QStringLiteral("Erneut kopieren"));

    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("historyDelete")), Qt::LeftButton);
    EXPECT_FALSE(model.selection().has_value());
    EXPECT_EQ(history.entries().size(), 2);
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("historyPlaceholder"))->isVisible());

    // Delete all asks first; cancelling keeps everything.
    auto *deleteAll = view.findChild<QPushButton *>(QStringLiteral("historyDeleteAll"));
    QTest::mouseClick(deleteAll, Qt::LeftButton);
    auto *dialog = view.findChild<QMessageBox *>(QStringLiteral("historyDeleteAllDialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->text(), QStringLiteral("Den gesamten Diktatverlauf löschen?"));
    dialog->findChild<QAbstractButton *>(QStringLiteral("historyDeleteAllCancel"))->click();
    EXPECT_EQ(history.entries().size(), 2);
    QTest::mouseClick(deleteAll, Qt::LeftButton);
    dialog->findChild<QAbstractButton *>(QStringLiteral("historyDeleteAllConfirm"))->click();
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_EQ(empty->text(), QStringLiteral("Noch keine Diktate"));
    EXPECT_FALSE(deleteAll->isEnabled());
}

TEST_F(HistoryTest, PlayButtonFollowsTheKeptRecording)
{
    const QString source = folder.path() + QStringLiteral("/rec.caf");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("caff");
    file.close();
    record(QStringLiteral("Mit Aufnahme"), QStringLiteral("Kate"), source);
    HistoryView view(model);
    view.show();
    model.selection = history.entries().first();
    auto *play = view.findChild<QPushButton *>(QStringLiteral("historyPlay"));
    EXPECT_TRUE(play->isVisible());
    const std::optional<QString> kept = model.recording(history.entries().first());
    ASSERT_TRUE(kept.has_value());
    // The view plays through the player it is given; a second press starts again.
    play->click();
    play->click();
    EXPECT_EQ(player.calls(), (QStringList{QStringLiteral("play(%1)").arg(*kept), QStringLiteral("play(%1)").arg(*kept)}));
    QFile::remove(*kept);
    model.selection = history.entries().first();
    EXPECT_FALSE(play->isVisible());
    // A recording gone meanwhile stops what plays rather than starting nothing.
    model.playSelected();
    EXPECT_EQ(player.calls().last(), QStringLiteral("stop()"));
}

// The list follows the store row by row: a dictation recorded while the window is open adds its
// row, a deletion takes one out, a narrower or wider query takes out or adds rows, and only rows
// coming and going at one place replace them all.
TEST_F(HistoryTest, ListModelChangesOnlyTheRowsThatChange)
{
    record(QStringLiteral("eins"), QStringLiteral("Kate"));
    record(QStringLiteral("zwei"), QStringLiteral("Thunderbird"));
    HistoryListModel rows(model);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rows.rowCount(), 2);
    QStringList events;
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
        events << QStringLiteral("insert %1-%2").arg(first).arg(last);
    });
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int first, int last) {
        events << QStringLiteral("remove %1-%2").arg(first).arg(last);
    });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { events << QStringLiteral("reset"); });
    const auto texts = [&] {
        QStringList out;
        for (int row = 0; row < rows.rowCount(); ++row)
            out << rows.index(row).data(HistoryListModel::previewRole).toString();
        return out;
    };

    record(QStringLiteral("drei"), QStringLiteral("Kate"));
    EXPECT_EQ(events, QStringList{QStringLiteral("insert 0-0")});
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("drei"), QStringLiteral("zwei"), QStringLiteral("eins")}));

    events.clear();
    history.deleteEntry(history.entries().at(1));
    EXPECT_EQ(events, QStringList{QStringLiteral("remove 1-1")});

    events.clear();
    model.query = QStringLiteral("eins");
    model.query = QStringLiteral("drei");
    model.query = QStringLiteral("kate");
    EXPECT_EQ(events, (QStringList{QStringLiteral("remove 0-0"), QStringLiteral("reset"), QStringLiteral("insert 1-1")}));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("drei"), QStringLiteral("eins")}));

    events.clear();
    record(QStringLiteral("vier, nicht gesucht"), QStringLiteral("Mail"));
    EXPECT_TRUE(events.isEmpty()) << events.join(u',').toStdString();

    const DictationEntry newest = history.entries().at(1);
    const QModelIndex first = rows.index(0);
    EXPECT_EQ(first.data(HistoryListModel::dateRole).toString(), HistoryModel::shortDate(newest.date));
    EXPECT_EQ(first.data(HistoryListModel::appRole).toString(), QStringLiteral("Kate"));
    EXPECT_EQ(first.data(HistoryListModel::hasRecordingRole).toBool(), false);
    EXPECT_EQ(first.data(HistoryListModel::idRole).toUuid(), newest.id);
    const QHash<int, QByteArray> names = rows.roleNames();
    EXPECT_EQ(names.value(HistoryListModel::previewRole), "preview");
    EXPECT_EQ(names.value(HistoryListModel::hasRecordingRole), "hasRecording");
}

TEST_F(HistoryTest, ALongListScrollsOnlyUpAndDownAndKeepsItsSelectionWhileRecording)
{
    for (int n = 0; n < 40; ++n)
        record(QStringLiteral("Eine Notiz, deren Vorschau breiter ist als die Spalte der Liste, Nummer %1").arg(n),
               QStringLiteral("LibreOffice Writer"));
    HistoryView view(model);
    view.resize(780, 520);
    view.show();
    auto *list = view.findChild<QListView *>(QStringLiteral("historyList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return list->verticalScrollBar()->isVisible(); }));
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);

    list->setCurrentIndex(list->model()->index(2, 0));
    const std::optional<DictationEntry> chosen = model.selection();
    ASSERT_TRUE(chosen.has_value());
    record(QStringLiteral("Neu, während das Fenster offen ist"), QStringLiteral("Kate"));
    EXPECT_EQ(model.selection(), chosen);
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_EQ(list->model()->rowCount(), 41);
}

} // namespace
