#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// Strict JSON reading and compact writing for the corpus and manifest files. The corpus runs to
// many megabytes, so this reads straight from the bytes into the records instead of building a
// generic tree first.
namespace LegalJson {

class DecodeError : public QuillmarError {
public:
    explicit DecodeError(QString detail) : m_detail(std::move(detail)) {}
    const QString &detail() const { return m_detail; }
    QString errorDescription() const override;

private:
    QString m_detail;
};

class Reader {
public:
    explicit Reader(QByteArrayView json);

    // Calls onKey(key) for each member; onKey must consume the member's value.
    template <typename OnKey>
    void readObject(OnKey &&onKey);
    // Calls onElement() for each element; it must consume the element.
    template <typename OnElement>
    void readArray(OnElement &&onElement);

    QString readString();
    // The next string as UTF-8, unescaped and checked as readString() checks it. The view lasts
    // until the next read.
    QByteArrayView readUtf8String();
    qint64 readInteger();
    bool readBool();
    void skipValue();
    // The bytes of the next value, passed over by its structure alone: its strings are not
    // decoded, so a value taken this way must still be read to be known as valid.
    QByteArrayView skipRaw();
    // Only white space may follow the document.
    void finish();

    [[noreturn]] void fail(const QString &what) const;

private:
    void skipWhitespace();
    bool consume(char c);
    void expect(char c, const char *what);
    // The next string's bytes without its quotes, unescaped into m_buffer when needed.
    QByteArrayView readStringBytes(bool *ascii);
    void skipValue(int depth);
    void skipRaw(int depth);

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    QByteArray m_buffer;
    QStringDecoder m_decoder;
};

template <typename OnKey>
void Reader::readObject(OnKey &&onKey)
{
    skipWhitespace();
    expect('{', "Objekt erwartet");
    skipWhitespace();
    if (consume('}'))
        return;
    for (;;) {
        skipWhitespace();
        bool ascii = true;
        QByteArrayView key = readStringBytes(&ascii);
        // An unescaped key points into the document; an escaped one into the buffer, which the
        // value's own strings reuse.
        QByteArray copy;
        if (key.data() < m_begin || key.data() >= m_end) {
            copy = key.toByteArray();
            key = copy;
        }
        skipWhitespace();
        expect(':', "Doppelpunkt erwartet");
        onKey(key);
        skipWhitespace();
        if (consume(','))
            continue;
        expect('}', "Komma oder Objektende erwartet");
        return;
    }
}

template <typename OnElement>
void Reader::readArray(OnElement &&onElement)
{
    skipWhitespace();
    expect('[', "Liste erwartet");
    skipWhitespace();
    if (consume(']'))
        return;
    for (;;) {
        onElement();
        skipWhitespace();
        if (consume(','))
            continue;
        expect(']', "Komma oder Listenende erwartet");
        return;
    }
}

void appendString(QByteArray &out, QStringView text);
// Writes "key": (the key is plain ASCII).
void appendKey(QByteArray &out, const char *key);
void appendInteger(QByteArray &out, qint64 value);
void appendBool(QByteArray &out, bool value);

} // namespace LegalJson
