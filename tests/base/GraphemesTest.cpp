#include "base/Graphemes.h"

#include <gtest/gtest.h>

namespace {

TEST(Graphemes, CountsWhatTheUserSeesAsOneCharacter)
{
    const struct {
        const char16_t *text;
        qsizetype characters;
    } cases[] = {
        {u"", 0},
        {u"abc", 3},
        {u"e\u0301te\u0301", 3},              // combining accents stay with their letter
        {u"\U0001F469\u200D\u2696\uFE0F", 1}, // one emoji of four code points and a surrogate pair
        {u"\U0001F600x", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Graphemes::count(QString::fromUtf16(c.text)), c.characters) << QString::fromUtf16(c.text).toStdString();
}

TEST(Graphemes, TheEndOfTheFirstCharactersNeverCutsOneInTwo)
{
    const QString text = QString::fromUtf16(u"ae\u0301\U0001F600z");
    EXPECT_EQ(Graphemes::endOfFirst(text, 0), 0);
    EXPECT_EQ(Graphemes::endOfFirst(text, 2), 3);
    EXPECT_EQ(Graphemes::endOfFirst(text, 3), 5);
    EXPECT_EQ(Graphemes::endOfFirst(text, 4), text.size());
    EXPECT_EQ(Graphemes::endOfFirst(text, 5), std::nullopt);
}

} // namespace
