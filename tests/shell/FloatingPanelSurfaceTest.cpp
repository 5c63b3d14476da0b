#include "support/TestSupport.h"

#include "ShellFixture.h"

#include "platform/fakes/FakePanelSurfaces.h"
#include "shell/panels/OverlayMetrics.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/panels/SuggestionPanel.h"
#include "system/CorrectionSuggestion.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Kind = PanelSurface::PointerEvent::Kind;

const QColor fill(20, 120, 200);

// A card of one coloured label and two buttons, with a count of each button's clicks.
struct Card {
    int accepted = 0;
    int dismissed = 0;
    QLabel *label = nullptr;
    QPushButton *accept = nullptr;
    QPushButton *dismiss = nullptr;

    std::unique_ptr<QWidget> make()
    {
        auto widget = std::make_unique<QWidget>();
        widget->setFixedSize(OverlayMetrics::width, OverlayMetrics::suggestionHeight);
        auto *layout = new QHBoxLayout(widget.get());
        label = new QLabel(QStringLiteral("Maier"), widget.get());
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, fill);
        label->setPalette(palette);
        dismiss = new QPushButton(QStringLiteral("Nein"), widget.get());
        accept = new QPushButton(QStringLiteral("Übernehmen"), widget.get());
        layout->addWidget(label);
        layout->addWidget(dismiss);
        layout->addWidget(accept);
        QObject::connect(accept, &QPushButton::clicked, [this] { ++accepted; });
        QObject::connect(dismiss, &QPushButton::clicked, [this] { ++dismissed; });
        return widget;
    }
};

// Counts the paint events of one widget: each frame the panel paints off screen paints it.
struct PaintCount : QObject {
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

QPoint centreOf(const QWidget *widget, const QWidget *panel)
{
    return widget->mapTo(panel, widget->rect().center());
}

// On a surface the panel is painted off screen and its picture goes to the surface: at the show,
// then only when it changed, and again when the compositor took the surface away.
TEST(PanelOnASurface, CommitsItsPictureAtTheShowThenOnlyWhenItChanged)
{
    Card card;
    auto owned = std::make_unique<FakePanelSurface>(PanelSurface::Clicks::accepted);
    FakePanelSurface &surface = *owned;
    SuggestionPanel panel(card.make(), std::move(owned));
    ASSERT_TRUE(panel.onSurface());

    panel.positionAboveOverlay();
    panel.showWithoutActivating();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.testAttribute(Qt::WA_DontShowOnScreen)) << "no window of its own";
    ASSERT_EQ(surface.commits.size(), 1u);
    const FakePanelSurface::Commit &first = surface.commits.front();
    EXPECT_EQ(first.image.size(), QSize(OverlayMetrics::width, OverlayMetrics::suggestionHeight));
    EXPECT_EQ(first.bottomMargin, OverlayMetrics::bottomInset);
    EXPECT_EQ(first.image.pixelColor(centreOf(card.label, &panel)), fill) << "the content is painted";
    EXPECT_TRUE(surface.shown);

    EXPECT_FALSE(panel.commitFrame()) << "an unchanged frame is skipped";
    EXPECT_EQ(surface.commits.size(), 1u);

    card.label->setText(QStringLiteral("Vonderlinde"));
    EXPECT_TRUE(panel.commitFrame());
    ASSERT_EQ(surface.commits.size(), 2u);
    EXPECT_NE(surface.commits[1].image, first.image);

    // Closed by the compositor: the same picture goes again, to a new surface.
    surface.shown = false;
    EXPECT_TRUE(panel.commitFrame());
    EXPECT_EQ(surface.commits.size(), 3u);

    panel.hidePanel();
    EXPECT_FALSE(surface.shown);
    EXPECT_FALSE(panel.commitFrame()) << "nothing while hidden";
    panel.showWithoutActivating();
    EXPECT_EQ(surface.commits.size(), 4u) << "a new show commits at once";
}

// The frame timer carries changes to the surface without being asked, at most once a frame.
TEST(PanelOnASurface, TheFrameTimerCommitsAChangeByItself)
{
    Card card;
    auto owned = std::make_unique<FakePanelSurface>(PanelSurface::Clicks::passThrough);
    FakePanelSurface &surface = *owned;
    OverlayPanel panel(card.make(), std::move(owned));
    panel.showWithoutActivating();
    ASSERT_EQ(surface.commits.size(), 1u);
    card.label->setText(QStringLiteral("ein Satz der länger wird"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return surface.commits.size() == 2u; }));
    // Several frames without a change add nothing: each paints the card, none commits.
    PaintCount paints(card.label);
    constexpr int kFrames = 5;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return paints.count >= kFrames; }));
    EXPECT_EQ(surface.commits.size(), 2u);
    panel.hidePanel();
    EXPECT_EQ(surface.hides, 1);
}

// A click on the surface is a click on the widget under it; a press that leaves its button before
// the release is no click; the program never takes the keyboard focus through it.
TEST(PanelOnASurface, ClicksReachTheButtonUnderThePointerOnly)
{
    Card card;
    auto owned = std::make_unique<FakePanelSurface>(PanelSurface::Clicks::accepted);
    FakePanelSurface &surface = *owned;
    SuggestionPanel panel(card.make(), std::move(owned));
    panel.showWithoutActivating();
    const QPoint accept = centreOf(card.accept, &panel);
    const QPoint dismiss = centreOf(card.dismiss, &panel);

    surface.click(accept);
    EXPECT_EQ(card.accepted, 1);
    EXPECT_EQ(card.dismissed, 0);

    surface.click(dismiss);
    EXPECT_EQ(card.dismissed, 1);

    // Pressed on one button, released on the other: neither is clicked.
    surface.point(Kind::press, accept, Qt::LeftButton);
    surface.point(Kind::motion, dismiss);
    surface.point(Kind::release, dismiss, Qt::LeftButton);
    EXPECT_EQ(card.accepted, 1);
    EXPECT_EQ(card.dismissed, 1);

    // Pressed, then the pointer left the surface: the button lets go without a click.
    surface.point(Kind::press, accept, Qt::LeftButton);
    EXPECT_TRUE(card.accept->isDown());
    surface.point(Kind::leave, accept);
    EXPECT_FALSE(card.accept->isDown());
    EXPECT_EQ(card.accepted, 1);

    // Beside the buttons nothing happens; after all of it nothing of ours has the focus.
    surface.click(centreOf(card.label, &panel));
    EXPECT_EQ(card.accepted + card.dismissed, 2);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(card.accept->hasFocus());

    // A disabled button takes no click.
    card.accept->setEnabled(false);
    surface.click(accept);
    EXPECT_EQ(card.accepted, 1);
}

// The overlay's surface lets clicks through to the windows below: the panel takes no pointer events.
TEST(PanelOnASurface, TheOverlaysSurfaceTakesNoPointerEvents)
{
    Card card;
    auto owned = std::make_unique<FakePanelSurface>(PanelSurface::Clicks::passThrough);
    FakePanelSurface &surface = *owned;
    OverlayPanel panel(card.make(), std::move(owned));
    panel.showWithoutActivating();
    EXPECT_FALSE(surface.onPointer);
    EXPECT_EQ(surface.clicks, PanelSurface::Clicks::passThrough);
}

// With the desktop's surfaces the coordinator puts the overlay and the cards there, never asks the
// window manager to keep them on every desktop, and a click on the card's button does its action.
TEST(PanelOnASurface, TheCoordinatorShowsOverlayAndCardOnSurfacesAndTheCardsButtonWorks)
{
    ShellModels models;
    WindowCoordinator &windows = models.windows;
    FakePanelSurfaces surfaces;
    windows.setPanelSurfaces(&surfaces);
    Card card;
    windows.setCorrectionCardMaker([&](const CorrectionSuggestion &, auto accept, auto dismiss) {
        auto widget = card.make();
        QObject::connect(card.accept, &QPushButton::clicked, widget.get(), accept);
        QObject::connect(card.dismiss, &QPushButton::clicked, widget.get(), dismiss);
        return widget;
    });
    windows.setController(models.link.get());

    windows.showOverlay();
    ASSERT_EQ(surfaces.made.size(), 1u);
    FakePanelSurface &overlay = *surfaces.made[0];
    EXPECT_EQ(overlay.clicks, PanelSurface::Clicks::passThrough);
    EXPECT_TRUE(overlay.shown);
    EXPECT_EQ(overlay.commits.back().image.width(), OverlayMetrics::width);
    EXPECT_EQ(overlay.commits.back().bottomMargin, OverlayMetrics::bottomInset);
    windows.hideOverlay();
    EXPECT_FALSE(overlay.shown);

    windows.showCorrectionSuggestion(
        CorrectionSuggestion(QStringLiteral("frau meier"), QStringLiteral("Maier"), QStringLiteral("Mail")));
    ASSERT_EQ(surfaces.made.size(), 2u);
    FakePanelSurface &cardSurface = *surfaces.made[1];
    EXPECT_EQ(cardSurface.clicks, PanelSurface::Clicks::accepted);
    EXPECT_TRUE(cardSurface.shown);
    EXPECT_FALSE(models.workspace.transcript().contains(QStringLiteral("keepOnEveryDesktop")));

    const QPoint accept = centreOf(card.accept, windows.suggestionPanel());
    cardSurface.click(accept);
    EXPECT_EQ(windows.suggestionPanel(), nullptr) << "accepting dismisses the card";
    EXPECT_TRUE(models.settings.userDictionary().contains(QStringLiteral("Maier")));
    ASSERT_TRUE(TestSupport::waitForPostedEvents());
    windows.setController(nullptr);
}

} // namespace
