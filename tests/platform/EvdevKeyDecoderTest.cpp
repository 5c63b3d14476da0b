#include "platform/linux/evdev/EvdevKeyDecoder.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <cstring>
#include <initializer_list>

namespace {

using Report = EvdevKeyDecoder::Report;

struct Event {
    unsigned short type;
    unsigned short code;
    int value;
};

// The bytes a keyboard's event device gives for these events, as read() hands them over.
QByteArray recorded(std::initializer_list<Event> events)
{
    QByteArray bytes;
    long second = 1700000000;
    for (const Event &e : events) {
        input_event event{};
        event.input_event_sec = second++;
        event.type = e.type;
        event.code = e.code;
        event.value = e.value;
        bytes.append(reinterpret_cast<const char *>(&event), sizeof event);
    }
    return bytes;
}

// A key as a keyboard reports it: the scan code, the key, the end of the frame.
constexpr Event scan{EV_MSC, MSC_SCAN, 0x70000};
constexpr Event frameEnd{EV_SYN, SYN_REPORT, 0};
constexpr Event dropped{EV_SYN, SYN_DROPPED, 0};
constexpr Event down(unsigned short code)
{
    return {EV_KEY, code, 1};
}
constexpr Event up(unsigned short code)
{
    return {EV_KEY, code, 0};
}
constexpr Event repeat(unsigned short code)
{
    return {EV_KEY, code, 2};
}

const TriggerHotkey altGr{{}, QStringLiteral("ISO_Level3_Shift"), KEY_RIGHTALT, QStringLiteral("AltGr"), {}};
const TriggerHotkey superShiftD{{QStringLiteral("LOGO"), QStringLiteral("SHIFT")},
                                QStringLiteral("d"),
                                KEY_D,
                                QStringLiteral("Super + Umschalt + D"), {}};

QStringList names(const QList<Report> &reports)
{
    QStringList out;
    for (const Report report : reports) {
        switch (report) {
        case Report::pressed:
            out << QStringLiteral("pressed");
            break;
        case Report::released:
            out << QStringLiteral("released");
            break;
        case Report::lostRelease:
            out << QStringLiteral("lostRelease");
            break;
        case Report::interrupted:
            out << QStringLiteral("interrupted");
            break;
        }
    }
    return out;
}

struct Case {
    const char *name;
    TriggerHotkey hotkey;
    QByteArray stream;
    QStringList expected;
};

const QList<Case> &cases()
{
    static const QList<Case> all{
        {"AltGr held, with its auto-repeat",
         altGr,
         recorded({scan, down(KEY_RIGHTALT), frameEnd, repeat(KEY_RIGHTALT), frameEnd, repeat(KEY_RIGHTALT), frameEnd,
                   scan, up(KEY_RIGHTALT), frameEnd}),
         {"pressed", "released"}},
        {"AltGr+Q types @: a chord, not a hold",
         altGr,
         recorded({down(KEY_RIGHTALT), frameEnd, down(KEY_Q), frameEnd, repeat(KEY_Q), frameEnd, up(KEY_Q), frameEnd,
                   down(KEY_Q), frameEnd, up(KEY_Q), frameEnd, up(KEY_RIGHTALT), frameEnd}),
         {"pressed", "interrupted", "released"}},
        {"AltGr with Shift meanwhile stays a hold",
         altGr,
         recorded({down(KEY_RIGHTALT), frameEnd, down(KEY_LEFTSHIFT), frameEnd, up(KEY_LEFTSHIFT), frameEnd,
                   up(KEY_RIGHTALT), frameEnd}),
         {"pressed", "released"}},
        {"the left Alt key is not AltGr",
         altGr,
         recorded({down(KEY_LEFTALT), frameEnd, up(KEY_LEFTALT), frameEnd}),
         {}},
        {"Q held first, then AltGr: the key goes down",
         altGr,
         recorded(
             {down(KEY_Q), frameEnd, down(KEY_RIGHTALT), frameEnd, up(KEY_Q), frameEnd, up(KEY_RIGHTALT), frameEnd}),
         {"pressed", "released"}},
        {"Super+Shift+D, the key released first",
         superShiftD,
         recorded({down(KEY_LEFTMETA), frameEnd, down(KEY_LEFTSHIFT), frameEnd, down(KEY_D), frameEnd, repeat(KEY_D),
                   frameEnd, up(KEY_D), frameEnd, up(KEY_LEFTSHIFT), frameEnd, up(KEY_LEFTMETA), frameEnd}),
         {"pressed", "released"}},
        {"Super+Shift+D, the modifiers released first: the key still holds",
         superShiftD,
         recorded({down(KEY_LEFTMETA), frameEnd, down(KEY_LEFTSHIFT), frameEnd, down(KEY_D), frameEnd, up(KEY_LEFTMETA),
                   frameEnd, up(KEY_LEFTSHIFT), frameEnd, repeat(KEY_D), frameEnd, up(KEY_D), frameEnd}),
         {"pressed", "released"}},
        {"Super+Shift+D on the right-hand modifiers, with Control too",
         superShiftD,
         recorded({down(KEY_RIGHTMETA), down(KEY_RIGHTSHIFT), down(KEY_LEFTCTRL), frameEnd, down(KEY_D), frameEnd,
                   up(KEY_D), frameEnd}),
         {"pressed", "released"}},
        {"Super+D without Shift, and Shift added while D repeats",
         superShiftD,
         recorded({down(KEY_LEFTMETA), frameEnd, down(KEY_D), frameEnd, down(KEY_LEFTSHIFT), frameEnd, repeat(KEY_D),
                   frameEnd, up(KEY_D), frameEnd}),
         {}},
        {"one frame holding the whole combination",
         superShiftD,
         recorded(
             {down(KEY_LEFTMETA), down(KEY_LEFTSHIFT), down(KEY_D), frameEnd, up(KEY_D), up(KEY_LEFTSHIFT), frameEnd}),
         {"pressed", "released"}},
        {"events dropped during a hold: the release is reported lost, the dropped frame ignored",
         altGr,
         recorded({down(KEY_RIGHTALT), frameEnd, repeat(KEY_RIGHTALT), dropped, up(KEY_RIGHTALT), down(KEY_RIGHTALT),
                   frameEnd, up(KEY_RIGHTALT), frameEnd, down(KEY_RIGHTALT), frameEnd, up(KEY_RIGHTALT), frameEnd}),
         {"pressed", "lostRelease", "pressed", "released"}},
        {"after a drop, modifiers held through it count once pressed again",
         superShiftD,
         recorded({down(KEY_LEFTMETA), down(KEY_LEFTSHIFT), frameEnd, dropped, frameEnd, down(KEY_D), frameEnd,
                   up(KEY_D), frameEnd, down(KEY_LEFTSHIFT), down(KEY_LEFTMETA), frameEnd, down(KEY_D), frameEnd,
                   up(KEY_D), frameEnd}),
         {"pressed", "released"}},
        {"a drop while nothing is held reports nothing", altGr, recorded({dropped, down(KEY_RIGHTALT), frameEnd}), {}},
        {"a frame without its end is not judged yet", altGr, recorded({down(KEY_RIGHTALT)}), {}},
    };
    return all;
}

} // namespace

TEST(EvdevKeyDecoder, RecordedStreamsGiveTheHotkeysPressAndRelease)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        EvdevKeyDecoder decoder(c.hotkey);
        EXPECT_EQ(names(decoder.feed(c.stream)), c.expected);
        EXPECT_EQ(decoder.pendingBytes(), 0);
    }
}

// A read may end anywhere inside an event; split at every byte, the stream means the same.
TEST(EvdevKeyDecoder, AnEventSplitAcrossReadsIsKeptUntilItIsWhole)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        for (qsizetype cut = 1; cut < c.stream.size(); ++cut) {
            EvdevKeyDecoder decoder(c.hotkey);
            QList<Report> reports = decoder.feed(QByteArrayView(c.stream).first(cut));
            EXPECT_EQ(decoder.pendingBytes(), cut % EvdevKeyDecoder::eventSize());
            reports += decoder.feed(QByteArrayView(c.stream).sliced(cut));
            EXPECT_EQ(names(reports), c.expected) << "cut at " << cut;
        }
    }
    // One byte a read.
    const QByteArray hold = recorded({down(KEY_RIGHTALT), frameEnd, up(KEY_RIGHTALT), frameEnd});
    EvdevKeyDecoder decoder(altGr);
    QList<Report> reports;
    for (const char byte : hold)
        reports += decoder.feed(QByteArrayView(&byte, 1));
    EXPECT_EQ(names(reports), (QStringList{"pressed", "released"}));
}

TEST(EvdevKeyDecoder, DropsAreCountedAndTheStateAfterwardsIsUp)
{
    EvdevKeyDecoder decoder(altGr);
    (void)decoder.feed(recorded({down(KEY_RIGHTALT), frameEnd}));
    EXPECT_TRUE(decoder.isHotkeyDown());
    EXPECT_EQ(names(decoder.feed(recorded({dropped}))), QStringList{"lostRelease"});
    EXPECT_FALSE(decoder.isHotkeyDown());
    EXPECT_EQ(decoder.dropCount(), 1);
    // The release still to come after the drop is not reported a second time.
    EXPECT_TRUE(decoder.feed(recorded({frameEnd, up(KEY_RIGHTALT), frameEnd})).isEmpty());
}

TEST(EvdevKeyDecoder, OnlyHotkeysOfKeyCodesAndKnownModifiersAreTaken)
{
    const struct {
        const char *name;
        TriggerHotkey hotkey;
        bool taken;
    } hotkeys[] = {
        {"AltGr alone", altGr, true},
        {"Super+Shift+D", superShiftD, true},
        {"Ctrl+Alt+Space",
         {{QStringLiteral("CTRL"), QStringLiteral("ALT")}, QStringLiteral("space"), KEY_SPACE, {}, {}},
         true},
        {"no key code", {{}, QStringLiteral("ISO_Level3_Shift"), 0, QStringLiteral("AltGr"), {}}, false},
        {"a code beyond the keys", {{}, QStringLiteral("x"), KEY_MAX + 1, {}, {}}, false},
        {"NumLock as a modifier", {{QStringLiteral("NUM")}, QStringLiteral("d"), KEY_D, {}, {}}, false},
    };
    for (const auto &h : hotkeys)
        EXPECT_EQ(EvdevKeyDecoder::unsupported(h.hotkey).isNone(), h.taken) << h.name;
}
