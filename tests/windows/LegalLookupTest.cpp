#include "support/TestSupport.h"

#include "base/Brand.h"
#include "legal/LegalCorpus.h"
#include "legal/support/LegalFixtures.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePasteboard.h"
#include "windows/LegalHitListModel.h"
#include "windows/LegalLookupModel.h"
#include "windows/LegalLookupView.h"
#include "shell/style/Look.h"

#include <set>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LegalLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (LegalCorpus::shared().laws().isEmpty())
            GTEST_SKIP() << "the built-in corpus holds no laws (built without the law documents)";
    }

    FakeClock clock;
    FakePasteboard pasteboard;
    QStringList inserted;
    bool controllerPresent = true;
    LegalLookupModel model{LegalCorpus::shared(), pasteboard, clock,
                           {[this] { return controllerPresent; }, [this](const QString &text) { inserted << text; }}};

    void typeAndWait(const QString &text)
    {
        for (qsizetype i = 1; i <= text.size(); ++i) {
            model.setQuery(text.left(i));
            clock.advance(100ms);
        }
        clock.advance(LegalLookupModel::searchDelay);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.searching(); }));
    }
};


// The texts of the corpus summary under "Paragraph auswählen", top to bottom.
QStringList summaryLines(const QWidget &view)
{
    QStringList lines;
    if (const auto *list = view.findChild<QWidget *>(QStringLiteral("lawSummary")))
        for (const QLabel *line : list->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            lines << line->text();
    return lines;
}

TEST_F(LegalLookupTest, TypingSearchesOnceAfterThePauseAndSelectsTheBestHit)
{
    // The list the window shows follows every search by Qt's rules for item models.
    LegalHitListModel rows(model);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.emptyStateText(), QStringLiteral("BGB und FamFG durchsuchen"));
    model.setQuery(QStringLiteral("1814"));
    EXPECT_TRUE(model.searching());
    EXPECT_EQ(model.emptyStateText(), QStringLiteral("Suche…"));
    typeAndWait(QStringLiteral("1814 BGB"));
    ASSERT_FALSE(model.hits().isEmpty());
    ASSERT_TRUE(model.selection().has_value());
    EXPECT_EQ(model.selection()->law, QStringLiteral("BGB"));
    EXPECT_EQ(model.selection()->section.label, QStringLiteral("§ 1814"));
    EXPECT_TRUE(model.selection()->section.priority);

    // A new search that still finds the selected section keeps it.
    const LegalHit chosen = model.hits().constLast();
    model.select(chosen);
    int answers = 0;
    const Subscription counting = model.hits.subscribe([&answers](const QList<LegalHit> &) { ++answers; });
    answers = 0;
    model.searchNow();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(model.selection(), chosen);

    typeAndWait(QStringLiteral("zzzqqq"));
    EXPECT_TRUE(model.hits().isEmpty());
    EXPECT_FALSE(model.selection().has_value());
    EXPECT_EQ(model.emptyStateText(), QStringLiteral("Kein Treffer"));
}

TEST_F(LegalLookupTest, AnAnswerToAnOlderQueryChangesNothing)
{
    model.setQuery(QStringLiteral("1814"));
    clock.advance(LegalLookupModel::searchDelay);
    // The search for "1814" runs; its answer arrives only after this newer query.
    model.setQuery(QStringLiteral("Vormund"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.droppedAnswers() == 1; }));
    EXPECT_TRUE(model.hits().isEmpty());
    EXPECT_TRUE(model.searching());
    clock.advance(LegalLookupModel::searchDelay);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.searching(); }));
    EXPECT_FALSE(model.hits().isEmpty());
}

TEST_F(LegalLookupTest, TextsCopiesAndInsertion)
{
    LegalHit hit;
    hit.law = QStringLiteral("BGB");
    hit.section.label = QStringLiteral("§ 1814");
    hit.section.title = QStringLiteral("Voraussetzungen");
    hit.section.text = QStringLiteral("(1) Kann ein Volljähriger …");
    EXPECT_EQ(LegalLookupModel::fullText(hit), QStringLiteral("§ 1814 BGB – Voraussetzungen\n(1) Kann ein Volljähriger …"));
    LegalHit untitled = hit;
    untitled.section.title.clear();
    EXPECT_EQ(LegalLookupModel::fullText(untitled), QStringLiteral("§ 1814 BGB\n(1) Kann ein Volljähriger …"));
    EXPECT_EQ(LegalLookupModel::rowTitle(untitled), QStringLiteral("(ohne Überschrift)"));

    model.select(hit);
    model.copyCitation();
    EXPECT_EQ(pasteboard.string(), QStringLiteral("§ 1814 BGB"));
    EXPECT_EQ(model.copyLabel(), QStringLiteral("Kopiert"));
    clock.advance(1s);
    model.copyFullText();
    clock.advance(500ms);
    EXPECT_EQ(model.copyLabel(), QStringLiteral("Kopieren"));
    EXPECT_EQ(pasteboard.string(), LegalLookupModel::fullText(hit));

    model.insertAtCursor();
    EXPECT_EQ(inserted, QStringList{LegalLookupModel::fullText(hit)});
    controllerPresent = false;
    EXPECT_FALSE(model.canInsert());
    model.insertAtCursor();
    EXPECT_EQ(inserted.size(), 1);
}

TEST_F(LegalLookupTest, WindowSearchesShowsTheSectionAndCopies)
{
    LegalLookupView view(model);
    view.resize(820, 520);
    view.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.summary().isEmpty(); }));
    // One caption per law, each whole: none ends in a dash left without its version note.
    const QStringList summary = summaryLines(view);
    EXPECT_EQ(summary, model.summary());
    EXPECT_TRUE(summary.first().startsWith(QStringLiteral("BGB: ")));
    for (const QString &line : summary)
        EXPECT_FALSE(line.endsWith(QStringLiteral("–")) || line.endsWith(QStringLiteral("– "))) << line.toStdString();

    auto *search = view.findChild<QLineEdit *>(QStringLiteral("lawSearch"));
    QTest::keyClicks(search, QStringLiteral("1814 BGB"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("lawEmpty"))->text(), QStringLiteral("Suche…"));
    clock.advance(LegalLookupModel::searchDelay);
    auto *hits = view.findChild<QListView *>(QStringLiteral("lawHits"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hits->model()->rowCount() > 0; }));
    EXPECT_EQ(hits->currentIndex().row(), 0);
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("lawHeading"))->text(), QStringLiteral("§ 1814 BGB"));
    EXPECT_FALSE(view.findChild<QPlainTextEdit *>(QStringLiteral("lawText"))->toPlainText().isEmpty());

    auto *copy = view.findChild<QPushButton *>(QStringLiteral("lawCopy"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copy->text(), QStringLiteral("Kopiert"));
    EXPECT_TRUE(pasteboard.string()->startsWith(QStringLiteral("§ 1814 BGB")));
    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("lawInsert")), Qt::LeftButton);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_TRUE(inserted.first().startsWith(QStringLiteral("§ 1814 BGB")));
}

// At its least size (a window tiled beside another, a large font) every button stays whole inside
// the pane: the insert button goes to a line of its own.
TEST_F(LegalLookupTest, AtItsLeastSizeTheButtonsStayWhole)
{
    LegalLookupView view(model);
    view.resize(view.minimumSize().expandedTo(view.minimumSizeHint()));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    typeAndWait(QStringLiteral("1814 BGB"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.selection().has_value(); }));
    QCoreApplication::processEvents();
    for (const char *name : {"lawCopy", "lawCopyCitation", "lawInsert"}) {
        SCOPED_TRACE(name);
        auto *button = view.findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_TRUE(view.rect().contains(QRect(button->mapTo(&view, QPoint()), button->size())));
    }
    const auto *insert = view.findChild<QPushButton *>(QStringLiteral("lawInsert"));
    const auto *copy = view.findChild<QPushButton *>(QStringLiteral("lawCopy"));
    if (copy->width() + insert->width() > insert->parentWidget()->width()) {
        EXPECT_GT(insert->y(), copy->y()) << "the insert button goes below";
    }
}

// A build without the law documents: the window says there are no law texts and what fills them,
// rather than "Kein Treffer" to every citation.
TEST(LegalLookupEmptyCorpus, SaysThereAreNoLawTextsAndWhatLoadsThem)
{
    QTemporaryDir folder;
    const QString builtIn = folder.filePath(QStringLiteral("LegalCorpus.deflate"));
    LegalFixtures::writeCorpus(builtIn, {QStringLiteral("leer"), {}});
    LegalCorpus corpus({folder.filePath(QStringLiteral("none")), builtIn});
    FakeClock clock;
    FakePasteboard pasteboard;
    LegalLookupModel model{corpus, pasteboard, clock};
    LegalLookupView view(model);
    view.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.summary().isEmpty(); }));
    EXPECT_TRUE(model.corpusEmpty());
    EXPECT_EQ(summaryLines(view), QStringList{LegalCorpus::emptyNotice()});
    EXPECT_TRUE(LegalCorpus::emptyNotice().contains(QStringLiteral("Gesetzesprüfung")));

    auto *empty = view.findChild<QLabel *>(QStringLiteral("lawEmpty"));
    for (const QString &query : {QString(), QStringLiteral("1814 BGB")}) {
        SCOPED_TRACE(query.toStdString());
        model.setQuery(query);
        // Past the typing pause: the delayed search runs to its end, as the window's would.
        clock.advance(LegalLookupModel::searchDelay);
        model.searchNow();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.searching(); }));
        EXPECT_EQ(empty->text(), QStringLiteral("Keine Gesetzestexte vorhanden"));
    }
    // The delayed search and searchNow() each ran one; the first answer ended "searching", the
    // other may still read this test's corpus, which must outlive it.
    QThreadPool::globalInstance()->waitForDone();
}

// Rows are as high as their titles' lines, so the gaps between rows are even; the path under the
// heading takes at most two lines; the insert button stands out in the brand's colour.
TEST_F(LegalLookupTest, RowsFitTheirTitlesAndThePathTakesAtMostTwoLines)
{
    LegalLookupView view(model);
    view.resize(720, 460);
    view.show();
    auto *search = view.findChild<QLineEdit *>(QStringLiteral("lawSearch"));
    QTest::keyClicks(search, QStringLiteral("Betreuer"));
    clock.advance(LegalLookupModel::searchDelay);
    auto *hits = view.findChild<QListView *>(QStringLiteral("lawHits"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hits->model()->rowCount() > 10; }));
    std::set<int> heights;
    for (int row = 0; row < hits->model()->rowCount(); ++row)
        heights.insert(hits->visualRect(hits->model()->index(row, 0)).height());
    ASSERT_EQ(heights.size(), 2u) << "titles of one line and of two";
    EXPECT_EQ(*heights.rbegin() - *heights.begin(), QFontMetrics(Look::font(11)).lineSpacing());

    hits->setCurrentIndex(hits->model()->index(0, 0));
    ASSERT_TRUE(model.selection().has_value());
    auto *path = view.findChild<QLabel *>(QStringLiteral("lawPath"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return path->isVisible() && !path->text().isEmpty(); }));
    EXPECT_LE(path->text().count(QLatin1Char('\n')), 1) << path->text().toStdString();
    EXPECT_TRUE(path->text() == model.selection()->section.path || path->text().endsWith(QStringLiteral("…")));

    auto *insert = view.findChild<QPushButton *>(QStringLiteral("lawInsert"));
    EXPECT_TRUE(insert->styleSheet().contains(Look::color(Brand::primary).name())) << insert->styleSheet().toStdString();
}

} // namespace
