#include "platform/linux/evdev/HotkeyTriggerEvdev.h"

#include "platform/linux/evdev/EvdevKeyDecoder.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/major.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A notifier wakes for a full kernel buffer at most this many reads at a time; the rest comes at
// the next wake, so a flooding device cannot hold the main thread.
constexpr int maximumReadsPerWake = 16;
constexpr std::size_t eventsPerRead = 64;

constexpr std::size_t bitsPerLong = sizeof(unsigned long) * CHAR_BIT;

bool hasBit(const unsigned long *bits, unsigned bit)
{
    return (bits[bit / bitsPerLong] >> (bit % bitsPerLong)) & 1UL;
}

// A keyboard types letters: this leaves out the power button, the lid switch, the media keys of
// a mouse and the second interface of many keyboards, which carry key events too.
bool hasLetterKeys(int descriptor)
{
    std::array<unsigned long, EV_MAX / bitsPerLong + 1> types{};
    if (::ioctl(descriptor, EVIOCGBIT(0, sizeof types), types.data()) < 0 || !hasBit(types.data(), EV_KEY))
        return false;
    std::array<unsigned long, KEY_MAX / bitsPerLong + 1> keys{};
    if (::ioctl(descriptor, EVIOCGBIT(EV_KEY, sizeof keys), keys.data()) < 0)
        return false;
    static constexpr unsigned letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                           KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                           KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    return std::all_of(std::begin(letters), std::end(letters),
                       [&keys](unsigned key) { return hasBit(keys.data(), key); });
}

bool isEventEntry(const QByteArray &name)
{
    static const QByteArray prefix = QByteArrayLiteral("event");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The event entries of the folder, in a stable order.
QList<QByteArray> eventEntries(int folderDescriptor)
{
    QList<QByteArray> names;
    UniqueFd listing(::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return names;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(listing.get()), &::closedir);
    if (!dir)
        return names;
    // The DIR closes it now.
    listing.release();
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (isEventEntry(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

UniqueFd openFolder(const QString &path)
{
    return UniqueFd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

QString deviceName(int descriptor)
{
    std::array<char, 256> name{};
    if (::ioctl(descriptor, EVIOCGNAME(name.size() - 1), name.data()) < 0)
        return {};
    return QString::fromUtf8(name.data());
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

struct HotkeyTriggerEvdev::Device {
    Device(UniqueFd owned, const TriggerHotkey &hotkey)
        : descriptor(std::move(owned))
        , notifier(std::make_unique<QSocketNotifier>(descriptor.get(), QSocketNotifier::Read))
        , decoder(hotkey)
    {
    }
    ~Device()
    {
        // The notifier may be the one whose wake is being handled right now.
        notifier->setEnabled(false);
        QObject::disconnect(notifier.get(), nullptr, nullptr, nullptr);
        notifier.release()->deleteLater();
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    UniqueFd descriptor;
    std::unique_ptr<QSocketNotifier> notifier;
    EvdevKeyDecoder decoder;
};

HotkeyTriggerEvdev::Opening HotkeyTriggerEvdev::openKeyboard(int folderDescriptor, const QByteArray &entry)
{
    // Listen only: the descriptor is never grabbed (EVIOCGRAB), so every key still reaches the desktop.
    UniqueFd descriptor(
        ::openat(folderDescriptor, entry.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!descriptor.isValid())
        return errno == EACCES || errno == EPERM ? Refusal::notReadable : Refusal::notAKeyboard;
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISCHR(status.st_mode) || major(status.st_rdev) != INPUT_MAJOR)
        return Refusal::notAKeyboard;
    if (!hasLetterKeys(descriptor.get()))
        return Refusal::notAKeyboard;
    return descriptor;
}

bool HotkeyTriggerEvdev::keyboardsReadable(const QString &folder)
{
    const UniqueFd opened = openFolder(folder);
    if (!opened.isValid())
        return false;
    const QList<QByteArray> entries = eventEntries(opened.get());
    return std::any_of(entries.begin(), entries.end(), [&opened](const QByteArray &entry) {
        return std::holds_alternative<UniqueFd>(openKeyboard(opened.get(), entry));
    });
}

HotkeyTriggerEvdev::HotkeyTriggerEvdev(NoteSink notes, QString folder, DeviceOpener opener, QObject *parent)
    : HotkeyTrigger(parent)
    , m_notes(std::move(notes))
    , m_folderPath(std::move(folder))
    , m_opener(std::move(opener))
{
}

HotkeyTriggerEvdev::~HotkeyTriggerEvdev()
{
    stop();
}

QCoro::Task<Problem> HotkeyTriggerEvdev::start(TriggerHotkey hotkey)
{
    stop();
    if (const Problem problem = EvdevKeyDecoder::unsupported(hotkey))
        co_return problem;
    UniqueFd folder = openFolder(m_folderPath);
    if (!folder.isValid()) {
        co_return Problem::because(QStringLiteral("Der Ordner der Tastatur-Geräte (%1) lässt sich nicht öffnen: %2.")
                                    .arg(m_folderPath, systemError(errno)));
    }
    m_hotkey = hotkey;
    m_folder = std::move(folder);

    // IN_ATTRIB as well: udev gives a new device node its group only after the node appears.
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (watch.isValid() &&
        ::inotify_add_watch(watch.get(), QFile::encodeName(m_folderPath).constData(),
                            IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW) >= 0) {
        m_watch = std::move(watch);
        m_watchNotifier = std::make_unique<QSocketNotifier>(m_watch.get(), QSocketNotifier::Read);
        connect(m_watchNotifier.get(), &QSocketNotifier::activated, this, &HotkeyTriggerEvdev::folderChanged);
    } else {
        m_notes(QStringLiteral("Neue Tastaturen werden nicht bemerkt (inotify: ") + systemError(errno) +
                QStringLiteral(")."));
    }

    const Scan result = scan();
    if (result != Scan::opened) {
        stop();
        if (result == Scan::noneReadable)
            co_return Problem::because(
                QStringLiteral("Die Tastatur-Geräte sind für dieses Konto nicht lesbar (Gruppe „input“)."));
        co_return Problem::because(QStringLiteral("Unter %1 ist keine Tastatur zu finden.").arg(m_folderPath));
    }
    m_notes(
        QStringLiteral("start() – Tastatur-Geräte gelesen: %1, Hotkey=%2").arg(deviceCount()).arg(hotkey.description));
    co_return Problem::none();
}

void HotkeyTriggerEvdev::stop()
{
    ++m_run;
    m_outbox.clear();
    m_devices.clear();
    m_heldOn.clear();
    m_reportedDown = false;
    if (m_watchNotifier) {
        m_watchNotifier->setEnabled(false);
        QObject::disconnect(m_watchNotifier.get(), nullptr, nullptr, nullptr);
        m_watchNotifier.release()->deleteLater();
    }
    m_watch.reset();
    m_folder.reset();
}

HotkeyTriggerEvdev::Scan HotkeyTriggerEvdev::scan()
{
    bool unreadable = false;
    for (const QByteArray &entry : eventEntries(m_folder.get())) {
        if (m_devices.count(entry) != 0)
            continue;
        Opening opening = m_opener(m_folder.get(), entry);
        if (const Refusal *refusal = std::get_if<Refusal>(&opening)) {
            unreadable = unreadable || *refusal == Refusal::notReadable;
            continue;
        }
        addDevice(entry, std::move(std::get<UniqueFd>(opening)));
    }
    if (!m_devices.empty())
        return Scan::opened;
    return unreadable ? Scan::noneReadable : Scan::noKeyboard;
}

void HotkeyTriggerEvdev::addDevice(const QByteArray &entry, UniqueFd descriptor)
{
    const QString name = deviceName(descriptor.get());
    auto device = std::make_unique<Device>(std::move(descriptor), m_hotkey);
    connect(device->notifier.get(), &QSocketNotifier::activated, this, [this, entry] { readDevice(entry); });
    m_devices.emplace(entry, std::move(device));
    m_notes(QStringLiteral("Tastatur: ") + QString::fromLatin1(entry) +
            (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QStringLiteral(")")));
}

void HotkeyTriggerEvdev::readDevice(const QByteArray &entry)
{
    const auto found = m_devices.find(entry);
    if (found == m_devices.end())
        return;
    Device &device = *found->second;
    std::array<char, eventsPerRead * sizeof(input_event)> buffer;
    QString gone;
    for (int round = 0; round < maximumReadsPerWake; ++round) {
        const ssize_t count = ::read(device.descriptor.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count <= 0) {
            // ENODEV: unplugged; an end of file only from a stand-in for a device.
            gone = count == 0 ? QStringLiteral("geschlossen") : systemError(errno);
            break;
        }
        for (const EvdevKeyDecoder::Report report : device.decoder.feed(QByteArrayView(buffer.data(), count))) {
            switch (report) {
            case EvdevKeyDecoder::Report::pressed:
                setDeviceDown(entry, true);
                break;
            case EvdevKeyDecoder::Report::lostRelease:
                m_notes(QStringLiteral("Ereignisse verloren (") + QString::fromLatin1(entry) +
                        QStringLiteral(") – Hotkey als losgelassen gemeldet."));
                setDeviceDown(entry, false);
                break;
            case EvdevKeyDecoder::Report::released:
                setDeviceDown(entry, false);
                break;
            case EvdevKeyDecoder::Report::interrupted:
                if (m_reportedDown)
                    m_outbox.append(Signal::interrupted);
                break;
            }
        }
        if (std::size_t(count) < buffer.size())
            break;
    }
    if (!gone.isNull()) {
        removeDevice(entry, gone);
        // A node of the same name may have come meanwhile.
        scan();
    }
    deliver();
}

void HotkeyTriggerEvdev::folderChanged()
{
    std::array<char, 4096> events;
    while (::read(m_watch.get(), events.data(), events.size()) > 0) {
    }
    scan();
}

void HotkeyTriggerEvdev::removeDevice(const QByteArray &entry, const QString &why)
{
    if (m_heldOn.contains(entry)) {
        m_notes(QStringLiteral("Tastatur entfernt, während der Hotkey gehalten wurde – als losgelassen gemeldet."));
        setDeviceDown(entry, false);
    }
    m_devices.erase(entry);
    m_notes(QStringLiteral("Tastatur entfernt: ") + QString::fromLatin1(entry) + QStringLiteral(" (") + why +
            QStringLiteral(")"));
}

void HotkeyTriggerEvdev::setDeviceDown(const QByteArray &entry, bool down)
{
    if (down)
        m_heldOn.insert(entry);
    else
        m_heldOn.remove(entry);
    const bool held = !m_heldOn.isEmpty();
    if (held == m_reportedDown)
        return;
    m_reportedDown = held;
    m_outbox.append(held ? Signal::pressed : Signal::released);
}

void HotkeyTriggerEvdev::deliver()
{
    // A listener may stop or restart this trigger: what was read before that is not reported.
    const quint64 run = m_run;
    const QPointer<HotkeyTriggerEvdev> alive(this);
    while (alive && run == m_run && !m_outbox.isEmpty()) {
        switch (m_outbox.takeFirst()) {
        case Signal::pressed:
            emit pressed();
            break;
        case Signal::released:
            emit released();
            break;
        case Signal::interrupted:
            emit interrupted();
            break;
        }
    }
}
