#pragma once

#include "legal/LegalCorpusFile.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The loaded corpus as the program keeps it: each law's strings in one UTF-8 pool (a repeated
// outline path stored once), a small fixed record per section and the section ids sorted for
// lookups. A LegalSection is made only when one is asked for; the corpus as QStrings would be
// about twice the size. Never changed after it is made, so any thread may read it.
class CompactCorpus final {
public:
    // A string in its law's pool.
    struct Text {
        quint32 offset = 0;
        quint32 size = 0;
    };
    struct Section {
        qint64 number = 0;
        Text id;
        Text suffix;
        Text label;
        Text title;
        Text path;
        Text text;
        bool priority = false;
    };
    struct Law {
        QString abbr;
        QString upperAbbr;
        QString name;
        qint64 tier = 0;
        QString slug;
        QString stand;
        QString builddate;
        QString source;
        std::vector<Section> sections;
        // Section indices sorted by id; a repeated id keeps corpus order among its copies.
        std::vector<quint32> byId;

        // The strings of the sections, one block cut to its size.
        std::unique_ptr<char, decltype(&std::free)> pool{nullptr, &std::free};

        std::string_view bytes(Text text) const { return {pool.get() + text.offset, text.size}; }
        QString string(Text text) const;
    };

    // As strict as LegalCorpusFile::decode, with the same errors; throws LegalJson::DecodeError.
    // `partEnds` may tell where the writer cut the document before each law
    // (LegalCorpusFormat::Inflated), which spares the pass that finds the laws.
    static CompactCorpus decode(QByteArrayView json, const QList<qsizetype> &partEnds = {});
    static CompactCorpus fromLaws(const QList<LegalLaw> &laws, QString generated = {});

    const QString &generated() const { return m_generated; }
    const std::vector<Law> &laws() const { return m_laws; }
    qsizetype sectionCount() const;

    // The law a (case-insensitive) abbreviation names; of two that upper-case alike, the later.
    std::optional<size_t> lawNamed(const QString &abbr) const;
    // The section with this exact id; of repeated ids, the last in corpus order.
    std::optional<size_t> find(size_t law, QStringView id) const;

    LegalSection section(size_t law, size_t index) const;
    LegalLaw law(size_t index) const;
    QList<LegalLaw> materialise() const;

private:
    explicit CompactCorpus(QString generated) : m_generated(std::move(generated)) {}
    void indexLaws();

    QString m_generated;
    std::vector<Law> m_laws;
    QHash<QString, size_t> m_lawByUpperAbbr;
};
