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
