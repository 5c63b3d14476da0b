// quillmar-release keygen SECRET-KEY-FILE
//     Makes a signing key pair: the secret key goes into the file (readable by its owner alone),
//     the public key is printed, for -DQUILLMAR_UPDATE_PUBLIC_KEY=… of the release build.
// quillmar-release publish --prefix DIR --version V --build N --url-base URL --key SECRET-KEY-FILE
//                          --out DIR [--display TEXT] [--notes FILE.html]
//     Packs DIR/lib/quillmar/V (as `make install PREFIX=DIR` made it) into quillmar-V.tar.xz and
//     writes quillmar-V.item.xml, the item to add to the feed's channel, with the archive's SHA-256,
//     the time of publication (now) and a signature of its version, build, length, hash and time.

#include "platform/core/UpdateFeed.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sodium.h>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "quillmar-release: %s\n", qPrintable(message));
    return 1;
}

int keygen(const QString &path)
{
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 gibt es schon; ein Schlüssel wird nie überschrieben.").arg(path));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()), reinterpret_cast<unsigned char *>(secretKey.data()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("%1 lässt sich nicht anlegen.").arg(path));
    file.write(secretKey.toBase64() + '\n');
    file.close();
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));
    std::printf("%s\n", publicKey.toBase64().constData());
    return 0;
}

int publish(const QCommandLineParser &options)
{
    const QString version = options.value(QStringLiteral("version"));
    const QString build = options.value(QStringLiteral("build"));
    static const QRegularExpression safeVersion(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]{0,63}$"));
    if (!safeVersion.match(version).hasMatch())
        return fail(QStringLiteral("--version fehlt oder ist kein gültiger Ordnername."));
    bool numeric = false;
    build.toLongLong(&numeric);
    if (!numeric)
        return fail(QStringLiteral("--build muss eine Zahl sein."));
    const QString versions = QDir(options.value(QStringLiteral("prefix"))).filePath(QStringLiteral("lib/quillmar"));
    const QFileInfo program(versions + QLatin1Char('/') + version + QStringLiteral("/bin/quillmar"));
    if (!program.isFile() || !program.isExecutable())
        return fail(QStringLiteral("%1 fehlt: erst `make install PREFIX=…` ausführen.").arg(program.filePath()));
    const QUrl base(options.value(QStringLiteral("url-base")), QUrl::StrictMode);
    if (base.scheme() != QLatin1String("https"))
        return fail(QStringLiteral("--url-base muss eine https-Adresse sein."));

    QFile keyFile(options.value(QStringLiteral("key")));
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Der Schlüssel %1 ist nicht lesbar.").arg(keyFile.fileName()));
    QByteArray secretKey = QByteArray::fromBase64(keyFile.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return fail(QStringLiteral("%1 ist kein Schlüssel von quillmar-release keygen.").arg(keyFile.fileName()));

    const QDir out(options.value(QStringLiteral("out")));
    if (!QDir().mkpath(out.path()))
        return fail(QStringLiteral("Der Ausgabeordner lässt sich nicht anlegen."));
    const QString name = QStringLiteral("quillmar-") + version + QStringLiteral(".tar.xz");
    const QString archivePath = out.filePath(name);
    QFile::remove(archivePath);
    // The same folder always gives the same archive: sorted, without the packer's user.
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("--sort=name"), QStringLiteral("--owner=0"), QStringLiteral("--group=0"),
                                      QStringLiteral("--numeric-owner"), QStringLiteral("-cJf"), archivePath,
                                      QStringLiteral("-C"), versions, version});
    if (!tar.waitForFinished(-1) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return fail(QStringLiteral("tar ist fehlgeschlagen: ") + QString::fromLocal8Bit(tar.readAllStandardError()));
    QFile archive(archivePath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!archive.open(QIODevice::ReadOnly) || !hash.addData(&archive))
        return fail(QStringLiteral("Das Archiv ist nicht lesbar."));

    UpdateFeedItem item;
    item.item.version = version;
    item.item.buildNumber = build;
    item.item.displayVersion = options.isSet(QStringLiteral("display")) ? options.value(QStringLiteral("display")) : version;
    if (options.isSet(QStringLiteral("notes"))) {
        QFile notes(options.value(QStringLiteral("notes")));
        if (!notes.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Die Anmerkungen %1 sind nicht lesbar.").arg(notes.fileName()));
        item.item.description = QString::fromUtf8(notes.readAll());
    }
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QUrl url = base;
    url.setPath(path + name);
    item.archive = url;
    item.length = quint64(archive.size());
    item.sha256 = hash.result();
    // Signed too: a program that has read this item refuses a feed published before it.
    item.published = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    // What decides is signed, not only the archive: an old archive cannot be offered as a newer build.
    const QByteArray statement = UpdateFeed::signedStatement(item);
    item.signature = QByteArray(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(item.signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(statement.constData()), quint64(statement.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));

    QFile itemFile(out.filePath(QStringLiteral("quillmar-") + version + QStringLiteral(".item.xml")));
    if (!itemFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || itemFile.write(UpdateFeed::itemXml(item)) < 0)
        return fail(QStringLiteral("Der Eintrag für die Liste lässt sich nicht schreiben."));
    std::printf("%s\n%s\n", qPrintable(archivePath), qPrintable(itemFile.fileName()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium lässt sich nicht starten."));
    QCommandLineParser options;
    options.addPositionalArgument(QStringLiteral("befehl"), QStringLiteral("keygen DATEI | publish"));
    for (const char *name : {"prefix", "version", "build", "url-base", "key", "out", "display", "notes"})
        options.addOption({QString::fromLatin1(name), QString(), QStringLiteral("wert")});
    options.process(application);
    const QStringList arguments = options.positionalArguments();
    if (arguments.size() == 2 && arguments[0] == QLatin1String("keygen"))
        return keygen(arguments[1]);
    if (arguments.size() == 1 && arguments[0] == QLatin1String("publish"))
        return publish(options);
    return fail(QStringLiteral("Aufruf: quillmar-release keygen DATEI | publish --prefix … --version … --build … "
                               "--url-base … --key … --out …"));
}
