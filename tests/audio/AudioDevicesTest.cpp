#include "audio/AudioDevices.h"

#include "platform/fakes/FakeInputDevices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList names(const QList<AudioInputDevice> &devices)
{
    QStringList out;
    for (const auto &d : devices)
        out.append(d.name);
    return out;
}

PlatformAudioDevice unreadable(std::uint32_t id, bool uidReadable, bool nameReadable)
{
    PlatformAudioDevice d = FakeInputDevices::input(id, QStringLiteral("uid-%1").arg(id), QStringLiteral("Gerät %1").arg(id));
    if (!uidReadable)
        d.uid.reset();
    if (!nameReadable)
        d.name.reset();
    return d;
}

} // namespace

TEST(AudioDevicesTest, ListsOnlyReadableInputs)
{
    FakeInputDevices platform;
    platform.setDevices({
        FakeInputDevices::input(1, QStringLiteral("speakers"), QStringLiteral("Lautsprecher"), 0),
        FakeInputDevices::input(2, QStringLiteral("headset"), QStringLiteral("Headset"), 2),
        unreadable(3, false, true),
        unreadable(4, true, false),
        FakeInputDevices::input(5, QStringLiteral("mic"), QStringLiteral("Mikrofon"), 1),
    });
    const AudioDevices devices(platform);
    const QList<AudioInputDevice> expected{
        {QStringLiteral("headset"), QStringLiteral("Headset"), 2},
        {QStringLiteral("mic"), QStringLiteral("Mikrofon"), 5},
    };
    EXPECT_EQ(devices.inputs(), expected);

    // A device left out of the list cannot be the default either.
    for (std::uint32_t hidden : {1u, 3u, 4u}) {
        platform.setDefaultInputID(hidden);
        EXPECT_FALSE(devices.systemDefaultInput()) << hidden;
    }
    platform.setDefaultInputID(5);
    EXPECT_EQ(devices.systemDefaultInput(), expected[1]);
}

TEST(AudioDevicesTest, SortsByNameIgnoringCaseAndKeepsEqualNamesInPlatformOrder)
{
    struct Case {
        const char *what;
        QStringList platformOrder;
        QStringList sorted;
        // The platform's order decides among equal names; checked through the UIDs.
        QStringList sortedUIDs = {};
    };
    const Case cases[] = {
        {"case does not decide", {"USB Mikrofon", "Bluetooth", "aux-Eingang"}, {"aux-Eingang", "Bluetooth", "USB Mikrofon"}},
        {"names equal but for case stay in order", {"mic", "MIC", "Alpha", "Mic"}, {"Alpha", "mic", "MIC", "Mic"}, {"uid-3", "uid-1", "uid-2", "uid-4"}},
        {"already sorted", {"a", "b", "c"}, {"a", "b", "c"}},
    };
    for (const Case &c : cases) {
        FakeInputDevices platform;
        std::uint32_t id = 1;
        for (const QString &name : c.platformOrder) {
            platform.add(FakeInputDevices::input(id, QStringLiteral("uid-%1").arg(id), name));
            ++id;
        }
        const auto inputs = AudioDevices(platform).inputs();
        EXPECT_EQ(names(inputs), c.sorted) << c.what;
        if (!c.sortedUIDs.isEmpty()) {
            QStringList uids;
            for (const auto &d : inputs)
                uids.append(d.uid);
            EXPECT_EQ(uids, c.sortedUIDs) << c.what;
        }
    }
}

TEST(AudioDevicesTest, ResolvesExactUIDsOfAttachedInputsOnly)
{
    FakeInputDevices platform;
    platform.setDevices({
        FakeInputDevices::input(7, QStringLiteral("alsa_input.usb-Rode"), QStringLiteral("Rode")),
        FakeInputDevices::input(9, QStringLiteral("alsa_output.hdmi"), QStringLiteral("HDMI"), 0),
    });
    const AudioDevices devices(platform);
    struct Case {
        const char *uid;
        std::optional<std::uint32_t> id;
    };
    const Case cases[] = {
        {"alsa_input.usb-Rode", 7u},
        {"ALSA_INPUT.USB-RODE", std::nullopt},
        {"", std::nullopt},
        {"alsa_output.hdmi", std::nullopt},
        {"unplugged", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(devices.deviceID(QString::fromLatin1(c.uid)), c.id) << c.uid;
}

TEST(AudioDevicesTest, EmptyMachineAndFreshAnswersAfterPlugging)
{
    FakeInputDevices platform;
    const AudioDevices devices(platform);
    EXPECT_TRUE(devices.inputs().isEmpty());
    EXPECT_FALSE(devices.systemDefaultInput());
    EXPECT_FALSE(devices.deviceID(QStringLiteral("mic")));

    platform.add(FakeInputDevices::input(3, QStringLiteral("mic"), QStringLiteral("Mikrofon")));
    EXPECT_EQ(devices.inputs().size(), 1);
    EXPECT_EQ(devices.deviceID(QStringLiteral("mic")), 3u);
    platform.remove(3);
    EXPECT_TRUE(devices.inputs().isEmpty());
}

TEST(AudioDevicesTest, DefaultIdZeroMeansNoDevice)
{
    FakeInputDevices platform;
    platform.add(FakeInputDevices::input(1, QStringLiteral("mic"), QStringLiteral("Mikrofon")));
    platform.setDefaultInputID(0);
    EXPECT_FALSE(AudioDevices(platform).systemDefaultInput());
}

TEST(AudioInputDeviceTest, EqualityAndHashUseAllFields)
{
    const AudioInputDevice a{QStringLiteral("u"), QStringLiteral("n"), 1};
    EXPECT_EQ(a.id(), QStringLiteral("u"));
    for (const AudioInputDevice &other : {AudioInputDevice{QStringLiteral("x"), QStringLiteral("n"), 1},
                                          AudioInputDevice{QStringLiteral("u"), QStringLiteral("x"), 1},
                                          AudioInputDevice{QStringLiteral("u"), QStringLiteral("n"), 2}}) {
        EXPECT_NE(a, other);
    }
    EXPECT_EQ(qHash(a), qHash(AudioInputDevice{QStringLiteral("u"), QStringLiteral("n"), 1}));
}
