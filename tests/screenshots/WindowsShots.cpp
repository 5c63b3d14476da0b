#include "Shots.h"

#include "app/DictationHistory.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePasteboard.h"
#include "windows/HistoryModel.h"
#include "windows/HistoryView.h"

#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

using namespace std::chrono_literals;

// The history window over a store of its own in a temporary folder.
class HistoryShot final : public QWidget {
public:
    explicit HistoryShot(bool filled, bool selected)
    {
        if (filled) {
            const QString audio = m_folder.path() + QStringLiteral("/rec.caf");
            QFile file(audio);
            if (file.open(QIODevice::WriteOnly))
                file.write("caff");
            file.close();
            m_history.record(QStringLiteral("Aktenvermerk: Telefonat mit der Betreuten am 05.03.2026. Sie wünscht einen "
                                            "Hausbesuch in der kommenden Woche."),
                             QStringLiteral("LibreOffice Writer"), QStringLiteral("Regelbasiert"), audio);
            m_clock.advance(47min);
            m_history.record(QStringLiteral("Sehr geehrte Damen und Herren,\n\nwir bitten Sie, den Betreuten in die Liste "
                                            "aufzunehmen.\n\nMit freundlichen Grüßen"),
                             QStringLiteral("Thunderbird"), QStringLiteral("Regelbasiert"));
            m_clock.advance(3h);
            m_history.record(QStringLiteral("§ 1814 BGB Voraussetzungen der Betreuung"), QStringLiteral("Kate"),
                             QStringLiteral("Roh"));
            if (selected)
                m_model.selection = m_history.entries().at(1);
        }
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new HistoryView(m_model, nullptr, this));
        resize(780, 520);
    }

private:
    QTemporaryDir m_folder;
    FakeClock m_clock{QDateTime(QDate(2026, 12, 18), QTime(9, 12), QTimeZone::systemTimeZone())};
    DictationHistory m_history{m_folder.path(), m_clock};
    FakePasteboard m_pasteboard;
    HistoryModel m_model{m_history, m_pasteboard, m_clock};
};

const ShotRegistration shots({
    {QStringLiteral("history-empty"), [] { return std::make_unique<HistoryShot>(false, false); }},
    {QStringLiteral("history-list"), [] { return std::make_unique<HistoryShot>(true, false); }},
    {QStringLiteral("history-selected"), [] { return std::make_unique<HistoryShot>(true, true); }},
});

} // namespace
