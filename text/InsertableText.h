#pragma once

#include <QString>

#include <optional>

// What of a text may reach a target field or be stored: no C0 or C1 control character other than
// line feed and tab; none of the bidirectional overrides, isolates and marks (U+061C, U+200E,
// U+200F) that make a text read otherwise than it is stored; no line or paragraph separator
// (U+2028, U+2029), which fields take as a break the text does not show; no byte order mark
// (U+FEFF) and no tag character (U+E0000–U+E007F), which hide text nobody sees. The zero-width
// space and joiners (U+200B–U+200D) stay: joined scripts need them. Line feed and tab stay: the
// passes make line feeds of "neue Zeile" and "neuer Absatz", and text blocks hold both. One rule
// for the model server's answer (refused when it breaks it), the recognizer's text, the text after
// the passes and every insertion.
namespace InsertableText {

bool isForbidden(char32_t codePoint);
// The first forbidden code point of the text; none when it has none.
std::optional<char32_t> firstForbidden(const QString &text);
// The text without its forbidden characters; the same text when it has none.
QString cleaned(const QString &text);

} // namespace InsertableText
