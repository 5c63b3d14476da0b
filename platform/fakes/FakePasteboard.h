#pragma once

#include "platform/services/Pasteboard.h"

// Test double: items in memory, every write recorded in a transcript
// ("clear", "setString(Hallo)", "writeItems(2)").
class FakePasteboard final : public Pasteboard {
public:
    struct Entry {
        QString type;
        std::optional<QByteArray> data; // none: the type is offered but cannot be read
    };
    using Item = std::vector<Entry>;

    bool isAvailable() const override { return true; }
    std::vector<QStringList> itemTypes() const override;
    std::optional<QByteArray> data(int item, const QString &type) const override;
    void clear() override;
    void writeItems(const std::vector<PasteboardItem> &items) override;
    void setString(const QString &text) override;
    bool outlivesProgram() const override { return clipboardManagerRuns; }
    // Says "not yet" to this many more questions, as a desktop that takes the contents over late.
    bool isOffered() const override { return unofferedAnswers <= 0 || --unofferedAnswers < 0; }

    // Whether a clipboard manager would take the contents over when the program ends.
    bool clipboardManagerRuns = false;
    mutable int unofferedAnswers = 0;

    // Sets the contents without a transcript line, as another application would.
    void setContents(std::vector<Item> items) { m_items = std::move(items); }
    const std::vector<Item> &contents() const { return m_items; }
    // The plain text of the first item, or none.
    std::optional<QString> string() const;

    const QStringList &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

private:
    std::vector<Item> m_items;
    QStringList m_transcript;
};
