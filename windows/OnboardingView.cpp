#include "windows/OnboardingView.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "app/SpeechModelDownload.h"
#include "shell/speechmodel/ModelDownloadView.h"
#include "shell/style/BrandHeroView.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/Divider.h"
#include "shell/style/Look.h"
#include "shell/style/MarrowFootnote.h"
#include "shell/style/SectionHeading.h"
#include "shell/style/SymbolDrawing.h"
#include "shell/style/SymbolIcon.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The most of the window's height the full dark band may take.
constexpr double kLargestHeroShare = 0.4;
constexpr int kBadgeSide = 22;

QLabel *wrappedText(const QString &text, double size, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Look::font(size));
    if (secondary)
        Look::setTextColor(label, Look::secondaryText(label));
    return label;
}

// The round badge of a step: the number on a tint, or a check mark on green once granted.
QPixmap badgePixmap(int number, bool granted, qreal scale)
{
    QPixmap pixmap(QSize(kBadgeSide, kBadgeSide) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::color(granted ? Brand::success : Brand::primary.withOpacity(0.14)));
    painter.drawEllipse(QRectF(0, 0, kBadgeSide, kBadgeSide));
    if (granted) {
        SymbolDrawing::draw(painter, QRectF(5, 5, 12, 12), QStringLiteral("checkmark"), Qt::white);
    } else {
        painter.setPen(Look::color(Brand::primaryDeep));
        painter.setFont(Look::font(11, QFont::DemiBold));
        painter.drawText(QRectF(0, 0, kBadgeSide, kBadgeSide), Qt::AlignCenter, QString::number(number));
    }
    return pixmap;
}

// A segment of the clean-up picker whose name wraps: the three names side by side are wider than
// the window, and a push button's own text never wraps.
class WrappingSegment final : public QPushButton {
public:
    WrappingSegment(const QString &text, QWidget *parent) : QPushButton(parent)
    {
        setAccessibleName(text);
        setToolTip(text);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        m_label = new QLabel(text, this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_label);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString name() const { return m_label->text(); }
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QPushButton::sizeHint()); }
    QSize minimumSizeHint() const override { return {kMinimumWidth, QPushButton::minimumSizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return std::max(layout()->totalHeightForWidth(width), QPushButton::sizeHint().height());
    }

private:
    static constexpr int kPadding = 6;
    static constexpr int kMinimumWidth = 80;
    QLabel *m_label;
};

// The hotkey hint's box: the control background on a rounded rectangle, without a frame.
class RoundedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kControlRadius, kControlRadius);
        painter.fillPath(shape, palette().color(QPalette::Base));
    }

private:
    static constexpr double kControlRadius = 6;
};

} // namespace

OnboardingView::OnboardingView(OnboardingModel &model, AppSettings &settings, Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_model(model), m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_hero = new BrandHeroView(10, 30, this);
    column->addWidget(m_hero);

    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("onboardingScroll"));
    scroll->setWidgetResizable(true);
    // The content follows the window's width and its texts wrap; only the height may scroll.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(makeContent(workspace));
    column->addWidget(scroll, 1);

    column->addWidget(new Divider(this));

    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(32, 16, 32, 16);
    footerRow->addWidget(new MarrowFootnote(workspace, footer));
    footerRow->addStretch(1);
    m_warning = new QLabel(footer);
    m_warning->setObjectName(QStringLiteral("onboardingWarning"));
    m_warning->setFont(Look::font(11));
    Look::setTextColor(m_warning, Look::color(Brand::warning));
    footerRow->addWidget(m_warning);
    m_finish = new QPushButton(footer);
    m_finish->setObjectName(QStringLiteral("onboardingFinish"));
    m_finish->setDefault(true);
    m_finish->setAutoDefault(true);
    footerRow->addWidget(m_finish);
    column->addWidget(footer);
    connect(m_finish, &QPushButton::clicked, this, &OnboardingView::finishRequested);
    // A default button answers Return only inside a dialog; this window is none.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_finish, &QPushButton::click);
    }

    m_ticker.setInterval(OnboardingModel::refreshInterval);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, [this] { m_model.refresh(); });

    for (Published<PermissionState> *state : {&m_model.microphone, &m_model.speech, &m_model.accessibility})
        m_subscriptions.push_back(state->subscribe([this](PermissionState) { refreshSteps(); }));
    if (SpeechModelDownload *download = m_model.download())
        m_subscriptions.push_back(download->phase.subscribeToChanges([this](SpeechModelDownload::Phase) { refreshSteps(); }));
    m_subscriptions.push_back(m_model.hint.subscribe([this](const std::optional<QString> &hint) {
        m_hint->setText(hint.value_or(QString()));
        m_hint->setVisible(hint.has_value());
        if (hint)
            keepInView(m_hint);
    }));
    if (SpeechModelDownload *download = m_model.download()) {
        m_subscriptions.push_back(download->status.subscribeToChanges([this](const QString &line) {
            if (line.isEmpty() || !m_download)
                return;
            if (auto *status = m_download->findChild<QWidget *>(QStringLiteral("modelDownloadStatus")))
                keepInView(status);
        }));
    }
    m_subscriptions.push_back(m_settings.cleanupMode.subscribe([this](CleanupMode) { refreshCleanup(); }));
    m_subscriptions.push_back(m_model.subscribeModelAnswers([this] { refreshCleanup(); }));
    m_subscriptions.push_back(m_settings.hotkey.subscribe([this](const HotkeyConfig &) { refreshHotkey(); }));
    m_subscriptions.push_back(m_model.hotkeyReports.subscribe([this](HotkeyTrigger::Reports) { refreshHotkey(); }));
    m_subscriptions.push_back(m_model.desktop.subscribe([this](const DesktopReport &) {
        const QString gaps = m_model.desktopGaps();
        m_desktopGaps->setText(gaps);
        m_desktopGaps->setVisible(!gaps.isEmpty());
    }));
}

OnboardingView::OnboardingView(std::unique_ptr<OnboardingModel> model, AppSettings &settings, Workspace &workspace,
                               QWidget *parent)
    : OnboardingView(*model, settings, workspace, parent)
{
    m_ownedModel = std::move(model);
}

OnboardingView::~OnboardingView()
{
    m_subscriptions.clear();
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.refresh();
    m_model.lookForModel();
    m_ticker.start();
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On a short screen (a large font on 768 lines) the dark band would take half the window and
    // leave the steps a slit: there it keeps its texts alone.
    m_hero->setCompact(m_hero->fullHeight() > kLargestHeroShare * height());
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    m_ticker.stop();
    QWidget::hideEvent(event);
}

void OnboardingView::keepInView(QWidget *message)
{
    QPointer<QWidget> shown(message);
    // Later: the message's own view fills in its text on the same change, and the layout follows.
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
            if (!shown || !shown->isVisibleTo(m_scroll->widget()))
                return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            constexpr int kMargin = 16;
            m_scroll->ensureWidgetVisible(shown, 0, kMargin);
        },
        Qt::QueuedConnection);
}

QWidget *OnboardingView::makeContent(Workspace &)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(int(Brand::Spacing::section), int(Brand::Spacing::wide), int(Brand::Spacing::section),
                               int(Brand::Spacing::wide));
    column->setSpacing(int(Brand::Spacing::wide));

    QLabel *subtitle = wrappedText(OnboardingModel::subtitle(), 12.5, true, content);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);

    auto *privacy = new QVBoxLayout;
    privacy->setSpacing(int(Brand::Spacing::tight));
    privacy->addWidget(new SectionHeading(OnboardingModel::privacyHeading(), content));
    privacy->addWidget(wrappedText(OnboardingModel::privacyText(), 12, false, content));
    privacy->addWidget(new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("lock.shield"),
                                       OnboardingModel::privacyNotice(), content));
    QLabel *network = wrappedText(OnboardingModel::networkSentence(), 11, true, content);
    network->setObjectName(QStringLiteral("onboardingNetwork"));
    privacy->addWidget(network);
    column->addLayout(privacy);

    auto *permissions = new QVBoxLayout;
    permissions->setSpacing(int(Brand::Spacing::tight));
    permissions->addWidget(new SectionHeading(OnboardingModel::permissionHeading(), content));
    const std::array<OnboardingModel::Step, 3> steps = m_model.steps();
    for (size_t i = 0; i < steps.size(); ++i)
        permissions->addWidget(makeStep(steps[i], m_steps[i], content));
    m_hint = new BrandNotice(BrandNotice::Tone::warning, QStringLiteral("info.circle"), QString(), content);
    m_hint->setObjectName(QStringLiteral("onboardingHint"));
    m_hint->hide();
    permissions->addWidget(m_hint);
    // What this desktop cannot do, beside the Accessibility step that explains the rest.
    m_desktopGaps = new BrandNotice(BrandNotice::Tone::warning, QStringLiteral("exclamationmark.triangle"), QString(), content);
    m_desktopGaps->setObjectName(QStringLiteral("onboardingDesktopGaps"));
    m_desktopGaps->hide();
    permissions->addWidget(m_desktopGaps);
    column->addLayout(permissions);

    auto *cleanup = new QVBoxLayout;
    cleanup->setSpacing(int(Brand::Spacing::tight));
    cleanup->addWidget(new SectionHeading(OnboardingModel::cleanupHeading(), content));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_cleanup = new QButtonGroup(content);
    m_cleanup->setExclusive(true);
    int id = 0;
    for (const CleanupMode mode : m_model.cleanupModes()) {
        auto *segment = new WrappingSegment(displayName(mode), content);
        segment->setObjectName(QStringLiteral("onboardingCleanup-") + rawValue(mode));
        segment->setCheckable(true);
        m_cleanup->addButton(segment, id++);
        segments->addWidget(segment, 1);
    }
    cleanup->addLayout(segments);
    connect(m_cleanup, &QButtonGroup::idClicked, this, [this](int chosen) {
        const QList<CleanupMode> modes = m_model.cleanupModes();
        if (chosen >= 0 && chosen < modes.size())
            m_model.chooseCleanupMode(modes.at(chosen));
    });
    m_summary = wrappedText(QString(), 11, true, content);
    m_summary->setObjectName(QStringLiteral("onboardingSummary"));
    cleanup->addWidget(m_summary);
    m_effective = new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("checkmark.seal"), QString(), content);
    m_effective->setObjectName(QStringLiteral("onboardingEffective"));
    cleanup->addWidget(m_effective);
    column->addLayout(cleanup);

    auto *hint = new RoundedBox(content);
    hint->setObjectName(QStringLiteral("onboardingHotkeyBox"));
    auto *hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(12, 10, 12, 10);
    hintRow->setSpacing(8);
    auto *keyboard = new QLabel(hint);
    keyboard->setPixmap(SymbolIcon::pixmap(QStringLiteral("keyboard"), 16, Look::color(Brand::primary), devicePixelRatioF()));
    hintRow->addWidget(keyboard);
    m_hotkey = new QLabel(hint);
    m_hotkey->setObjectName(QStringLiteral("onboardingHotkey"));
    m_hotkey->setTextFormat(Qt::RichText);
    m_hotkey->setWordWrap(true);
    m_hotkey->setFont(Look::font(11));
    hintRow->addWidget(m_hotkey, 1);
    column->addWidget(hint);
    column->addStretch(1);
    return content;
}

QWidget *OnboardingView::makeStep(const OnboardingModel::Step &step, StepRow &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    row.badge = new QLabel(widget);
    row.badge->setObjectName(QStringLiteral("onboardingStep%1Badge").arg(step.number));
    row.badge->setFixedSize(kBadgeSide, kBadgeSide + 1);
    row.badge->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    layout->addWidget(row.badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(step.title, widget);
    title->setFont(Look::font(13, QFont::DemiBold));
    texts->addWidget(title);
    row.detail = wrappedText(step.detail, 11, true, widget);
    row.detail->setObjectName(QStringLiteral("onboardingStep%1Detail").arg(step.number));
    texts->addWidget(row.detail);
    if (step.number == 2 && m_model.download()) {
        m_download = new ModelDownloadView(*m_model.download(), ModelDownloadView::OfferButton::hidden, widget);
        texts->addWidget(m_download);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    row.button = new QPushButton(widget);
    row.button->setObjectName(QStringLiteral("onboardingStep%1Button").arg(step.number));
    row.button->setFont(Look::font(11));
    layout->addWidget(row.button, 0, Qt::AlignTop);
    const int number = step.number;
    connect(row.button, &QPushButton::clicked, this, [this, number] { m_model.pressStep(number); });
    return widget;
}

void OnboardingView::refreshSteps()
{
    if (!m_finish)
        return;
    const std::array<OnboardingModel::Step, 3> steps = m_model.steps();
    for (size_t i = 0; i < steps.size(); ++i) {
        const OnboardingModel::Step &step = steps[i];
        StepRow &row = m_steps[i];
        row.badge->setPixmap(badgePixmap(step.number, isGranted(step.state), devicePixelRatioF()));
        row.badge->setAccessibleName(isGranted(step.state) ? step.title + QStringLiteral(": erteilt") : step.title);
        // The detail follows the state: a model dropped into the folder ends the advice to install one.
        row.detail->setText(step.detail);
        row.button->setText(step.buttonTitle);
        row.button->setVisible(!step.buttonTitle.isEmpty());
    }
    if (m_download)
        m_download->setVisible(m_model.showsDownload());
    m_warning->setText(m_model.footerWarning());
    m_warning->setVisible(!m_model.footerWarning().isEmpty());
    m_finish->setText(m_model.finishTitle());
}

void OnboardingView::refreshCleanup()
{
    const QList<CleanupMode> modes = m_model.cleanupModes();
    const qsizetype chosen = modes.indexOf(m_model.cleanupMode());
    if (QAbstractButton *segment = m_cleanup->button(int(chosen)))
        segment->setChecked(true);
    m_summary->setText(m_model.cleanupSummary());
    m_effective->setText(m_model.effectiveCleanup());
}

void OnboardingView::refreshHotkey()
{
    m_hotkey->setText(m_model.hotkeyHint());
}
