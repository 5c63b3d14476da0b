#include "support/TestSupport.h"

#include "base/Brand.h"
#include "platform/fakes/FakeWorkspace.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/Divider.h"
#include "shell/style/FlowLayout.h"
#include "shell/style/LinkButton.h"
#include "shell/style/Look.h"
#include "shell/style/MarrowFootnote.h"
#include "shell/style/SectionHeading.h"
#include "shell/style/SymbolDrawing.h"
#include "shell/style/SymbolIcon.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <memory>

namespace {

// The share of visible pixels that have the colour (within a little antialiasing tolerance).
double shareInColour(const QImage &picture, const QColor &color)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    int matching = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 200)
                continue;
            ++visible;
            if (std::abs(qRed(pixel) - color.red()) + std::abs(qGreen(pixel) - color.green())
                    + std::abs(qBlue(pixel) - color.blue())
                < 12)
                ++matching;
        }
    }
    return visible == 0 ? 0 : double(matching) / visible;
}

// Without an icon theme (the test has none) every symbol is still drawn, in the colour asked for.
TEST(SymbolIcon, EverySymbolOfTheTableIsDrawnInTheAskedColourWithoutATheme)
{
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QColor accent = Look::color(Brand::warning);
    for (const QString &name : SymbolIcon::symbolNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(SymbolDrawing::isKnown(name));
        const QPixmap tinted = SymbolIcon::pixmap(name, 24, accent);
        ASSERT_FALSE(tinted.isNull());
        EXPECT_EQ(tinted.size(), QSize(24, 24));
        EXPECT_GT(shareInColour(tinted.toImage(), accent), 0.95);
        EXPECT_FALSE(SymbolIcon::icon(name).isNull());
    }
    EXPECT_TRUE(SymbolIcon::pixmap(QStringLiteral("no.such.symbol"), 24, accent).isNull());
    EXPECT_TRUE(SymbolIcon::icon(QStringLiteral("no.such.symbol")).isNull());
}

// Every drawing the views may ask for has a row in the table.
TEST(SymbolIcon, TableCoversEveryDrawingAndNamesTheCommonThemeIcons)
{
    const QStringList table = SymbolIcon::symbolNames();
    for (const QString &drawn : SymbolDrawing::names())
        EXPECT_TRUE(table.contains(drawn)) << drawn.toStdString();
    struct Case {
        const char *symbol;
        const char *theme;
    };
    for (const Case &c : {Case{"doc.on.doc", "edit-copy"}, Case{"trash", "user-trash"},
                          Case{"magnifyingglass", "edit-find"}, Case{"exclamationmark.triangle", "dialog-warning"},
                          Case{"lock.shield", "security-high"}, Case{"sparkles", ""}})
        EXPECT_EQ(SymbolIcon::themeName(QLatin1String(c.symbol)), QLatin1String(c.theme)) << c.symbol;
}

TEST(BrandNotice, ToneChoosesTheOneAccentColour)
{
    EXPECT_EQ(BrandNotice::accent(BrandNotice::Tone::neutral), Brand::primary);
    EXPECT_EQ(BrandNotice::accent(BrandNotice::Tone::warning), Brand::warning);

    BrandNotice notice(BrandNotice::Tone::neutral, QStringLiteral("eye.slash"), QStringLiteral("Ausgeschaltet."));
    const auto symbolColourShare = [&notice](const Brand::Color &color) {
        const QLabel *symbol = notice.findChild<QLabel *>(QStringLiteral("brandNoticeSymbol"));
        return shareInColour(symbol->pixmap().toImage(), Look::color(color));
    };
    EXPECT_GT(symbolColourShare(Brand::primary), 0.95);
    notice.setTone(BrandNotice::Tone::warning);
    notice.setSymbolName(QStringLiteral("eye"));
    notice.setText(QStringLiteral("Eingeschaltet."));
    EXPECT_EQ(notice.tone(), BrandNotice::Tone::warning);
    EXPECT_EQ(notice.symbolName(), QStringLiteral("eye"));
    EXPECT_EQ(notice.text(), QStringLiteral("Eingeschaltet."));
    EXPECT_GT(symbolColourShare(Brand::warning), 0.95);
}

// A long text wraps in a narrow box and the box grows; nothing is cut off.
TEST(BrandNotice, LongTextWrapsAndTheBoxGrows)
{
    BrandNotice notice(BrandNotice::Tone::neutral, QStringLiteral("lock.shield"),
                       QStringLiteral("Diktate bleiben ausnahmslos lokal. Es gibt keinen Modus, der diktierten Text "
                                      "irgendwohin überträgt."));
    ASSERT_TRUE(notice.hasHeightForWidth());
    const int wide = notice.heightForWidth(900);
    const int narrow = notice.heightForWidth(200);
    EXPECT_GT(narrow, wide);
    notice.resize(200, narrow);
    notice.show();
    QLabel *text = notice.findChild<QLabel *>(QStringLiteral("brandNoticeText"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notice));
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_EQ(text->font().pixelSize(), 11);
}

// In a narrow column of a window, the notice is as tall as its wrapped text needs: nothing is cut off.
TEST(BrandNotice, InANarrowColumnTheWholeTextShows)
{
    for (const int width : {220, 260, 320}) {
        SCOPED_TRACE(width);
        QWidget page;
        page.setFixedWidth(width);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *notice = new BrandNotice(BrandNotice::Tone::warning, QStringLiteral("exclamationmark.triangle"),
                                       QStringLiteral("Diese Zahlen bleiben auf diesem Rechner. Gespeichert werden nur "
                                                      "Summen – kein diktierter Text, keine Programmnamen, keine "
                                                      "Zeitpunkte einzelner Diktate."));
        layout->addWidget(notice);
        // As the program's windows take their height: from the width, wrapped text included.
        page.resize(width, page.heightForWidth(width));
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QLabel *text = notice->findChild<QLabel *>(QStringLiteral("brandNoticeText"));
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    }
}

TEST(BrandNotice, ContentWidgetTakesTheNoticeTextSize)
{
    auto *content = new QLabel(QStringLiteral("Inhalt"));
    BrandNotice notice(BrandNotice::Tone::warning, QStringLiteral("lock"), content);
    EXPECT_EQ(notice.content(), content);
    EXPECT_EQ(content->parent(), &notice);
    EXPECT_EQ(content->font().pixelSize(), 11);
    EXPECT_TRUE(notice.text().isEmpty());
}

TEST(MarrowFootnote, LinkOpensTheMakersSiteAndTheNameIsNoButton)
{
    FakeWorkspace workspace;
    MarrowFootnote footnote(workspace);
    footnote.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&footnote));
    LinkButton *link = footnote.link();
    EXPECT_EQ(link->text(), Brand::marrowURLLabel);
    EXPECT_EQ(link->toolTip(), Brand::marrowURLLabel + QStringLiteral(" im Browser öffnen"));
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Website ") + Brand::marrowURLLabel + QStringLiteral(" öffnen"));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(footnote.findChildren<QAbstractButton *>().size(), 1);

    QTest::mouseClick(footnote.findChild<QLabel *>(QStringLiteral("marrowFootnoteName")), Qt::LeftButton);
    EXPECT_TRUE(workspace.transcript().isEmpty());
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(workspace.transcript(), QStringList{QStringLiteral("openUrl(https://marrowgate.de)")});
    EXPECT_TRUE(footnote.isVisible());
}

TEST(SectionHeading, ShowsItsTextSemiboldAtTheDesignedSize)
{
    SectionHeading heading(QStringLiteral("Drei Freigaben dieses Rechners"));
    EXPECT_EQ(heading.text(), QStringLiteral("Drei Freigaben dieses Rechners"));
    const QLabel *label = heading.findChild<QLabel *>(QStringLiteral("sectionHeadingText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().pixelSize(), 13);
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

} // namespace

// The line is painted in the palette's colour of the moment, so a colour scheme changed while the
// window is open reaches it; a faint row line keeps its share of that colour.
TEST(Divider, PaintsThePalettesColourOfTheMomentOrItsOwn)
{
    const QColor mid(200, 40, 40);
    const struct {
        const char *what;
        std::function<Divider *()> make;
        QColor painted;
    } cases[] = {
        {"a plain line", [] { return new Divider; }, mid},
        {"a faint row line", [] { return new Divider(nullptr, 0.5); }, QColor(200, 40, 40, 128)},
        {"a line on a dark card", [] { return new Divider(Look::hudDivider, nullptr); }, Look::hudDivider},
    };
    for (const auto &c : cases) {
        std::unique_ptr<Divider> line(c.make());
        line->resize(40, 1);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Mid, mid);
        line->setPalette(palette);
        QImage picture(line->size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        line->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags()); // the line alone, no window ground
        const QColor pixel = picture.pixelColor(20, 0);
        // Within the rounding of a blend.
        constexpr int tolerance = 2;
        EXPECT_NEAR(pixel.red(), c.painted.red(), tolerance) << c.what;
        EXPECT_NEAR(pixel.green(), c.painted.green(), tolerance) << c.what;
        EXPECT_NEAR(pixel.blue(), c.painted.blue(), tolerance) << c.what;
        EXPECT_NEAR(pixel.alpha(), c.painted.alpha(), tolerance) << c.what;
    }
    const Divider column(Qt::Vertical, nullptr);
    EXPECT_EQ(column.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(column.maximumWidth(), 1);
}

// The buttons of a row go on in a second line where the row is narrow, the trailing one at the
// right end of its line, none cut or overlapping; the row's height follows.
TEST(FlowLayout, ButtonsWrapToTheWidthAndTheTrailingOneStaysRight)
{
    QWidget row;
    auto *layout = new FlowLayout(&row);
    layout->setSpacing(6);
    auto *first = new QPushButton(QStringLiteral("Vordergrund-Programm hinzufügen"), &row);
    auto *second = new QPushButton(QStringLiteral("Entfernen"), &row);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    auto *last = new QPushButton(QStringLiteral("Auf Vorgaben zurücksetzen"), &row);
    layout->addWidget(last);
    const int oneLine = layout->sizeHint().width();
    EXPECT_EQ(layout->minimumSize().width(), std::max({first->sizeHint().width(), second->sizeHint().width(),
                                                       last->sizeHint().width()}));
    const struct {
        int width;
        int lines;
    } cases[] = {{oneLine + 100, 1}, {oneLine - 1, 2}, {layout->minimumSize().width(), 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const int height = layout->heightForWidth(c.width);
        row.resize(c.width, height);
        layout->setGeometry(row.rect());
        std::set<int> tops;
        for (QPushButton *button : {first, second, last}) {
            EXPECT_TRUE(row.rect().contains(button->geometry())) << button->text().toStdString();
            EXPECT_EQ(button->width(), button->sizeHint().width());
            tops.insert(button->y());
        }
        EXPECT_EQ(int(tops.size()), c.lines);
        EXPECT_EQ(last->geometry().right(), row.rect().right()) << "the trailing button at the right end";
        EXPECT_FALSE(first->geometry().intersects(second->geometry()));
        EXPECT_FALSE(second->geometry().intersects(last->geometry()));
        EXPECT_EQ(height, (*tops.rbegin()) + last->height());
    }
}
