#include "platform/linux/evdev/HotkeyTriggerEvdev.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <linux/input.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace {

using Refusal = HotkeyTriggerEvdev::Refusal;

const TriggerHotkey altGr{{}, QStringLiteral("ISO_Level3_Shift"), KEY_RIGHTALT, QStringLiteral("AltGr")};

void append(QByteArray &bytes, unsigned short type, unsigned short code, int value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    bytes.append(reinterpret_cast<const char *>(&event), sizeof event);
}

// One key going down (1) or up (0), as a frame of its own.
QByteArray keyFrame(unsigned short code, int value)
{
    QByteArray bytes;
    append(bytes, EV_KEY, code, value);
    append(bytes, EV_SYN, SYN_REPORT, 0);
    return bytes;
}

// A folder standing in for /dev/input: each keyboard is an entry in it and a pipe the test writes
// its events into; the opener hands out a pipe's reading end once, and refuses what the test says.
class StandInKeyboards {
public:
    StandInKeyboards() { EXPECT_TRUE(folder.isValid()); }

    void addKeyboard(const QByteArray &entry)
    {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        readEnds[entry] = UniqueFd(ends[0]);
        writeEnds[entry] = UniqueFd(ends[1]);
        addEntry(entry);
    }
    void addRefused(const QByteArray &entry, Refusal refusal)
    {
        refusals[entry] = refusal;
        addEntry(entry);
    }
    void addEntry(const QByteArray &entry)
    {
        QFile file(folder.filePath(QString::fromLatin1(entry)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    void write(const QByteArray &entry, const QByteArray &bytes)
    {
        ASSERT_EQ(::write(writeEnds.at(entry).get(), bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Everything written was read (the trigger decodes what it reads at once).
    bool drained(const QByteArray &entry)
    {
        return TestSupport::waitUntil([&] {
            int waiting = -1;
            return ::ioctl(writeEnds.at(entry).get(), FIONREAD, &waiting) == 0 && waiting == 0;
        });
    }
    // The keyboard is unplugged: its stream ends.
    void unplug(const QByteArray &entry) { writeEnds.at(entry).reset(); }

    HotkeyTriggerEvdev::DeviceOpener opener()
    {
        return [this](int folderDescriptor, const QByteArray &entry) -> HotkeyTriggerEvdev::Opening {
            EXPECT_GE(folderDescriptor, 0);
            opened << entry;
            if (const auto refused = refusals.find(entry); refused != refusals.end())
                return refused->second;
            const auto found = readEnds.find(entry);
            if (found == readEnds.end() || !found->second.isValid())
                return Refusal::notAKeyboard;
            return std::move(found->second);
        };
    }

    QTemporaryDir folder;
    std::map<QByteArray, UniqueFd> readEnds;
    std::map<QByteArray, UniqueFd> writeEnds;
    std::map<QByteArray, Refusal> refusals;
    QByteArrayList opened;
};

// What the trigger reported, in order.
struct Transcript {
    explicit Transcript(HotkeyTrigger &trigger)
    {
        QObject::connect(&trigger, &HotkeyTrigger::pressed, &trigger, [this] { lines << QStringLiteral("pressed"); });
        QObject::connect(&trigger, &HotkeyTrigger::released, &trigger, [this] { lines << QStringLiteral("released"); });
        if (auto *evdev = qobject_cast<HotkeyTriggerEvdev *>(&trigger)) {
            QObject::connect(evdev, &HotkeyTrigger::interrupted, evdev,
                             [this] { lines << QStringLiteral("interrupted"); });
        }
    }
    bool reaches(const QStringList &expected)
    {
        return TestSupport::waitUntil([&] { return lines.size() >= expected.size(); }) && lines == expected;
    }
    QStringList lines;
};

} // namespace

TEST(HotkeyTriggerEvdev, ListensToEveryKeyboardOfTheFolderAndHoldsWhileAnyOneHoldsTheHotkey)
{
    StandInKeyboards keyboards;
    keyboards.addKeyboard("event0");
    keyboards.addKeyboard("event11");
    keyboards.addRefused("event2", Refusal::notAKeyboard);
    keyboards.addEntry("mouse0");
    QStringList notes;
    HotkeyTriggerEvdev trigger([&notes](const QString &line) { notes << line; }, keyboards.folder.path(),
                               keyboards.opener());
    Transcript transcript(trigger);
    EXPECT_EQ(trigger.reports(), HotkeyTrigger::Reports::pressAndRelease);

    ASSERT_TRUE(QCoro::waitFor(trigger.start(altGr)).isNone());
    EXPECT_TRUE(trigger.isActive());
    EXPECT_EQ(trigger.deviceCount(), 2);
    EXPECT_EQ(keyboards.opened, (QByteArrayList{"event0", "event2", "event11"}));

    // Half an event first: nothing is judged before the rest arrives.
    const QByteArray press = keyFrame(KEY_RIGHTALT, 1);
    keyboards.write("event0", press.first(10));
    ASSERT_TRUE(keyboards.drained("event0"));
    EXPECT_TRUE(transcript.lines.isEmpty());
    keyboards.write("event0", press.sliced(10));
    ASSERT_TRUE(transcript.reaches({"pressed"}));

    keyboards.write("event0", keyFrame(KEY_Q, 1) + keyFrame(KEY_Q, 0));
    ASSERT_TRUE(transcript.reaches({"pressed", "interrupted"}));
    // The second keyboard holds it too; letting go of the first keeps the hold.
    keyboards.write("event11", keyFrame(KEY_RIGHTALT, 1));
    ASSERT_TRUE(keyboards.drained("event11"));
    keyboards.write("event0", keyFrame(KEY_RIGHTALT, 0));
    ASSERT_TRUE(keyboards.drained("event0"));
    EXPECT_EQ(transcript.lines, (QStringList{"pressed", "interrupted"}));
    keyboards.write("event11", keyFrame(KEY_RIGHTALT, 0));
    ASSERT_TRUE(transcript.reaches({"pressed", "interrupted", "released"}));
    EXPECT_TRUE(notes.contains(QStringLiteral("Tastatur: event0")));
}

TEST(HotkeyTriggerEvdev, AKeyboardUnpluggedDuringAHoldReleasesItAndANewOneIsTaken)
{
    StandInKeyboards keyboards;
    keyboards.addKeyboard("event0");
    keyboards.addKeyboard("event1");
    HotkeyTriggerEvdev trigger([](const QString &) {}, keyboards.folder.path(), keyboards.opener());
    Transcript transcript(trigger);
    ASSERT_TRUE(QCoro::waitFor(trigger.start(altGr)).isNone());

    keyboards.write("event1", keyFrame(KEY_RIGHTALT, 1));
    ASSERT_TRUE(transcript.reaches({"pressed"}));
    keyboards.unplug("event1");
    ASSERT_TRUE(transcript.reaches({"pressed", "released"}));
    EXPECT_EQ(trigger.deviceCount(), 1);

    // Plugged in while running: the folder gains an entry.
    keyboards.addKeyboard("event7");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return trigger.deviceCount() == 2; }));
    keyboards.write("event7", keyFrame(KEY_RIGHTALT, 1) + keyFrame(KEY_RIGHTALT, 0));
    EXPECT_TRUE(transcript.reaches({"pressed", "released", "pressed", "released"}));
}

TEST(HotkeyTriggerEvdev, StoppedOrRestartedItReportsNothingOfBefore)
{
    StandInKeyboards keyboards;
    keyboards.addKeyboard("event0");
    HotkeyTriggerEvdev trigger([](const QString &) {}, keyboards.folder.path(), keyboards.opener());
    Transcript transcript(trigger);
    ASSERT_TRUE(QCoro::waitFor(trigger.start(altGr)).isNone());
    keyboards.write("event0", keyFrame(KEY_RIGHTALT, 1));
    ASSERT_TRUE(transcript.reaches({"pressed"}));

    trigger.stop();
    EXPECT_FALSE(trigger.isActive());
    EXPECT_EQ(trigger.deviceCount(), 0);
    // A running trigger on the same folder is the witness that a keyboard plugged in now is
    // there to be seen: it looks at the new entry, the stopped one does not.
    keyboards.addKeyboard("event9");
    QByteArrayList witnessed;
    const HotkeyTriggerEvdev::DeviceOpener opens = keyboards.opener();
    HotkeyTriggerEvdev witness([](const QString &) {}, keyboards.folder.path(),
                               [&](int folderDescriptor, const QByteArray &entry) -> HotkeyTriggerEvdev::Opening {
                                   witnessed << entry;
                                   return entry == "event9" ? opens(folderDescriptor, entry) : Refusal::notAKeyboard;
                               });
    ASSERT_TRUE(QCoro::waitFor(witness.start(altGr)).isNone());
    keyboards.addKeyboard("event1");
    keyboards.write("event1", keyFrame(KEY_RIGHTALT, 0));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return witnessed.contains("event1"); }));
    EXPECT_FALSE(keyboards.opened.contains("event1")) << "the stopped trigger looked at the folder";
    EXPECT_EQ(transcript.lines, QStringList{"pressed"});
    witness.stop();

    // Started again, the hotkey begins up: a release read now reports nothing.
    ASSERT_TRUE(QCoro::waitFor(trigger.start(altGr)).isNone());
    EXPECT_EQ(trigger.deviceCount(), 1);
    ASSERT_TRUE(keyboards.drained("event1"));
    keyboards.write("event1", keyFrame(KEY_RIGHTALT, 1) + keyFrame(KEY_RIGHTALT, 0));
    EXPECT_TRUE(transcript.reaches({"pressed", "pressed", "released"}));
}

TEST(HotkeyTriggerEvdev, StartSaysWhyNoKeyboardCanBeRead)
{
    const struct {
        const char *name;
        std::function<void(StandInKeyboards &)> fill;
        TriggerHotkey hotkey;
        QString reason;
    } cases[] = {
        {"every device refused to this account",
         [](StandInKeyboards &k) {
             k.addRefused("event0", Refusal::notReadable);
             k.addRefused("event1", Refusal::notAKeyboard);
         },
         altGr, QStringLiteral("Die Tastatur-Geräte sind für dieses Konto nicht lesbar (Gruppe „input“).")},
        {"no keyboard among the devices", [](StandInKeyboards &k) { k.addRefused("event0", Refusal::notAKeyboard); },
         altGr, QStringLiteral("Unter %1 ist keine Tastatur zu finden.")},
        {"a modifier the key codes cannot tell", [](StandInKeyboards &k) { k.addKeyboard("event0"); },
         TriggerHotkey{{QStringLiteral("NUM")}, QStringLiteral("d"), KEY_D, {}},
         QStringLiteral("Die Umschalttaste „NUM“ wird beim Lesen der Tastatur-Geräte nicht erkannt.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StandInKeyboards keyboards;
        c.fill(keyboards);
        HotkeyTriggerEvdev trigger([](const QString &) {}, keyboards.folder.path(), keyboards.opener());
        const Problem problem = QCoro::waitFor(trigger.start(c.hotkey));
        EXPECT_EQ(problem.reason(),
                  c.reason.contains(QLatin1String("%1")) ? c.reason.arg(keyboards.folder.path()) : c.reason);
        EXPECT_FALSE(trigger.isActive());
        EXPECT_EQ(trigger.deviceCount(), 0);
    }

    HotkeyTriggerEvdev missing([](const QString &) {}, TestSupport::homeFolder() + QStringLiteral("/no-such-folder"));
    EXPECT_TRUE(QCoro::waitFor(missing.start(altGr)).reason().startsWith(QStringLiteral("Der Ordner der Tastatur-Geräte")));
}

// The program's own opener, on what a device folder may hold besides keyboards. (This machine's
// kernel has no input devices to try it on.)
TEST(HotkeyTriggerEvdev, TheProgramsOpenerTakesOnlyInputDevicesAndFollowsNoLink)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile plain(folder.filePath(QStringLiteral("event0")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(keyFrame(KEY_RIGHTALT, 1));
    plain.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder.filePath(QStringLiteral("event1"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("event0")), folder.filePath(QStringLiteral("event2"))));

    const UniqueFd descriptor(
        ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(descriptor.isValid());
    for (const QByteArray entry : {"event0", "event1", "event2", "event3"}) {
        const HotkeyTriggerEvdev::Opening opening = HotkeyTriggerEvdev::openKeyboard(descriptor.get(), entry);
        ASSERT_TRUE(std::holds_alternative<Refusal>(opening)) << entry.constData();
        EXPECT_EQ(std::get<Refusal>(opening), Refusal::notAKeyboard) << entry.constData();
    }
    const UniqueFd dev(::open("/dev", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(std::holds_alternative<Refusal>(HotkeyTriggerEvdev::openKeyboard(dev.get(), "null")));
    EXPECT_FALSE(HotkeyTriggerEvdev::keyboardsReadable(folder.path()));
}
