#include "Shots.h"

#include "platform/fakes/FakeWorkspace.h"
#include "windows/AboutView.h"
#include "shell/panels/CorrectionSuggestionView.h"
#include "shell/tray/TrayIcon.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/FormSection.h"
#include "shell/style/Look.h"
#include "shell/style/MarrowFootnote.h"
#include "shell/style/SectionHeading.h"
#include "shell/style/SymbolIcon.h"
#include "system/CorrectionSuggestion.h"
#include "windows/MarrowHintView.h"
#include "windows/MarrowView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

FakeWorkspace &shotWorkspace()
{
    static FakeWorkspace workspace;
    return workspace;
}

std::unique_ptr<QWidget> page(int width)
{
    auto widget = std::make_unique<QWidget>();
    widget->setFixedWidth(width);
    auto *layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    return widget;
}

// The shared form section, as the settings tabs use it.
std::unique_ptr<QWidget> formSection()
{
    auto result = page(560);
    auto *section = new FormSection(QStringLiteral("Allgemein"));
    section->addRow(new QCheckBox(QStringLiteral("Beispielschalter")));
    section->setFooter(QStringLiteral("Eine erklärende Fußzeile unter dem Abschnitt."));
    result->layout()->addWidget(section);
    return result;
}

// Every shared piece the windows are built of, on one page.
std::unique_ptr<QWidget> sharedPieces()
{
    auto result = page(560);
    auto *layout = result->layout();
    layout->addWidget(new SectionHeading(QStringLiteral("Alle Diktate bleiben ausnahmslos auf diesem Rechner")));
    layout->addWidget(new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("lock.shield"),
                                      QStringLiteral("Diktate bleiben ausnahmslos lokal. Es gibt keinen Modus, der "
                                                     "diktierten Text irgendwohin überträgt – Gesundheits-, Vermögens- "
                                                     "und Verfahrensdaten Ihrer Klientinnen und Klienten verlassen "
                                                     "diesen Rechner nicht.")));
    layout->addWidget(new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("checkmark.seal"),
                                      QStringLiteral("Regelbasierte Bereinigung auf diesem Rechner.")));
    layout->addWidget(new BrandNotice(BrandNotice::Tone::warning, QStringLiteral("eye"),
                                      QStringLiteral("Eingeschaltet: Nach dem Einfügen wird 25 Sekunden lang geprüft, "
                                                     "ob Sie ein Wort austauschen. Dafür wird der Inhalt des "
                                                     "Eingabefelds gelesen.")));
    layout->addWidget(new SectionHeading(QStringLiteral("Wie soll der diktierte Text aufbereitet werden?")));
    auto *section = new FormSection(QStringLiteral("Verhalten"));
    section->addRow(new QCheckBox(QStringLiteral("Beim Anmelden starten")));
    section->setFooter(QStringLiteral("Eine erklärende Fußzeile unter dem Abschnitt."));
    layout->addWidget(section);
    layout->addWidget(new MarrowFootnote(shotWorkspace()));
    return result;
}

// A notice in a narrow column wraps instead of being cut off.
std::unique_ptr<QWidget> narrowNotice()
{
    auto result = page(260);
    result->layout()->addWidget(new BrandNotice(BrandNotice::Tone::warning, QStringLiteral("exclamationmark.triangle"),
                                                QStringLiteral("Diese Zahlen bleiben auf diesem Rechner. Gespeichert "
                                                               "werden nur Summen – kein diktierter Text, keine "
                                                               "Programmnamen, keine Zeitpunkte einzelner Diktate.")));
    return result;
}

// Every symbol of the table: as a button icon, in the accent colour and in the warning colour.
std::unique_ptr<QWidget> symbolTable(const QString &theme)
{
    const QString previous = QIcon::themeName();
    if (!theme.isEmpty())
        QIcon::setThemeName(theme);
    auto result = std::make_unique<QWidget>();
    auto *grid = new QGridLayout(result.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    const QStringList names = SymbolIcon::symbolNames();
    const int rows = int((names.size() + 1) / 2);
    for (int i = 0; i < names.size(); ++i) {
        const int row = i % rows;
        const int column = (i / rows) * 4;
        // A theme icon follows the current theme when painted: keep its picture of now.
        auto *button = new QPushButton(QIcon(SymbolIcon::icon(names[i]).pixmap(16)), QString());
        button->setFlat(true);
        grid->addWidget(button, row, column);
        grid->addWidget(Look::symbolLabel(names[i], 16, Look::color(Brand::primary), result.get()), row, column + 1);
        grid->addWidget(Look::symbolLabel(names[i], 16, Look::color(Brand::warning), result.get()), row, column + 2);
        auto *name = new QLabel(names[i] + QStringLiteral(" → ") + SymbolIcon::themeName(names[i]));
        name->setFont(Look::font(11));
        grid->addWidget(name, row, column + 3);
    }
    // The icons are made now; the theme may go back before the picture is taken.
    QIcon::setThemeName(previous);
    return result;
}

// A card as it floats over other windows: on a desktop-like backdrop, light or dark.
std::unique_ptr<QWidget> onBackdrop(QWidget *card, const QColor &desktop)
{
    auto result = std::make_unique<QWidget>();
    result->setAutoFillBackground(true);
    QPalette palette = result->palette();
    palette.setColor(QPalette::Window, desktop);
    result->setPalette(palette);
    auto *layout = new QVBoxLayout(result.get());
    layout->setContentsMargins(30, 30, 30, 30);
    card->setParent(result.get());
    layout->addWidget(card);
    return result;
}

const QColor lightDesktop(214, 219, 226);
const QColor darkDesktop(58, 62, 70);

std::unique_ptr<QWidget> correctionCard(const QString &recognized, const QString &corrected, const QColor &desktop)
{
    return onBackdrop(new CorrectionSuggestionView(CorrectionSuggestion(recognized, corrected, QStringLiteral("Mail"))),
                      desktop);
}

// The tray icon in its three states (and the one for the work after a recording) on a light and a
// dark panel, each drawn in the panel's text colour as the palette gives it.
class TrayIconStrip final : public QWidget {
public:
    TrayIconStrip() { setFixedSize(2 * kMargin + kStates * kPitch + kLabel, 2 * kPanel); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const struct {
            QColor panel;
            QColor text;
            const char *name;
        } panels[] = {{QColor(236, 236, 236), QColor(46, 52, 54), "hell"}, {QColor(36, 36, 38), QColor(238, 238, 236), "dunkel"}};
        const TrayIcon::State states[] = {TrayIcon::State::idle, TrayIcon::State::recording, TrayIcon::State::busy,
                                          TrayIcon::State::error};
        const QPalette saved = QApplication::palette();
        for (int row = 0; row < 2; ++row) {
            const QRect strip(0, row * kPanel, width(), kPanel);
            painter.fillRect(strip, panels[row].panel);
            QPalette palette = saved;
            palette.setColor(QPalette::WindowText, panels[row].text);
            QApplication::setPalette(palette);
            painter.setPen(panels[row].text);
            painter.drawText(QRect(kMargin, strip.top(), kLabel, kPanel), Qt::AlignVCenter, QString::fromUtf8(panels[row].name));
            for (int i = 0; i < kStates; ++i) {
                const QRect cell(kMargin + kLabel + i * kPitch, strip.top() + (kPanel - kIcon) / 2, kIcon, kIcon);
                TrayIcon::icon(states[i]).paint(&painter, cell);
            }
        }
        QApplication::setPalette(saved);
    }

private:
    static constexpr int kStates = 4;
    static constexpr int kIcon = 22;
    static constexpr int kPitch = 40;
    static constexpr int kPanel = 36;
    static constexpr int kMargin = 12;
    static constexpr int kLabel = 60;
};

const ShotRegistration shots({
    {QStringLiteral("shell-tray-icons"), [] { return std::unique_ptr<QWidget>(new TrayIconStrip); }},
    {QStringLiteral("shell-correction-card"),
     [] { return correctionCard(QStringLiteral("maier"), QStringLiteral("Meyer"), lightDesktop); }},
    {QStringLiteral("shell-correction-card-three-words"),
     [] { return correctionCard(QStringLiteral("frau von der"), QStringLiteral("Vonderlinde"), darkDesktop); }},
    {QStringLiteral("shell-marrow-hint-card"), [] { return onBackdrop(new MarrowHintView, lightDesktop); }},
    {QStringLiteral("shell-marrow-hint-card-dark"), [] { return onBackdrop(new MarrowHintView, darkDesktop); }},
    {QStringLiteral("shell-about-window"),
     [] {
         // As the program sets it at start.
         QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
         return std::unique_ptr<QWidget>(new AboutView(shotWorkspace()));
     }},
    {QStringLiteral("shell-marrow-window"), [] { return std::unique_ptr<QWidget>(new MarrowView(shotWorkspace())); }},
    {QStringLiteral("shell-form-section"), formSection},
    {QStringLiteral("shell-shared-pieces"), sharedPieces},
    {QStringLiteral("shell-notice-narrow"), narrowNotice},
    {QStringLiteral("shell-symbols-own"), [] { return symbolTable(QStringLiteral("hicolor")); }},
    {QStringLiteral("shell-symbols-adwaita"), [] { return symbolTable(QStringLiteral("Adwaita")); }},
});

} // namespace
