#include "shell/update/UpdateView.h"

#include "base/Brand.h"
#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kNotesMaxHeight = 150;
constexpr int kNotesPadding = 10;
// Three lines of notes at least, scrolling, when the offer has little room.
constexpr int kNotesMinimumHeight = 68;
constexpr int kSymbolPoints = 15;

const QString kWorkingNote = QStringLiteral("Das Programm beendet sich dafür kurz und startet von selbst wieder. "
                                            "Ein laufendes Diktat wird vorher abgeschlossen.");

QLabel *label(const QString &name, const QFont &font, QWidget *parent, bool wrap = true)
{
    auto *result = new QLabel(parent);
    result->setObjectName(name);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    result->setWordWrap(wrap);
    return result;
}

QLabel *secondary(const QString &name, double points, QWidget *parent)
{
    QLabel *result = label(name, Look::font(points), parent);
    Look::setTextColor(result, Look::secondaryText(parent));
    return result;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(name);
    result->setAutoDefault(false);
    return result;
}

QVBoxLayout *column(QWidget *page, int spacing)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget *header(QWidget *parent)
{
    const Look::HeaderBand header = Look::headerBand(parent);
    QWidget *band = header.band;
    QHBoxLayout *row = header.row;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *product = label(QStringLiteral("product"), Look::trackedFont(19, QFont::Medium, -0.3), band, false);
    product->setText(Brand::productName);
    Look::setTextColor(product, Qt::white);
    QLabel *caption = label(QStringLiteral("caption"), Look::trackedFont(8.5, QFont::DemiBold, 1.6), band, false);
    caption->setText(QStringLiteral("AKTUALISIERUNG"));
    Look::setTextColor(caption, Look::color(Brand::heroAccent));
    names->addWidget(product);
    names->addWidget(caption);
    row->addLayout(names);
    row->addStretch(1);
    return band;
}

// The release notes: plain text on the tinted surface, selectable, never editable.
QTextBrowser *notesBox(QWidget *parent)
{
    auto *notes = new QTextBrowser(parent);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setOpenLinks(false);
    notes->setReadOnly(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes->setFont(Look::font(12));
    notes->setFrameShape(QFrame::NoFrame);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->document()->setDocumentMargin(kNotesPadding);
    const QColor surface = Look::color(Brand::tintedSurface);
    notes->setStyleSheet(QStringLiteral("QTextBrowser#notes { background-color: rgba(%1,%2,%3,%4); border-radius: %5px; }")
                             .arg(surface.red())
                             .arg(surface.green())
                             .arg(surface.blue())
                             .arg(surface.alpha())
                             .arg(int(Brand::Radius::control)));
    return notes;
}

} // namespace

UpdateContent UpdateContent::of(const UpdateController::Stage &stage, const QString &currentVersion)
{
    using Kind = UpdateController::Stage::Kind;
    UpdateContent content;
    switch (stage.kind) {
    case Kind::offered:
        content.layout = Layout::offer;
        content.title = QStringLiteral("Eine neue Version von ") + Brand::productName + QStringLiteral(" ist verfügbar");
        content.detail = QStringLiteral("Version ") + stage.version + QStringLiteral(" – Sie haben ") + currentVersion
                         + QLatin1Char('.');
        content.notes = stage.notes;
        break;
    case Kind::working:
        content.layout = Layout::working;
        content.title = stage.text;
        content.detail = kWorkingNote;
        content.progress = stage.progress;
        break;
    case Kind::failed:
        content.layout = Layout::message;
        content.symbol = QStringLiteral("exclamationmark.triangle");
        content.tint = Tint::warning;
        content.title = QStringLiteral("Die Prüfung ist fehlgeschlagen");
        content.detail = stage.text;
        break;
    case Kind::upToDate:
        content.layout = Layout::message;
        content.symbol = QStringLiteral("checkmark.seal");
        content.tint = Tint::success;
        content.title = Brand::productName + QStringLiteral(" ist aktuell");
        content.detail = QStringLiteral("Sie haben bereits Version ") + currentVersion + QLatin1Char('.');
        break;
    case Kind::checking:
        content.layout = Layout::checking;
        content.busy = true;
        content.title = QStringLiteral("Suche nach einer neuen Fassung…");
        content.button = QStringLiteral("Abbrechen");
        break;
    case Kind::idle:
        // Nothing runs: the row says so instead of claiming a search.
        content.layout = Layout::checking;
        content.title = QStringLiteral("Zurzeit läuft keine Prüfung.");
        content.button = QStringLiteral("Schließen");
        break;
    }
    return content;
}

UpdateView::UpdateView(UpdateController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("update"));
    // One size in every stage, as the window is made; the notes box gives way where the offer
    // would not fit.
    setFixedSize(fixedWidth, fixedHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header(this));

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    const int wide = int(Brand::Spacing::wide);
    contentLayout->setContentsMargins(wide, wide, wide, wide);
    contentLayout->setSpacing(int(Brand::Spacing::normal));
    // One page per layout, only the current one shown: a hidden page takes no height.
    m_pages = new QWidget(content);
    auto *pages = new QVBoxLayout(m_pages);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    contentLayout->addWidget(m_pages);
    layout->addWidget(content);
    layout->addStretch(1);

    addPage(offerPage());
    addPage(workingPage());
    addPage(messagePage());
    addPage(checkingPage());

    m_subscriptions.push_back(controller.stage.subscribe([this](const UpdateController::Stage &stage) {
        showContent(UpdateContent::of(stage, m_controller.currentVersion()));
    }));
}

QWidget *UpdateView::offerPage()
{
    auto *offer = new QWidget(m_pages);
    offer->setObjectName(QStringLiteral("offer"));
    QVBoxLayout *offerLayout = column(offer, int(Brand::Spacing::normal));
    auto *headline = new QVBoxLayout;
    headline->setSpacing(4);
    m_headline = label(QStringLiteral("headline"), Look::font(14, QFont::DemiBold), offer);
    m_versionLine = secondary(QStringLiteral("versionLine"), 12, offer);
    headline->addWidget(m_headline);
    headline->addWidget(m_versionLine);
    offerLayout->addLayout(headline);
    auto *notes = new QVBoxLayout;
    notes->setSpacing(6);
    QLabel *notesTitle = label(QStringLiteral("notesTitle"), Look::trackedFont(10.5, QFont::DemiBold, 0.8), offer, false);
    notesTitle->setText(QStringLiteral("Was sich ändert"));
    Look::setTextColor(notesTitle, Look::secondaryText(offer));
    notes->addWidget(notesTitle);
    m_notes = notesBox(offer);
    notes->addWidget(m_notes);
    offerLayout->addLayout(notes);
    auto *offerButtons = new QHBoxLayout;
    offerButtons->setSpacing(int(Brand::Spacing::tight));
    offerButtons->addStretch(1);
    QPushButton *later = button(QStringLiteral("later"), QStringLiteral("Später"), offer);
    QPushButton *install = button(QStringLiteral("install"), QStringLiteral("Update installieren und neu starten"), offer);
    Look::makeProminent(install);
    connect(later, &QPushButton::clicked, this, [this] { m_controller.dismiss(); });
    connect(install, &QPushButton::clicked, this, [this] { m_controller.installNow(); });
    offerButtons->addWidget(later);
    offerButtons->addWidget(install);
    offerLayout->addLayout(offerButtons);
    return offer;
}

QWidget *UpdateView::workingPage()
{
    auto *working = new QWidget(m_pages);
    working->setObjectName(QStringLiteral("working"));
    QVBoxLayout *workingLayout = column(working, int(Brand::Spacing::normal));
    m_workingLabel = label(QStringLiteral("workingLabel"), Look::font(13, QFont::Medium), working);
    m_progress = new QProgressBar(working);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    QPalette palette = m_progress->palette();
    palette.setColor(QPalette::Highlight, Look::color(Brand::primary));
    m_progress->setPalette(palette);
    QLabel *workingNote = secondary(QStringLiteral("workingNote"), 11, working);
    workingNote->setText(kWorkingNote);
    workingLayout->addWidget(m_workingLabel);
    workingLayout->addWidget(m_progress);
    workingLayout->addWidget(workingNote);
    return working;
}

QWidget *UpdateView::messagePage()
{
    auto *message = new QWidget(m_pages);
    message->setObjectName(QStringLiteral("message"));
    QVBoxLayout *messageLayout = column(message, int(Brand::Spacing::normal));
    auto *messageRow = new QHBoxLayout;
    messageRow->setSpacing(10);
    m_symbol = new QLabel(message);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    messageRow->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *messageTexts = new QVBoxLayout;
    messageTexts->setSpacing(3);
    m_messageTitle = label(QStringLiteral("messageTitle"), Look::font(13, QFont::DemiBold), message);
    m_messageDetail = secondary(QStringLiteral("messageDetail"), 12, message);
    messageTexts->addWidget(m_messageTitle);
    messageTexts->addWidget(m_messageDetail);
    messageRow->addLayout(messageTexts, 1);
    messageLayout->addLayout(messageRow);
    auto *messageButtons = new QHBoxLayout;
    messageButtons->addStretch(1);
    QPushButton *close = button(QStringLiteral("close"), QStringLiteral("Schließen"), message);
    connect(close, &QPushButton::clicked, this, [this] { m_controller.dismiss(); });
    messageButtons->addWidget(close);
    messageLayout->addLayout(messageButtons);
    return message;
}

QWidget *UpdateView::checkingPage()
{
    auto *checking = new QWidget(m_pages);
    checking->setObjectName(QStringLiteral("checking"));
    auto *checkingRow = new QHBoxLayout(checking);
    checkingRow->setContentsMargins(0, 0, 0, 0);
    checkingRow->setSpacing(10);
    m_spinner = new QProgressBar(checking);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setTextVisible(false);
    m_spinner->setRange(0, 0);
    m_spinner->setFixedSize(48, 8);
    m_checkingText = label(QStringLiteral("checkingText"), Look::font(12), checking, false);
    m_checkingButton = button(QStringLiteral("cancel"), QStringLiteral("Abbrechen"), checking);
    connect(m_checkingButton, &QPushButton::clicked, this, [this] { m_controller.dismiss(); });
    checkingRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    checkingRow->addWidget(m_checkingText, 0, Qt::AlignVCenter);
    checkingRow->addStretch(1);
    checkingRow->addWidget(m_checkingButton);
    return checking;
}

void UpdateView::showContent(const UpdateContent &content)
{
    m_layout = content.layout;
    switch (content.layout) {
    case UpdateContent::Layout::offer: {
        m_headline->setText(content.title);
        m_versionLine->setText(content.detail);
        m_notes->setPlainText(content.notes);
        // Short notes make the box shorter; longer ones scroll inside it.
        // Measured apart: the box's own document takes its width only once laid out.
        QTextDocument measure;
        measure.setDefaultFont(m_notes->font());
        measure.setDocumentMargin(kNotesPadding);
        measure.setPlainText(content.notes);
        const int width = fixedWidth - 2 * int(Brand::Spacing::wide);
        measure.setTextWidth(width - m_notes->verticalScrollBar()->sizeHint().width());
        const int height = int(std::ceil(measure.size().height())) + 2;
        m_notes->setMinimumHeight(std::min(height, kNotesMinimumHeight));
        m_notes->setMaximumHeight(std::min(height, kNotesMaxHeight + 2 * kNotesPadding));
        showPage(0);
        break;
    }
    case UpdateContent::Layout::working:
        m_workingLabel->setText(content.title);
        if (content.progress) {
            m_progress->setRange(0, 1000);
            m_progress->setValue(int(std::lround(*content.progress * 1000)));
        } else {
            m_progress->setRange(0, 0);
        }
        showPage(1);
        break;
    case UpdateContent::Layout::message: {
        const QColor tint = Look::color(content.tint == UpdateContent::Tint::warning ? Brand::warning : Brand::success);
        const int pixels = Look::symbolPixels(kSymbolPoints);
        m_symbol->setPixmap(SymbolIcon::pixmap(content.symbol, pixels, tint, devicePixelRatioF()));
        m_symbol->setProperty("symbolName", content.symbol);
        m_messageTitle->setText(content.title);
        m_messageDetail->setText(content.detail);
        showPage(2);
        break;
    }
    case UpdateContent::Layout::checking:
        m_spinner->setVisible(content.busy);
        m_checkingText->setText(content.title);
        m_checkingButton->setText(content.button);
        showPage(3);
        break;
    }
    // The layouts keep their heights for a width until told: each page has its own.
    for (QLayout *each : findChildren<QLayout *>())
        each->invalidate();
    layout()->invalidate();
}

void UpdateView::addPage(QWidget *page)
{
    m_pages->layout()->addWidget(page);
    page->hide();
}

void UpdateView::showPage(int index)
{
    QLayout *pages = m_pages->layout();
    for (int i = 0; i < pages->count(); ++i)
        pages->itemAt(i)->widget()->setVisible(i == index);
}

void UpdateView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_layout == UpdateContent::Layout::offer) {
            m_controller.installNow();
            return;
        }
        if (m_layout == UpdateContent::Layout::message) {
            m_controller.dismiss();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
