#include "legal/LegalCorpusReading.h"

#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <numeric>

using LegalJson::Reader;

namespace LegalCorpusReading {

std::optional<Outline> outline(QByteArrayView json)
{
    Outline found;
    bool seenGenerated = false;
    int lawLists = 0;
    try {
        Reader reader(json);
        reader.readObject([&](QByteArrayView key) {
            if (key == "generated") {
                found.generated = reader.readString();
                seenGenerated = true;
            } else if (key == "laws") {
                ++lawLists;
                reader.readArray([&] { found.laws.append(reader.skipRaw()); });
            } else {
                reader.skipValue();
            }
        });
        reader.finish();
    } catch (const QuillmarError &) {
        return std::nullopt;
    }
    if (!seenGenerated || lawLists != 1)
        return std::nullopt;
    return found;
}

QByteArray opening(const QString &generated)
{
    QByteArray out("{");
    LegalJson::appendKey(out, "generated");
    LegalJson::appendString(out, generated);
    out.append(',');
    LegalJson::appendKey(out, "laws");
    out.append('[');
    return out;
}

std::optional<Outline> outlineFromParts(QByteArrayView json, const QList<qsizetype> &partEnds)
{
    if (partEnds.size() < 2 || partEnds.last() != json.size())
        return std::nullopt;
    const qsizetype openingEnd = partEnds.first();
    const qsizetype closingStart = partEnds.at(partEnds.size() - 2);
    if (openingEnd <= 0 || closingStart < openingEnd || closingStart > json.size())
        return std::nullopt;
    // Only the writer's own opening and closing: any other shape is for the pass over the structure.
    if (json.sliced(closingStart) != "]}")
        return std::nullopt;
    const QByteArray shell = json.first(openingEnd).toByteArray() + "]}";
    std::optional<Outline> found = outline(shell);
    if (!found || !found->laws.isEmpty() || opening(found->generated) != json.first(openingEnd))
        return std::nullopt;
    for (qsizetype i = 1; i + 1 < partEnds.size(); ++i) {
        qsizetype start = partEnds.at(i - 1);
        const qsizetype end = partEnds.at(i);
        if (end <= start)
            return std::nullopt;
        if (i > 1) {
            if (json.at(start) != ',')
                return std::nullopt;
            ++start;
        }
        found->laws.append(json.sliced(start, end - start));
    }
    return found;
}

bool readLawsInParallel(const QList<QByteArrayView> &laws,
                        const std::function<void(qsizetype index, Reader &reader)> &readLaw)
{
    std::atomic<bool> failed = false;
    QList<qsizetype> order(laws.size());
    std::iota(order.begin(), order.end(), 0);
    QtConcurrent::blockingMap(order, [&](qsizetype i) {
        try {
            Reader reader(laws[i]);
            readLaw(i, reader);
            reader.finish();
        } catch (const QuillmarError &) {
            failed = true;
        }
    });
    return !failed;
}

} // namespace LegalCorpusReading
