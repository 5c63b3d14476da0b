#include "support/TestSupport.h"

#include "platform/core/UpdateFeed.h"
#include "platform/linux/update/UpdateArchiveLibarchive.h"
#include "platform/linux/update/UpdateSignatureSodium.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray run(const QStringList &arguments, int *exitCode)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLMAR_RELEASE_TOOL), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    *exitCode = tool.exitCode();
    return tool.readAllStandardOutput() + tool.readAllStandardError();
}

// keygen, then publish of an installed version folder: the item reads back, its signature holds
// against the printed key, and the archive matches its hash and unpacks to the version folder.
TEST(ReleaseTool, PacksSignsAndWritesTheFeedItemOfAnInstalledVersion)
{
    QTemporaryDir root;
    const QString key = root.filePath(QStringLiteral("release.key"));
    int code = -1;
    const QByteArray publicKey = QByteArray::fromBase64(run({QStringLiteral("keygen"), key}, &code).trimmed());
    ASSERT_EQ(code, 0);
    ASSERT_EQ(publicKey.size(), 32);
    EXPECT_EQ(QFileInfo(key).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    run({QStringLiteral("keygen"), key}, &code);
    EXPECT_NE(code, 0) << "an existing key is never overwritten";

    const QString program = root.filePath(QStringLiteral("prefix/lib/quillmar/1.4.0/bin/quillmar"));
    QDir().mkpath(QFileInfo(program).path());
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    QFile notes(root.filePath(QStringLiteral("notes.html")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("<p>Neu</p>");
    notes.close();

    const QString out = root.filePath(QStringLiteral("out"));
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const QByteArray printed = run({QStringLiteral("publish"), QStringLiteral("--prefix"), root.filePath(QStringLiteral("prefix")),
                                    QStringLiteral("--version"), QStringLiteral("1.4.0"), QStringLiteral("--build"),
                                    QStringLiteral("140"), QStringLiteral("--display"), QStringLiteral("1.4"),
                                    QStringLiteral("--notes"), notes.fileName(), QStringLiteral("--url-base"),
                                    QStringLiteral("https://marrowgate.de/quillmar/"), QStringLiteral("--key"), key,
                                    QStringLiteral("--out"), out},
                                   &code);
    ASSERT_EQ(code, 0) << printed.toStdString();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QFile itemFile(out + QStringLiteral("/quillmar-1.4.0.item.xml"));
    ASSERT_TRUE(itemFile.open(QIODevice::ReadOnly));
    const auto parsed = UpdateFeed::parse("<rss version=\"2.0\"><channel>" + itemFile.readAll() + "</channel></rss>");
    ASSERT_TRUE(std::holds_alternative<std::vector<UpdateFeedItem>>(parsed));
    const UpdateFeedItem item = std::get<std::vector<UpdateFeedItem>>(parsed).at(0);
    EXPECT_EQ(item.item.version, QStringLiteral("1.4.0"));
    EXPECT_EQ(item.item.buildNumber, QStringLiteral("140"));
    EXPECT_EQ(item.item.displayVersion, QStringLiteral("1.4"));
    EXPECT_EQ(item.item.description, QStringLiteral("<p>Neu</p>"));
    EXPECT_EQ(item.archive, QUrl(QStringLiteral("https://marrowgate.de/quillmar/quillmar-1.4.0.tar.xz")));
    EXPECT_TRUE(item.published >= before && item.published <= after) << "the time of publication is now";

    QFile archive(out + QStringLiteral("/quillmar-1.4.0.tar.xz"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray data = archive.readAll();
    EXPECT_EQ(item.length, quint64(data.size()));
    EXPECT_EQ(item.sha256, QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    // What decides is signed with the printed key: version, build, length, the archive's hash and the time.
    EXPECT_TRUE(UpdateSignatureSodium::verify(UpdateFeed::signedStatement(item), item.signature, publicKey));
    UpdateFeedItem relabelled = item;
    relabelled.item.buildNumber = QStringLiteral("99999");
    EXPECT_FALSE(UpdateSignatureSodium::verify(UpdateFeed::signedStatement(relabelled), item.signature, publicKey));
    UpdateFeedItem backdated = item;
    backdated.published = item.published.addDays(-1);
    EXPECT_FALSE(UpdateSignatureSodium::verify(UpdateFeed::signedStatement(backdated), item.signature, publicKey));
    const QString unpacked = root.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    EXPECT_TRUE(UpdateArchiveLibarchive::extract(archive.fileName(), unpacked).isNone());
    EXPECT_TRUE(QFileInfo(unpacked + QStringLiteral("/1.4.0/bin/quillmar")).isExecutable());
}

} // namespace
