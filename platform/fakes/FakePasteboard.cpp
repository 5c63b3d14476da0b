#include "platform/fakes/FakePasteboard.h"

#include "platform/fakes/FakeClock.h"

std::vector<QStringList> FakePasteboard::itemTypes() const
{
    std::vector<QStringList> types;
    for (const Item &item : m_items) {
        QStringList list;
        for (const Entry &entry : item)
            list << entry.type;
        types.push_back(list);
    }
    return types;
}

const FakePasteboard::Entry *FakePasteboard::find(int item, const QString &type) const
{
    if (item < 0 || item >= int(m_items.size()))
        return nullptr;
    const Entry *found = nullptr;
    for (const Entry &entry : m_items[std::size_t(item)]) {
        if (entry.type == type)
            found = &entry;
    }
    return found;
}

std::optional<QByteArray> FakePasteboard::data(int item, const QString &type) const
{
    const Entry *entry = find(item, type);
    return entry ? entry->data : std::nullopt;
}

PasteboardRead FakePasteboard::read(int item, const QString &type, const PasteboardReadBudget &budget) const
{
    m_reads << type;
    const Entry *entry = find(item, type);
    if (!entry || !entry->data)
        return {};
    if (entry->takes > budget.time) {
        if (clock)
            clock->advance(budget.time);
        return {PasteboardRead::Ending::timedOut, {}};
    }
    if (clock)
        clock->advance(entry->takes);
    if (entry->data->size() > budget.bytes)
        return {PasteboardRead::Ending::tooLarge, {}};
    return {PasteboardRead::Ending::read, *entry->data};
}

void FakePasteboard::clear()
{
    m_transcript << QStringLiteral("clear");
    m_items.clear();
}

void FakePasteboard::writeItems(const std::vector<PasteboardItem> &items)
{
    m_transcript << QStringLiteral("writeItems(%1)").arg(items.size());
    m_items.clear();
    for (const PasteboardItem &item : items) {
        Item entries;
        for (const auto &[type, bytes] : item)
            entries.push_back({type, bytes});
        m_items.push_back(entries);
    }
}

void FakePasteboard::setString(const QString &text)
{
    m_transcript << QStringLiteral("setString(%1)").arg(text);
    m_items = {{{plainTextType, text.toUtf8()}}};
}

std::optional<QString> FakePasteboard::string() const
{
    if (m_items.empty())
        return std::nullopt;
    if (const auto bytes = data(0, plainTextType))
        return QString::fromUtf8(*bytes);
    return std::nullopt;
}
