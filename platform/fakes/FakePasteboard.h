#pragma once

#include "platform/services/Pasteboard.h"

class FakeClock;

// Test double: items in memory, every write recorded in a transcript
// ("clear", "setString(Hallo)", "writeItems(2)"), every budgeted read in reads().
class FakePasteboard final : public Pasteboard {
public:
    struct Entry {
        QString type;
        std::optional<QByteArray> data; // none: the type is offered but cannot be read
        // How long its owner takes to hand it over, on `clock`.
        std::chrono::milliseconds takes{0};
    };
    using Item = std::vector<Entry>;

    bool isAvailable() const override { return true; }
    std::vector<QStringList> itemTypes() const override;
    std::optional<QByteArray> data(int item, const QString &type) const override;
    // Advances `clock` by the entry's time, or by the budget's when that is less.
    PasteboardRead read(int item, const QString &type, const PasteboardReadBudget &budget) const override;
    void clear() override;
    void writeItems(const std::vector<PasteboardItem> &items) override;
    void setString(const QString &text) override;
    bool outlivesProgram() const override { return clipboardManagerRuns; }
    // Says "not yet" to this many more questions, as a desktop that takes the contents over late.
    bool isOffered() const override { return unofferedAnswers <= 0 || --unofferedAnswers < 0; }

    // Whether a clipboard manager would take the contents over when the program ends.
    bool clipboardManagerRuns = false;
    // The clock a budgeted read spends its time on; none: reads take no time.
    FakeClock *clock = nullptr;
    mutable int unofferedAnswers = 0;

    // Sets the contents without a transcript line, as another application would.
    void setContents(std::vector<Item> items)
    {
        m_items = std::move(items);
        m_reads.clear();
    }
    const std::vector<Item> &contents() const { return m_items; }
    // The plain text of the first item, or none.
    std::optional<QString> string() const;

    const QStringList &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }
    // The types a budgeted read was asked for, in order.
    const QStringList &reads() const { return m_reads; }

private:
    const Entry *find(int item, const QString &type) const;

    std::vector<Item> m_items;
    QStringList m_transcript;
    mutable QStringList m_reads;
};
