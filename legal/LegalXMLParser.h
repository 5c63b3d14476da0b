#pragma once

#include "legal/LegalSection.h"
#include "legal/SectionRange.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <QList>

#include <atomic>

// Turns one law document of the federal law portal into its numbered sections, its long title,
// its "Stand" version note and its build stamp. One streaming pass, no tree in memory. External
// entities are never loaded; entity expansion is bounded.
class LegalXMLParser {
public:
    struct Result {
        QString name;      // the long title ("langue" of the first norm), untrimmed
        QString stand;
        QString builddate; // the first norm's attribute, unchanged; "" without one
        QList<LegalSection> sections;
    };

    class ParseError : public QuillmarError {
    public:
        explicit ParseError(QString message) : m_message(std::move(message)) {}
        const QString &message() const { return m_message; }
        // "Gesetzestext nicht lesbar: " + the XML reader's message.
        QString errorDescription() const override;

    private:
        QString m_message;
    };

    // The largest law document is about 3 MB.
    static constexpr qsizetype kMaxDocumentSize = 16 * 1024 * 1024;

    // Throws ParseError when the document is not well-formed, would make more text than any law,
    // or when `stop` is set while it is read; nothing of it is kept then.
    static Result parse(const QByteArray &xml, const QList<SectionRange> &priorityRanges,
                        const std::atomic<bool> *stop = nullptr);
};
