#include "legal/LegalXMLParser.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// One unit in the portal's format.
QByteArray norm(const QByteArray &metadata, const QByteArray &text = {}, const QByteArray &attributes = {})
{
    return "<norm" + attributes + "><metadaten>" + metadata + "</metadaten><textdaten><text format=\"XML\"><Content>"
        + text + "</Content></text><fussnoten/></textdaten></norm>";
}

QByteArray structure(const QByteArray &code, const QByteArray &bez, const QByteArray &titel)
{
    return norm("<gliederungseinheit><gliederungskennzahl>" + code + "</gliederungskennzahl><gliederungsbez>" + bez
                + "</gliederungsbez><gliederungstitel>" + titel + "</gliederungstitel></gliederungseinheit>",
                "<P/>");
}

QByteArray paragraph(const QByteArray &enbez, const QByteArray &text, const QByteArray &titel = "Titel")
{
    return norm("<jurabk>BGB</jurabk><enbez>" + enbez + "</enbez><titel format=\"XML\">" + titel + "</titel>", text);
}

QByteArray document(const QByteArray &norms, const QByteArray &firstAttributes = " builddate=\"20250206223011\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
           "<!DOCTYPE dokumente SYSTEM \"http://www.gesetze-im-internet.de/dtd/1.01/gii-norm.dtd\">"
           "<dokumente builddate=\"20250206223011\">"
        + norm("<jurabk>BGB</jurabk><langue>Bürgerliches Gesetzbuch</langue>"
               "<standangabe><standtyp>Neuf</standtyp><standkommentar>Neugefasst</standkommentar></standangabe>"
               "<standangabe><standtyp> Stand </standtyp><standkommentar> zuletzt geändert </standkommentar></standangabe>"
               "<standangabe><standtyp>Stand</standtyp><standkommentar>später</standkommentar></standangabe>",
               "<P>Eingangsformel</P>", firstAttributes)
        + norms + "</dokumente>";
}

LegalXMLParser::Result parse(const QByteArray &xml, const QList<SectionRange> &ranges = {})
{
    return LegalXMLParser::parse(xml, ranges);
}

} // namespace

TEST(LegalXMLParser, ReadsTitleStandBuildStampAndSections)
{
    const auto result = parse(document(paragraph("§ 1906a", "<P>Text</P>", " Genehmigung ")));
    EXPECT_EQ(result.name, QStringLiteral("Bürgerliches Gesetzbuch"));
    EXPECT_EQ(result.stand, QStringLiteral("zuletzt geändert"));
    EXPECT_EQ(result.builddate, QStringLiteral("20250206223011"));
    ASSERT_EQ(result.sections.size(), 1);
    const LegalSection &s = result.sections[0];
    EXPECT_EQ(s.id, QStringLiteral("1906a"));
    EXPECT_EQ(s.number, 1906);
    EXPECT_EQ(s.suffix, QStringLiteral("a"));
    EXPECT_EQ(s.label, QStringLiteral("§ 1906a"));
    EXPECT_EQ(s.title, QStringLiteral("Genehmigung"));
    EXPECT_EQ(s.text, QStringLiteral("Text"));
    EXPECT_FALSE(s.priority);
}

TEST(LegalXMLParser, HeadingsBecomeIdsNumbersAndSuffixes)
{
    struct Case {
        const char *enbez;
        const char *text;
        bool isSection;
        const char *id;
        qint64 number;
        const char *suffix;
        const char *label;
    };
    const Case cases[] = {
        {"§ 1906a", "<P>x</P>", true, "1906a", 1906, "a", "§ 1906a"},
        {"§§ 1 bis 3", "<P>x</P>", true, "1", 1, "", "§§ 1 bis 3"},
        {"§ 5A", "<P>x</P>", true, "5a", 5, "a", "§ 5A"},
        {"  §\u00A012  ", "<P>x</P>", true, "12", 12, "", "§\u00A012"},
        {"§99999999999999999999", "<P>x</P>", true, "99999999999999999999", 0, "", "§99999999999999999999"},
        {"Art 1", "<P>x</P>", false, "", 0, "", ""},
        {"Anlage 2", "<P>x</P>", false, "", 0, "", ""},
        {"§ 7", "<P> \u00A0\u00A0 </P>", false, "", 0, "", ""},
        {"§ 8", "", false, "", 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enbez);
        const auto result = parse(document(paragraph(c.enbez, c.text)));
        ASSERT_EQ(result.sections.size(), c.isSection ? 1 : 0);
        if (!c.isSection)
            continue;
        const LegalSection &s = result.sections[0];
        EXPECT_EQ(s.id, QString::fromUtf8(c.id));
        EXPECT_EQ(s.number, c.number);
        EXPECT_EQ(s.suffix, QString::fromUtf8(c.suffix));
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
    }
}

TEST(LegalXMLParser, TextBreaksFollowTheElementsAndAreNormalised)
{
    struct Case {
        const char *what;
        const char *xml;
        const char *text;
    };
    const Case cases[] = {
        {"spaces and line feeds", "a\u00A0\u00A0 b  \n\n\n\n  c", "a b\n\nc"},
        {"paragraph with a break", "<P>x<BR/>y</P>", "x\ny"},
        {"two paragraphs", "<P>(1) eins</P><P>(2) zwei</P>", "(1) eins\n\n(2) zwei"},
        {"table row", "<table><tgroup><tbody><row><entry>1</entry><entry>2</entry></row></tbody></tgroup></table>",
         "1 2"},
        {"list", "<P>Satz <DL><DT>1.</DT><DD><LA>eins</LA></DD><DT>2.</DT><DD><LA>zwei</LA></DD></DL></P>",
         "Satz\n1. eins\n2. zwei"},
        {"character references and entities", "<P>&quot;a&quot; &#x3E; &amp;b</P>", "\"a\" > &b"},
        {"CDATA, comments and instructions add nothing", "<P>a<![CDATA[zz]]><!-- c --><?pi x?>b</P>", "ab"},
        {"trailing blanks of a line", "<P>a   <BR/>   b</P>", "a\nb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = parse(document(paragraph("§ 1", c.xml)));
        ASSERT_EQ(result.sections.size(), 1);
        EXPECT_EQ(result.sections[0].text, QString::fromUtf8(c.text));
    }
}

TEST(LegalXMLParser, OutlineLevelsFormThePathOfEachSection)
{
    const QByteArray xml = document(structure("010", "Buch 1", "Allgemeiner Teil") + paragraph("§ 1", "<P>a</P>")
                                    + structure("010020", " Abschnitt 2 ", "") + paragraph("§ 2", "<P>b</P>")
                                    + structure("020", "Buch 2", "Schuldrecht") + paragraph("§ 3", "<P>c</P>")
                                    + structure("02", "", "") + paragraph("§ 4", "<P>d</P>"));
    const auto result = parse(xml);
    ASSERT_EQ(result.sections.size(), 4);
    EXPECT_EQ(result.sections[0].path, QStringLiteral("Buch 1 – Allgemeiner Teil"));
    EXPECT_EQ(result.sections[1].path, QStringLiteral("Buch 1 – Allgemeiner Teil / Abschnitt 2"));
    EXPECT_EQ(result.sections[2].path, QStringLiteral("Buch 2 – Schuldrecht"));
    // A code of two characters is level 0: it clears every deeper level and stands first.
    EXPECT_EQ(result.sections[3].path, QString());
}

TEST(LegalXMLParser, StandBuildStampAndTitleComeOnlyFromTheirFirstOccurrence)
{
    const QByteArray later = norm("<langue>Anderer Titel</langue><enbez>§ 1</enbez>"
                                  "<standangabe><standtyp>Stand</standtyp><standkommentar>C</standkommentar></standangabe>",
                                  "<P>x</P>", " builddate=\"20990101000000\"");
    const auto withoutStamp = parse(document(later, {}));
    EXPECT_EQ(withoutStamp.builddate, QString());
    EXPECT_EQ(withoutStamp.name, QStringLiteral("Bürgerliches Gesetzbuch"));
    EXPECT_EQ(withoutStamp.stand, QStringLiteral("zuletzt geändert"));

    const QByteArray emptyFirst = "<dokumente>"
        + norm("<standangabe><standtyp>Stand</standtyp><standkommentar>  </standkommentar></standangabe>"
               "<standangabe><standtyp>Stand</standtyp><standkommentar>C</standkommentar></standangabe>")
        + "</dokumente>";
    EXPECT_EQ(parse(emptyFirst).stand, QStringLiteral("C"));
}

TEST(LegalXMLParser, MarksPrioritySectionsByTheirNumber)
{
    const auto result = parse(document(paragraph("§ 1813", "<P>x</P>") + paragraph("§ 1814", "<P>x</P>")
                                       + paragraph("§ 1881b", "<P>x</P>") + paragraph("§ 1882", "<P>x</P>")),
                              {SectionRange{1814, 1881}, SectionRange{5, 3}});
    ASSERT_EQ(result.sections.size(), 4);
    EXPECT_FALSE(result.sections[0].priority);
    EXPECT_TRUE(result.sections[1].priority);
    EXPECT_TRUE(result.sections[2].priority);
    EXPECT_FALSE(result.sections[3].priority);
}

TEST(LegalXMLParser, BrokenDocumentsThrowWithTheReadersMessage)
{
    const char *broken[] = {
        "<dokumente><norm><metadaten><enbez>§ 1</enbez>",
        "",
        "<dokumente><norm></dokumente>",
        "kein XML",
    };
    for (const char *xml : broken) {
        SCOPED_TRACE(xml);
        try {
            parse(QByteArray(xml));
            ADD_FAILURE() << "no error";
        } catch (const LegalXMLParser::ParseError &error) {
            EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Gesetzestext nicht lesbar: ")));
            EXPECT_GT(error.errorDescription().size(), 27);
        }
    }
}

TEST(LegalXMLParser, NeverLoadsExternalEntitiesAndBoundsExpansion)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GEHEIM");
    file.close();

    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE dokumente [<!ENTITY x SYSTEM \"file://"
        + secret.toUtf8() + "\">]><dokumente>" + paragraph("§ 1", "<P>a&x;b</P>") + "</dokumente>";
    try {
        const auto result = parse(external);
        for (const LegalSection &s : result.sections)
            EXPECT_FALSE(s.text.contains(QStringLiteral("GEHEIM")));
    } catch (const LegalXMLParser::ParseError &) {
        // Refusing the document is as good.
    }

    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    QByteArray previous = "a";
    for (char level = 'b'; level <= 'j'; ++level) {
        bomb += "<!ENTITY " + QByteArray(1, level) + " \"" + QByteArray("&" + previous + ";").repeated(10) + "\">";
        previous = QByteArray(1, level);
    }
    bomb += "]><dokumente>" + paragraph("§ 1", "<P>&j;</P>") + "</dokumente>";
    EXPECT_THROW(parse(bomb), LegalXMLParser::ParseError);
}

// The portal's documents declare no entities; one internal entity referenced many times would
// otherwise expand a small download to hundreds of megabytes.
TEST(LegalXMLParser, DocumentsThatDeclareEntitiesAreRefused)
{
    constexpr int kEntityLength = 4000;
    constexpr int kReferences = 2000;
    const QByteArray prolog = "<?xml version=\"1.0\"?><!DOCTYPE dokumente [";
    const QByteArray body = "]><dokumente>" + paragraph("§ 1", "<P>" + QByteArray("&e;").repeated(kReferences) + "</P>")
        + "</dokumente>";
    struct Case {
        const char *what;
        QByteArray xml;
    };
    const Case cases[] = {
        {"one entity referenced many times", prolog + "<!ENTITY e \"" + QByteArray(kEntityLength, 'a') + "\">" + body},
        {"declared, never used",
         prolog + "<!ENTITY e \"a\">]><dokumente>" + paragraph("§ 1", "<P>a</P>") + "</dokumente>"},
        {"parameter entity", prolog + "<!ENTITY % p \"<!ENTITY e 'a'>\"> %p;" + body},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parse(c.xml);
            ADD_FAILURE() << "no error";
        } catch (const LegalXMLParser::ParseError &error) {
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Gesetzestext nicht lesbar: Das Dokument deklariert Entitäten."));
        }
    }
    // A document type without declarations, as the portal sends it, is fine.
    EXPECT_EQ(parse(document(paragraph("§ 1", "<P>a</P>"))).sections.size(), 1);
}

TEST(LegalXMLParser, DocumentsLargerThanAnyLawAreRefused)
{
    const QByteArray head = document(paragraph("§ 1", "<P>a</P>"));
    QByteArray padding(qsizetype(LegalXMLParser::kMaxDocumentSize) - head.size() + 1, ' ');
    try {
        parse(head + padding);
        ADD_FAILURE() << "no error";
    } catch (const LegalXMLParser::ParseError &error) {
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Gesetzestext nicht lesbar: Das Dokument ist größer als 16 MB."));
    }
    padding.chop(1);
    EXPECT_EQ(parse(head + padding).sections.size(), 1);
}

// A long outline heading over many small sections: the download is small, every section would
// show the heading again.
TEST(LegalXMLParser, DocumentsThatWouldMakeMoreTextThanAnyLawAreRefused)
{
    constexpr qsizetype kHeading = 64 * 1024;
    constexpr int kSections = 300;
    const auto sections = [](int count) {
        QByteArray units;
        for (int i = 1; i <= count; ++i)
            units += paragraph("§ " + QByteArray::number(i), "<P>x</P>");
        return units;
    };
    const QByteArray outline = structure("010", "Buch 1", QByteArray(kHeading, 'h'));
    const QByteArray tooMuch = document(outline + sections(kSections));
    ASSERT_LT(tooMuch.size(), LegalXMLParser::kMaxDocumentSize / 64);
    try {
        parse(tooMuch);
        ADD_FAILURE() << "no error";
    } catch (const LegalXMLParser::ParseError &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Gesetzestext nicht lesbar: Das Dokument ergibt zu viel Text."));
    }

    // Below the limit the sections of one outline position share one copy of their path.
    const auto result = parse(document(outline + sections(2)));
    ASSERT_EQ(result.sections.size(), 2);
    EXPECT_EQ(result.sections[0].path.size(), QStringLiteral("Buch 1 – ").size() + kHeading);
    EXPECT_EQ(result.sections[0].path.constData(), result.sections[1].path.constData());
}

// The reader compares every attribute of an element with every other: elements with more than any
// law's are refused before it starts; what only looks like attributes counts for nothing.
TEST(LegalXMLParser, ElementsWithMoreAttributesThanAnyLawsAreRefused)
{
    constexpr int kAllowed = 64;
    const auto attributes = [](int count, char quote = '"') {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += " a" + QByteArray::number(i) + "=" + quote + "v" + quote;
        return list;
    };
    struct Case {
        const char *what;
        QByteArray content;
        bool refused;
    };
    const Case cases[] = {
        {"as many as allowed", "<P" + attributes(kAllowed) + ">a</P>", false},
        {"one more", "<P" + attributes(kAllowed + 1) + ">a</P>", true},
        {"one more in single quotes", "<P" + attributes(kAllowed + 1, '\'') + ">a</P>", true},
        {"in a comment", "<P>a<!-- <x" + attributes(kAllowed + 1) + "> --></P>", false},
        {"in CDATA", "<P>a<![CDATA[<x" + attributes(kAllowed + 1) + ">]]></P>", false},
        {"in an instruction", "<P>a<?pi <x" + attributes(kAllowed + 1) + "> ?></P>", false},
        {"in one attribute's value", "<P title='" + attributes(kAllowed + 1) + "'>a</P>", false},
        {"spread over elements", ("<BR" + attributes(kAllowed) + "/>").repeated(3) + "a", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const auto result = parse(document(paragraph("§ 1", c.content)));
            EXPECT_FALSE(c.refused);
            ASSERT_EQ(result.sections.size(), 1);
            EXPECT_TRUE(result.sections[0].text.endsWith(QLatin1Char('a')));
        } catch (const LegalXMLParser::ParseError &error) {
            EXPECT_TRUE(c.refused) << error.message().toStdString();
            EXPECT_EQ(error.message(), QStringLiteral("Ein Element trägt mehr als 64 Attribute."));
        }
    }
}

TEST(LegalXMLParser, AStopEndsTheReadingWithoutSections)
{
    const QByteArray xml = document(paragraph("§ 1", "<P>a</P>"));
    std::atomic<bool> stop{false};
    EXPECT_EQ(LegalXMLParser::parse(xml, {}, &stop).sections.size(), 1);
    stop = true;
    try {
        LegalXMLParser::parse(xml, {}, &stop);
        ADD_FAILURE() << "no error";
    } catch (const LegalXMLParser::ParseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Das Lesen wurde abgebrochen."));
    }
}

// The document is read piece by piece: characters split between two pieces come out whole.
TEST(LegalXMLParser, LongTextsReadTheSameInPieces)
{
    constexpr int kRepeats = 100'001;
    const QByteArray unit = "ä\xE2\x80\x93 x\xC2\xA0\xC2\xA0\t\n\n\n\n  ";
    const QString expectedUnit = QStringLiteral("ä– x\n\n");
    const auto result = parse(document(paragraph("§ 1", "<P>" + unit.repeated(kRepeats) + "z</P>")));
    ASSERT_EQ(result.sections.size(), 1);
    EXPECT_EQ(result.sections[0].text, expectedUnit.repeated(kRepeats) + QStringLiteral("z"));
}

TEST(LegalXMLParser, ParsesTheRealLawDocuments)
{
    const QString folder = QStringLiteral(QUILLMAR_LAWS_XML_DIR);
    if (!QDir(folder).exists())
        GTEST_SKIP() << "no law XML documents in " << folder.toStdString();
    struct Case {
        const char *file;
        qsizetype sections;
        const char *stand;
    };
    // Section counts of the portal documents kept with the project (March 2025).
    const Case cases[] = {
        {"bgb.xml", 2501, "zuletzt geändert durch Art. 14 G v. 23.10.2024 I Nr. 323"},
        {"famfg.xml", 522, "Zuletzt geändert durch Art. 15 G v. 27.12.2024 I Nr. 438"},
        {"btog.xml", 34, "Zuletzt geändert durch Art. 2 G v. 20.12.2023 I Nr. 391"},
        {"vbvg_2023.xml", 19, "Geändert durch Art. 8 G v. 24.6.2022 I 959"},
        {"sgb_1.xml", 81, "Zuletzt geändert durch Art. 4 G v. 19.7.2024 I Nr. 245"},
        {"gg.xml", 0, "Zuletzt geändert durch Art. 1 G v. 22.3.2025 I Nr. 94"},
        {"ao_1977.xml", 488, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QDir(folder).filePath(QString::fromUtf8(c.file)));
        if (!file.open(QIODevice::ReadOnly))
            GTEST_SKIP() << c.file << " missing";
        const auto result = parse(file.readAll(), {SectionRange{1814, 1881}});
        EXPECT_EQ(result.sections.size(), c.sections);
        EXPECT_EQ(result.stand, QString::fromUtf8(c.stand));
        if (QByteArrayView(c.file) != "bgb.xml")
            continue;
        EXPECT_EQ(result.name, QStringLiteral("Bürgerliches Gesetzbuch"));
        EXPECT_EQ(result.builddate, QStringLiteral("20250206223011"));
        const auto s1814 = std::find_if(result.sections.begin(), result.sections.end(),
                                        [](const LegalSection &s) { return s.id == u"1814"; });
        ASSERT_NE(s1814, result.sections.end());
        EXPECT_EQ(s1814->label, QStringLiteral("§ 1814"));
        EXPECT_EQ(s1814->title, QStringLiteral("Voraussetzungen"));
        EXPECT_TRUE(s1814->priority);
        EXPECT_TRUE(s1814->text.startsWith(QStringLiteral("(1) Kann ein Volljähriger seine Angelegenheiten")));
        EXPECT_TRUE(s1814->text.contains(QStringLiteral("\n\n(2) Gegen den freien Willen")));
        EXPECT_TRUE(s1814->path.contains(QStringLiteral("Betreuerbestellung"))) << s1814->path.toStdString();
        EXPECT_EQ(result.sections.front().id, QStringLiteral("1"));
        EXPECT_FALSE(result.sections.front().priority);
    }
}
