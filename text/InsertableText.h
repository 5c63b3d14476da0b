#pragma once

#include <QString>

// What of a text may reach a target field or be stored: no C0 or C1 control character other than
// line feed and tab, and none of the bidirectional overrides and isolates that make a text read
// otherwise than it is stored. Line feed and tab stay: the passes make line feeds of "neue Zeile"
// and "neuer Absatz", and text blocks hold both. One rule for the model server's answer (refused
// when it breaks it), the recognizer's text, the text after the passes and every insertion.
namespace InsertableText {

bool isForbidden(char16_t c);
// The text without its forbidden characters; the same text when it has none.
QString cleaned(const QString &text);

} // namespace InsertableText
