// The history window over a long history: opening it, a key typed into its search, and a
// dictation recorded while it is open, each on the main thread, beside the goals they must meet.
// The history is generated: 10,000 and 100 entries of dictation-like text.

#include "app/DictationHistory.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePasteboard.h"
#include "platform/fakes/FakeRecordingPlayer.h"
#include "windows/HistoryModel.h"
#include "windows/HistoryView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1.0;
}

double millisecondsOf(const std::function<void()> &job)
{
    QElapsedTimer clock;
    clock.start();
    job();
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// About 650 bytes of dictation per entry, newest first, one a quarter of an hour before the next.
QByteArray generatedIndex(int count, const QDateTime &newest)
{
    static const char *const words[] = {
        "der",        "Betreuer",   "hat",     "mit",       "der",      "Betreuten", "am",        "Montag",
        "telefoniert", "und",       "einen",   "Hausbesuch", "vereinbart", "Gericht", "Genehmigung", "Antrag",
        "Vermögen",   "Konto",      "Pflegeheim", "Ärztin",  "Schreiben", "Frist",    "Bescheid",  "Widerspruch",
        "Rente",      "Wohnung",    "Miete",   "Vermerk",   "über",     "das",       "Gespräch",  "wegen"};
    std::mt19937 random(35);
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    QJsonArray array;
    for (int n = 0; n < count; ++n) {
        QString text;
        while (text.size() < 640) {
            text += QString::fromUtf8(words[pick(random)]);
            text += (pick(random) % 9 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        const QDateTime date = newest.addSecs(-900LL * n);
        array.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                 {"date", date.toUTC().toString(Qt::ISODate)},
                                 {"text", text},
                                 {"appName", n % 3 == 0 ? "Thunderbird" : "LibreOffice Writer"},
                                 {"engine", "PocketSphinx"},
                                 {"wordCount", qint64(text.count(u' '))}});
    }
    return QJsonDocument(array).toJson();
}

// Every event the change queued is handled and the window painted, as a user would see it.
void settle(QWidget &window)
{
    QApplication::processEvents();
    window.repaint();
}

void report(const char *what, int entries, double ms, const char *goal, double limit)
{
    std::printf("%-44s %6d entries %9.2f ms   goal %-8s %-8s load %5.2f\n", what, entries, ms, goal,
                limit <= 0 ? "" : (ms < limit ? "met" : "NOT met"), loadAverage());
}

void run(int entries)
{
    QTemporaryDir folder;
    const QDateTime now(QDate(2026, 12, 18), QTime(9, 0), QTimeZone::systemTimeZone());
    {
        QFile index(folder.path() + QStringLiteral("/Verlauf.json"));
        if (!index.open(QIODevice::WriteOnly))
            return;
        index.write(generatedIndex(entries, now));
    }
    FakeClock clock(now.addSecs(60));
    FakePasteboard pasteboard;
    FakeRecordingPlayer player;

    std::vector<double> loads;
    std::vector<double> opens;
    std::vector<double> keys;
    std::vector<double> firstKeys;
    std::vector<double> records;
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<DictationHistory> history;
        loads.push_back(millisecondsOf([&] { history = std::make_unique<DictationHistory>(folder.path(), clock); }));
        // The window makes its model when it opens.
        std::unique_ptr<HistoryView> view;
        opens.push_back(millisecondsOf([&] {
            view = std::make_unique<HistoryView>(std::make_unique<HistoryModel>(*history, pasteboard, player, clock));
            view->resize(780, 520);
            view->show();
            settle(*view);
        }));
        auto *search = view->findChild<QLineEdit *>(QStringLiteral("historySearch"));
        const QString typed = QStringLiteral("betreuerx");
        for (qsizetype i = 1; i <= typed.size(); ++i) {
            const double ms = millisecondsOf([&] {
                search->setText(typed.left(i));
                settle(*view);
            });
            (i == 1 ? firstKeys : keys).push_back(ms);
        }
        search->clear();
        settle(*view);
        for (int n = 0; n < 5; ++n) {
            records.push_back(millisecondsOf([&] {
                history->record(QStringLiteral("Neuer Vermerk zum Gespräch mit der Betreuten, diktiert bei offenem Fenster."),
                                QStringLiteral("Kate"), QStringLiteral("PocketSphinx"));
                settle(*view);
            }));
            // The write runs beside the main thread; the next dictation comes after it.
            history->flush();
            clock.advance(std::chrono::seconds(30));
        }
        view.reset();
        history->deleteEntry(history->entries().first());
        history.reset();
        // Back to the generated file for the next round.
        QFile index(folder.path() + QStringLiteral("/Verlauf.json"));
        if (index.open(QIODevice::WriteOnly))
            index.write(generatedIndex(entries, now));
    }
    report("store load (program start, no goal)", entries, median(loads), "-", 0);
    report("window opens", entries, median(opens), "< 100 ms", 100);
    report("first key into the search", entries, median(firstKeys), "< 16 ms", 16);
    report("a later key into the search, median", entries, median(keys), "< 16 ms", 16);
    report("a later key into the search, slowest", entries, maximum(keys), "< 16 ms", 16);
    report("recording a dictation, window open, median", entries, median(records), "< 16 ms", 16);
    report("recording a dictation, window open, slowest", entries, maximum(records), "< 16 ms", 16);
}

} // namespace

int main(int argc, char **argv)
{
    // The log goes to a throw-away folder, not the user's; no display is needed.
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("load average before: %.2f\n", loadAverage());
    for (const int entries : {10'000, 100})
        run(entries);
    std::printf("load average after: %.2f\n", loadAverage());
    return 0;
}
