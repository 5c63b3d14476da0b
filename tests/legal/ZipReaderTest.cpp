#include "legal/ZipReader.h"

#include "support/TestSupport.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

using ZipReader::ZipError;

namespace {

const QByteArray kLaw = QByteArray("<?xml version=\"1.0\"?><dokumente>") + QByteArray(4000, 'a') + "</dokumente>";

struct Failure {
    ZipError::Kind kind;
    QString description;
};

Failure failureOf(const QByteArray &archive, const QString &suffix = QStringLiteral(".xml"))
{
    try {
        ZipReader::firstFile(archive, suffix);
    } catch (const ZipError &e) {
        return {e.kind(), e.errorDescription()};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace

TEST(ZipReader, ReturnsStoredAndDeflatedEntriesWhateverTheirLayout)
{
    struct Case {
        const char *what;
        ZipBuilder builder;
    };
    Case cases[] = {
        {"stored", ZipBuilder().add({QStringLiteral("BJNR001950896.xml"), kLaw, 0})},
        {"deflated", ZipBuilder().add({QStringLiteral("BJNR001950896.xml"), kLaw, 8})},
        {"data descriptor", ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 8, true})},
        {"suffix ignores case, first non-matching entry skipped",
         ZipBuilder().add({QStringLiteral("readme.txt"), "nicht das", 0}).add({QStringLiteral("Gesetz.XML"), kLaw, 8})},
        {"subfolder name", ZipBuilder().add({QStringLiteral("bgb/BJNR.xml"), kLaw, 8})},
        {"comment of 65,535 bytes", ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 8}).comment(QByteArray(65535, ' '))},
        {"comment holding the end record's signature",
         ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 8}).comment(QByteArray("Ende PK\x05\x06") + QByteArray(30, '\0'))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZipReader::firstFile(c.builder.build(), QStringLiteral(".xml")), kLaw) << c.what;
}

TEST(ZipReader, FirstMatchInDirectoryOrderWinsEvenWhenItsDataComesLater)
{
    const QByteArray archive = ZipBuilder()
                                   .add({QStringLiteral("first.xml"), "<first/>", 8})
                                   .add({QStringLiteral("second.xml"), "<second/>", 0})
                                   .reverseLocalOrder()
                                   .build();
    EXPECT_EQ(ZipReader::firstFile(archive, QStringLiteral(".xml")), QByteArray("<first/>"));
}

TEST(ZipReader, EmptyDeclaredSizeGivesEmptyContentWithoutDecoding)
{
    const QByteArray archive = ZipBuilder().add({QStringLiteral("leer.xml"), {}, 8}).build();
    EXPECT_EQ(ZipReader::firstFile(archive, QStringLiteral(".xml")), QByteArray());
}

TEST(ZipReader, RejectsWhatIsNotAnArchive)
{
    for (const QByteArray &body : {QByteArray(), QByteArray(21, 'P'), QByteArray("<html>Fehler 404</html>")}) {
        const Failure f = failureOf(body);
        EXPECT_EQ(f.kind, ZipError::Kind::notAZip);
        EXPECT_EQ(f.description, QStringLiteral("Die Antwort ist kein ZIP-Archiv."));
    }
}

TEST(ZipReader, CorruptArchivesFailWithTheirDetail)
{
    const QByteArray good = ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 8}).build();
    const qsizetype end = ZipBuilder::endRecordOffset(good);

    QByteArray directoryPastEnd = good;
    ZipBuilder::set32(directoryPastEnd, end + 16, std::uint32_t(good.size() + 100));

    QByteArray localHeaderGone = good;
    localHeaderGone[0] = 'X';

    QByteArray truncatedData = ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 0, false, -1, 999999}).build();

    struct Case {
        const char *what;
        QByteArray archive;
        QString description;
    };
    const Case cases[] = {
        {"empty archive", ZipBuilder().build(), QStringLiteral("Archiv beschädigt: Keine Datei mit der Endung .XmL im Archiv")},
        {"no matching name", ZipBuilder().add({QStringLiteral("a.txt"), "x", 0}).build(),
         QStringLiteral("Archiv beschädigt: Keine Datei mit der Endung .XmL im Archiv")},
        {"directory past the end", directoryPastEnd, QStringLiteral("Archiv beschädigt: Zentraleintrag nicht gefunden")},
        {"local header missing", localHeaderGone, QStringLiteral("Archiv beschädigt: Lokaler Dateikopf nicht gefunden")},
        {"data past the end", truncatedData, QStringLiteral("Archiv beschädigt: Datei reicht über das Archivende hinaus")},
        {"decodes to less than declared",
         ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 8, false, kLaw.size() + 10}).build(),
         QStringLiteral("Archiv beschädigt: Entpacken fehlgeschlagen")},
    };
    for (const Case &c : cases) {
        const Failure f = failureOf(c.archive, QStringLiteral(".XmL"));
        EXPECT_EQ(f.kind, ZipError::Kind::corrupt) << c.what;
        EXPECT_EQ(f.description, c.description) << c.what;
    }
    EXPECT_EQ(ZipBuilder().build().size(), 22);
}

TEST(ZipReader, UnknownMethodNamesItsNumber)
{
    const Failure f = failureOf(ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 14}).build());
    EXPECT_EQ(f.kind, ZipError::Kind::unsupportedCompression);
    EXPECT_EQ(f.description, QStringLiteral("Unbekanntes Kompressionsverfahren im Archiv (14)."));
}

TEST(ZipReader, HostileDeclarationsAreRefusedBeforeAnythingIsAllocated)
{
    struct Case {
        const char *what;
        ZipBuilder::Entry entry;
        QString description;
    };
    const Case cases[] = {
        // More than the stream holds would still fill a buffer of the declared size; more than the
        // declared size must not pass as a whole document cut short.
        {"stream longer than declared", {QStringLiteral("law.xml"), kLaw, 8, false, kLaw.size() - 100},
         QStringLiteral("Archiv beschädigt: Entpacken fehlgeschlagen")},
        {"declared size beyond any DEFLATE ratio", {QStringLiteral("law.xml"), kLaw, 8, false, 400'000'000},
         QStringLiteral("Archiv beschädigt: Eintrag ist unplausibel groß")},
        {"declared size beyond the corpus limit", {QStringLiteral("law.xml"), kLaw, 8, false, 0xFFFFFFFE},
         QStringLiteral("Archiv beschädigt: Eintrag ist unplausibel groß")},
        {"ZIP64 size marker", {QStringLiteral("law.xml"), kLaw, 8, false, 0xFFFFFFFF},
         QStringLiteral("Archiv beschädigt: ZIP64-Einträge werden nicht unterstützt")},
    };
    for (const Case &c : cases) {
        const Failure f = failureOf(ZipBuilder().add(c.entry).build());
        EXPECT_EQ(f.kind, ZipError::Kind::corrupt) << c.what;
        EXPECT_EQ(f.description, c.description) << c.what;
    }
}

// An honest archive passes the ratio test, so the size of a law document is capped on its own.
TEST(ZipReader, EntriesLargerThanAnyLawDocumentAreRefused)
{
    const QByteArray tooLarge(qsizetype(ZipReader::kMaxDocumentSize) + 1, ' ');
    const QByteArray largest(qsizetype(ZipReader::kMaxDocumentSize), ' ');
    for (const std::uint16_t method : {std::uint16_t(0), std::uint16_t(8)}) {
        SCOPED_TRACE(method);
        const Failure f = failureOf(ZipBuilder().add({QStringLiteral("law.xml"), tooLarge, method}).build());
        EXPECT_EQ(f.kind, ZipError::Kind::corrupt);
        EXPECT_EQ(f.description, QStringLiteral("Archiv beschädigt: Eintrag ist unplausibel groß"));
        EXPECT_EQ(ZipReader::firstFile(ZipBuilder().add({QStringLiteral("law.xml"), largest, method}).build(),
                                       QStringLiteral(".xml"))
                      .size(),
                  largest.size());
    }
}

TEST(ZipReader, NameRunningPastTheEndIsCorruptNotAnOverread)
{
    QByteArray archive = ZipBuilder().add({QStringLiteral("law.xml"), kLaw, 0}).build();
    const qsizetype end = ZipBuilder::endRecordOffset(archive);
    const qsizetype central = archive.lastIndexOf("PK\x01\x02", end);
    archive[central + 28] = char(0xFF);
    archive[central + 29] = char(0xFF);
    EXPECT_EQ(failureOf(archive).kind, ZipError::Kind::corrupt);
}

TEST(ZipReader, DeclaredSizeDecidesWhenTheFinalBlockIsMissing)
{
    ZipBuilder::Entry exact{QStringLiteral("law.xml"), kLaw, 8};
    exact.withoutFinalBlock = true;
    EXPECT_EQ(ZipReader::firstFile(ZipBuilder().add(exact).build(), QStringLiteral(".xml")), kLaw);

    ZipBuilder::Entry short_ = exact;
    short_.declaredUncompressed = kLaw.size() + 1;
    const Failure f = failureOf(ZipBuilder().add(short_).build());
    EXPECT_EQ(f.kind, ZipError::Kind::corrupt);
    EXPECT_EQ(f.description, QStringLiteral("Archiv beschädigt: Entpacken fehlgeschlagen"));
}
