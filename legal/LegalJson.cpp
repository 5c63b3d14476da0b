#include "legal/LegalJson.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace LegalJson {

namespace {

constexpr int kMaxDepth = 256;
// Integers written with a fraction or exponent are accepted while a double holds them exactly.
constexpr double kExactDoubleLimit = 9007199254740992.0; // 2^53

void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString DecodeError::errorDescription() const
{
    return QStringLiteral("Die Daten konnten nicht gelesen werden, da sie nicht das korrekte Format haben. (")
        + m_detail + QLatin1Char(')');
}

Reader::Reader(QByteArrayView json)
    : m_begin(json.data()),
      m_p(json.data()),
      m_end(json.data() + json.size()),
      // Stateless so that every string is checked on its own; a leading U+FEFF is kept as text.
      m_decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
}

void Reader::fail(const QString &what) const
{
    throw DecodeError(what + QStringLiteral(" bei Byte ") + QString::number(m_p - m_begin));
}

void Reader::skipWhitespace()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
        ++m_p;
}

bool Reader::consume(char c)
{
    if (m_p < m_end && *m_p == c) {
        ++m_p;
        return true;
    }
    return false;
}

void Reader::expect(char c, const char *what)
{
    if (!consume(c))
        fail(QString::fromUtf8(what));
}

QByteArrayView Reader::readStringBytes(bool *ascii)
{
    expect('"', "Text erwartet");
    const char *start = m_p;
    bool escaped = false;
    bool plain = true;
    // Eight bytes at a time while none is a quote, a backslash or a control character; the texts
    // run to megabytes and this is most of the decoding time.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    quint64 seenHigh = 0;
    for (;;) {
        while (m_end - m_p >= 8) {
            quint64 word;
            std::memcpy(&word, m_p, 8);
            const quint64 quote = word ^ (ones * '"');
            const quint64 backslash = word ^ (ones * '\\');
            const quint64 special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)
                | ((word - ones * 0x20) & ~word);
            if (special & highs)
                break;
            seenHigh |= word;
            m_p += 8;
        }
        if (m_p >= m_end)
            break;
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '"')
            break;
        if (c == '\\') {
            if (m_end - m_p < 2)
                fail(QStringLiteral("Text ohne Ende"));
            escaped = true;
            m_p += 2;
            continue;
        }
        if (c < 0x20)
            fail(QStringLiteral("Steuerzeichen im Text"));
        seenHigh |= c;
        ++m_p;
    }
    if (seenHigh & highs)
        plain = false;
    if (m_p >= m_end)
        fail(QStringLiteral("Text ohne Ende"));
    const char *stop = m_p;
    ++m_p; // closing quote
    if (!escaped) {
        *ascii = plain;
        return QByteArrayView(start, stop - start);
    }

    m_buffer.clear();
    const char *q = start;
    while (q < stop) {
        if (*q != '\\') {
            const auto *next = static_cast<const char *>(std::memchr(q, '\\', size_t(stop - q)));
            const char *runEnd = next ? next : stop;
            m_buffer.append(q, runEnd - q);
            q = runEnd;
            continue;
        }
        ++q;
        if (q >= stop)
            fail(QStringLiteral("Ungültige Escape-Folge"));
        const char e = *q++;
        switch (e) {
        case '"': m_buffer.append('"'); break;
        case '\\': m_buffer.append('\\'); break;
        case '/': m_buffer.append('/'); break;
        case 'b': m_buffer.append('\b'); break;
        case 'f': m_buffer.append('\f'); break;
        case 'n': m_buffer.append('\n'); break;
        case 'r': m_buffer.append('\r'); break;
        case 't': m_buffer.append('\t'); break;
        case 'u': {
            const auto unit = [&]() -> char32_t {
                if (stop - q < 4)
                    fail(QStringLiteral("Ungültige Escape-Folge"));
                char32_t value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(q[i]);
                    if (digit < 0)
                        fail(QStringLiteral("Ungültige Escape-Folge"));
                    value = value * 16 + char32_t(digit);
                }
                q += 4;
                return value;
            };
            char32_t code = unit();
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (stop - q < 6 || q[0] != '\\' || q[1] != 'u')
                    fail(QStringLiteral("Einzelnes Ersatzzeichen"));
                q += 2;
                const char32_t low = unit();
                if (low < 0xDC00 || low > 0xDFFF)
                    fail(QStringLiteral("Einzelnes Ersatzzeichen"));
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                fail(QStringLiteral("Einzelnes Ersatzzeichen"));
            }
            plain = plain && code < 0x80;
            appendUtf8(m_buffer, code);
            break;
        }
        default:
            fail(QStringLiteral("Ungültige Escape-Folge"));
        }
    }
    *ascii = plain;
    return QByteArrayView(m_buffer);
}

QString Reader::readString()
{
    skipWhitespace();
    if (m_p >= m_end || *m_p != '"')
        fail(QStringLiteral("Text erwartet"));
    bool ascii = true;
    const QByteArrayView bytes = readStringBytes(&ascii);
    if (ascii)
        return QString::fromLatin1(bytes);
    QString text = m_decoder(bytes);
    if (m_decoder.hasError())
        fail(QStringLiteral("Ungültiges UTF-8"));
    return text;
}

QByteArrayView Reader::readUtf8String()
{
    skipWhitespace();
    if (m_p >= m_end || *m_p != '"')
        fail(QStringLiteral("Text erwartet"));
    bool ascii = true;
    const QByteArrayView bytes = readStringBytes(&ascii);
    // The same rule as the decoder's in readString(), without making the UTF-16 copy.
    if (!ascii && !bytes.isValidUtf8())
        fail(QStringLiteral("Ungültiges UTF-8"));
    return bytes;
}

qint64 Reader::readInteger()
{
    skipWhitespace();
    const char *start = m_p;
    consume('-');
    if (m_p >= m_end || *m_p < '0' || *m_p > '9')
        fail(QStringLiteral("Ganzzahl erwartet"));
    if (*m_p == '0') {
        ++m_p;
    } else {
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }
    bool decimal = false;
    if (consume('.')) {
        decimal = true;
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            fail(QStringLiteral("Ungültige Zahl"));
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        decimal = true;
        ++m_p;
        if (!consume('+'))
            consume('-');
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            fail(QStringLiteral("Ungültige Zahl"));
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }
    const QByteArrayView token(start, m_p - start);
    if (!decimal) {
        bool ok = false;
        const qint64 value = token.toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("Ganzzahl zu groß"));
        return value;
    }
    bool ok = false;
    const double value = token.toDouble(&ok);
    if (!ok || std::trunc(value) != value || std::fabs(value) > kExactDoubleLimit)
        fail(QStringLiteral("Ganzzahl erwartet"));
    return static_cast<qint64>(value);
}

bool Reader::readBool()
{
    skipWhitespace();
    const auto literal = [this](QByteArrayView word) {
        if (m_end - m_p >= word.size() && QByteArrayView(m_p, word.size()) == word) {
            m_p += word.size();
            return true;
        }
        return false;
    };
    if (literal("true"))
        return true;
    if (literal("false"))
        return false;
    fail(QStringLiteral("Wahrheitswert erwartet"));
}

void Reader::skipValue()
{
    skipValue(0);
}

void Reader::skipValue(int depth)
{
    if (depth > kMaxDepth)
        fail(QStringLiteral("Zu tief verschachtelt"));
    skipWhitespace();
    if (m_p >= m_end)
        fail(QStringLiteral("Wert erwartet"));
    switch (*m_p) {
    case '{':
        readObject([&](QByteArrayView) { skipValue(depth + 1); });
        return;
    case '[':
        readArray([&] { skipValue(depth + 1); });
        return;
    case '"':
        readString();
        return;
    case 't':
    case 'f':
        readBool();
        return;
    case 'n':
        if (m_end - m_p >= 4 && QByteArrayView(m_p, 4) == "null") {
            m_p += 4;
            return;
        }
        fail(QStringLiteral("Wert erwartet"));
    default: {
        // Any JSON number, integral or not.
        const char *start = m_p;
        consume('-');
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            fail(QStringLiteral("Wert erwartet"));
        while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.' || *m_p == 'e' || *m_p == 'E'
                               || *m_p == '+' || *m_p == '-'))
            ++m_p;
        bool ok = false;
        (void)QByteArrayView(start, m_p - start).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("Ungültige Zahl"));
    }
    }
}

QByteArrayView Reader::skipRaw()
{
    skipWhitespace();
    const char *start = m_p;
    skipRaw(0);
    return QByteArrayView(start, m_p - start);
}

void Reader::skipRaw(int depth)
{
    if (depth > kMaxDepth)
        fail(QStringLiteral("Zu tief verschachtelt"));
    skipWhitespace();
    if (m_p >= m_end)
        fail(QStringLiteral("Wert erwartet"));
    switch (*m_p) {
    case '{':
        readObject([&](QByteArrayView) { skipRaw(depth + 1); });
        return;
    case '[':
        readArray([&] { skipRaw(depth + 1); });
        return;
    case '"': {
        bool ascii = true;
        readStringBytes(&ascii);
        return;
    }
    default:
        skipValue(depth);
    }
}

void Reader::finish()
{
    skipWhitespace();
    if (m_p != m_end)
        fail(QStringLiteral("Zeichen nach dem Dokument"));
}

void appendString(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    while (p < end) {
        const char *run = p;
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        out.append(run, p - run);
        if (p >= end)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    out.append('"');
}

void appendKey(QByteArray &out, const char *key)
{
    out.append('"');
    out.append(key);
    out.append("\":");
}

void appendInteger(QByteArray &out, qint64 value)
{
    out.append(QByteArray::number(value));
}

void appendBool(QByteArray &out, bool value)
{
    out.append(value ? "true" : "false");
}

} // namespace LegalJson
