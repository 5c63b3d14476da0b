#include "legal/GermanNumberWords.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(GermanNumberWords, ParsesSimpleAndCompoundWords)
{
    struct Case {
        const char *word;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {"Dreißig", 30},
        {"einundzwanzig", 21},
        {"zweiundachtzig", 82},
        {"neunundneunzig", 99},
        {"einundfünfzig", 51},
        {"elfundzwanzig", std::nullopt},
        {"undzwanzig", std::nullopt},
        {"hundert", 100},
        {"tausend", 1000},
        {"einhundert", 100},
        {"zweitausenddreihundertvierundfünfzig", 2354},
        {"elfhundert", 1100},
        {"achtzehnhundertvierzehn", 1814},
        {"hunderttausend", 100000},
        {"hundertundeins", std::nullopt},
        {"ZWÖLF", 12},
        {"zwoelf", 12},
        {" zwo ", 2},
        {"\tvier\t", 4},
        {"Null", 0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"acht,", std::nullopt},
        {"\nacht", std::nullopt},
        {"paragraph", std::nullopt},
        // Each further "tausend" is in the tail and adds: 1000 + (1000 + …).
        {"tausendtausendtausend", 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(GermanNumberWords::parseWord(QString::fromUtf8(c.word)), c.value);
        EXPECT_EQ(GermanNumberWords::isNumberWord(QString::fromUtf8(c.word)), c.value.has_value());
    }
}

TEST(GermanNumberWords, RunsOfWordsGiveDigitsByConcatenationOrBySum)
{
    struct Case {
        QStringList words;
        std::optional<QString> digits;
    };
    const Case cases[] = {
        {{"siebzehn"}, "17"},
        {{"achtzehnhundertvierzehn"}, "1814"},
        {{"eins", "acht", "eins", "vier"}, "1814"},
        {{"zwanzig", "drei"}, "203"},
        {{"hundert", "zwei"}, "102"},
        {{"zwei", "hundert"}, "102"},
        {{"achtzehnhundertvierzehn", "ein"}, "1815"},
        {{"eins", "bgb"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(GermanNumberWords::digits(c.words), c.digits);
    }
}
