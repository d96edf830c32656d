/*
 * Takes raw evdev values through the whole decoding path: LayoutFor picks the axes, hats and
 * buttons, StateDecoder keeps their values and writes them into a byte state, and ScaleAxis
 * converts each axis. Events passed to Apply change that state only when a report closes their
 * frame. The drain tests put a scripted device in front, so that dropped frames and read errors
 * reach the decoder through DrainEvents.
 */
#include "EvdevFixtures.h"
#include "devicelibs/evdev/JoystickLayout.h"
#include "devicelibs/evdev/ScriptedSource.h"
#include "devicelibs/evdev/StateDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vjm::evdev {
namespace {

using fixtures::AddAxis;
using fixtures::AddKeys;

// The state is a plain byte buffer; memcpy reads the 32-bit value without relying on alignment or
// breaking aliasing rules.
std::int32_t AxisAt(const StateDecoder& decoder, int slot) {
    std::int32_t value;
    std::memcpy(&value, decoder.State().data() + AxisOffset(slot), sizeof value);
    return value;
}

std::uint32_t PovAt(const StateDecoder& decoder, int index) {
    std::uint32_t value;
    std::memcpy(&value, decoder.State().data() + kPovOffset + 4 * index, sizeof value);
    return value;
}

// Buttons take one byte each: 0x80 when pressed, 0 when released.
std::uint8_t ButtonAt(const StateDecoder& decoder, int index) {
    return decoder.State()[kButtonOffset + index];
}

// Reset loads the values the device had when it was opened, so axes and held buttons are right
// before the first event. Setting the range afterwards rescales those values.
StateDecoder DecoderFor(const DeviceCapabilities& caps) {
    StateDecoder decoder(LayoutFor(caps));
    decoder.Reset(caps);
    decoder.SetRangeOfAll(-1000, 1000);
    return decoder;
}

// A single straight line would put 128 of 0..255 at about 4, so a stick at rest would seem to
// drift; the rest value has to give exactly 0. Likewise 256 of 0..1023 is half way from the end to
// the rest value 512 and gives -500. The INT32 rows have a width that does not fit in 32 bits.
TEST(EvdevScaleTest, OddRangesMapEndsAndRestExactlyOntoPlusMinus1000) {
    struct Row {
        std::int32_t minimum, maximum, value, expected;
    };
    const Row rows[] = {
        {0, 255, 0, -1000},
        {0, 255, 255, 1000},
        {0, 255, 128, 0},
        {0, 1023, 0, -1000},
        {0, 1023, 1023, 1000},
        {0, 1023, 512, 0},
        {-32768, 32767, -32768, -1000},
        {-32768, 32767, 32767, 1000},
        {-32768, 32767, 0, 0},
        {0, 255, -5, -1000},
        {0, 255, 300, 1000},  // outside the range: clamped
        {0, 1023, 256, -500},
        {INT32_MIN, INT32_MAX, 0, 0},
        {INT32_MIN, INT32_MAX, INT32_MAX, 1000},
    };
    for (const Row& row : rows) {
        const AxisInfo info{0, row.minimum, row.maximum, 0, 0, 0};
        EXPECT_EQ(ScaleAxis(row.value, info, -1000, 1000), row.expected)
            << row.minimum << ".." << row.maximum << " value " << row.value;
    }
}

// Neighbouring raw values may share a result, since 65536 of them fall on 2001 targets; they must
// just never go backwards. The range 0..1 is the narrowest case.
TEST(EvdevScaleTest, EveryRawValueMapsInOrderWithinTheTargetRange) {
    for (const AxisInfo info : {AxisInfo{0, 0, 255, 0, 0, 0}, AxisInfo{0, 0, 1023, 0, 0, 0},
                                AxisInfo{0, -32768, 32767, 0, 0, 0}, AxisInfo{0, 0, 1, 0, 0, 0}}) {
        // Starting at the lower end of the target also makes the first comparison a lower bound
        // check.
        std::int32_t previous = -1000;
        // Counting to an inclusive maximum needs one value above it, so a range ending at
        // INT32_MAX must not be added to this list.
        for (std::int32_t raw = info.minimum; raw <= info.maximum; ++raw) {
            const std::int32_t scaled = ScaleAxis(raw, info, -1000, 1000);
            ASSERT_GE(scaled, previous) << info.minimum << ".." << info.maximum << " at " << raw;
            ASSERT_LE(scaled, 1000);
            previous = scaled;
        }
        // The default DirectInput range, 0..65535, before any range is set.
        EXPECT_EQ(ScaleAxis(info.maximum, info, 0, 65535), 65535);
    }
}

// Rudder and wheel take the two slider places in code order, which leaves none for gas, and
// pressure has no slot at all: six axes plus two sliders make the 8 expected below.
TEST(EvdevDecoderTest, MapsAxesAndTheFirstTwoSlidersAndRescalesOnSetRange) {
    DeviceCapabilities caps;
    for (const std::uint16_t code : {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}) {
        AddAxis(caps, code, 0, 1023, 1023);
    }
    AddAxis(caps, ABS_RUDDER, 0, 255, 0);
    AddAxis(caps, ABS_WHEEL, 0, 255, 255);
    AddAxis(caps, ABS_GAS, 0, 255, 255);  // a third slider has no place
    AddAxis(caps, ABS_PRESSURE, 0, 255, 255);
    StateDecoder decoder(LayoutFor(caps));
    decoder.Reset(caps);
    for (int slot = kSlotX; slot <= kSlotRz; ++slot)
        EXPECT_EQ(AxisAt(decoder, slot), 65535) << slot;
    EXPECT_EQ(AxisAt(decoder, kSlotSlider0), 0);
    EXPECT_EQ(AxisAt(decoder, kSlotSlider1), 65535);
    EXPECT_EQ(decoder.Layout().axes.size(), 8u);

    // The stored raw value 255 is rescaled at once, from 65535 to 1000, without waiting for a new
    // event.
    EXPECT_TRUE(decoder.SetRange(kSlotSlider1, -1000, 1000));
    EXPECT_EQ(AxisAt(decoder, kSlotSlider1), 1000);
    decoder.Apply({EV_ABS, ABS_WHEEL, 128});
    decoder.Apply({EV_SYN, SYN_REPORT, 0});
    EXPECT_EQ(AxisAt(decoder, kSlotSlider1), 0);
    // Had gas been mapped to this slider, a raw 0 would show as -1000.
    decoder.Apply({EV_ABS, ABS_GAS, 0});
    decoder.Apply({EV_SYN, SYN_REPORT, 0});
    EXPECT_EQ(AxisAt(decoder, kSlotSlider1), 0);
}

// Angles are hundredths of a degree clockwise from up, and a y of -1 is up: right and up together
// give 4500.
TEST(EvdevDecoderTest, HatsBecomePovAnglesAndCentredHatsReadAllOnes) {
    struct Row {
        int x, y;
        std::uint32_t pov;
    };
    const Row rows[] = {{0, 0, 0xFFFFFFFFu}, {0, -1, 0},     {1, -1, 4500},
                        {1, 0, 9000},        {1, 1, 13500},  {0, 1, 18000},
                        {-1, 1, 22500},      {-1, 0, 27000}, {-1, -1, 31500}};
    DeviceCapabilities caps;
    AddAxis(caps, ABS_HAT1X, -1, 1, 0);
    AddAxis(caps, ABS_HAT1Y, -1, 1, 0);
    AddAxis(caps, ABS_HAT3Y, 0, 2, 1);  // only the vertical half, and an offset range
    StateDecoder decoder = DecoderFor(caps);
    for (const Row& row : rows) {
        // Each row sends both halves, because a half that is not sent keeps its value from the row
        // before.
        decoder.Apply({EV_ABS, ABS_HAT1X, row.x});
        decoder.Apply({EV_ABS, ABS_HAT1Y, row.y});
        decoder.Apply({EV_SYN, SYN_REPORT, 0});
        EXPECT_EQ(PovAt(decoder, 1), row.pov) << row.x << "," << row.y;
    }
    // Hats keep their own number instead of closing up: hat 1 is POV 1 and hat 3 is POV 3, while
    // the absent hats 0 and 2 read as centred.
    EXPECT_EQ(PovAt(decoder, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PovAt(decoder, 2), 0xFFFFFFFFu);
    EXPECT_EQ(PovAt(decoder, 3), 0xFFFFFFFFu);
    // Direction is judged from the middle of the range, not the sign: on 0..2 the rest is 1 and 2
    // means down. The missing horizontal half counts as centred.
    decoder.Apply({EV_ABS, ABS_HAT3Y, 2});
    decoder.Apply({EV_SYN, SYN_REPORT, 0});
    EXPECT_EQ(PovAt(decoder, 3), 18000u);
}

// The codes are added out of order to show that button numbers come from the code order. KEY_A,
// BTN_LEFT and BTN_TOOL_PEN take no number, so the six remaining buttons are 0 to 5.
TEST(EvdevDecoderTest, ButtonsFollowKeyCodeOrderAcrossTheJoystickGamepadAndTriggerHappyRanges) {
    DeviceCapabilities caps;
    AddKeys(caps, {BTN_TRIGGER_HAPPY3, KEY_A, BTN_SOUTH, BTN_LEFT, BTN_THUMB, BTN_TRIGGER,
                   BTN_TOOL_PEN, BTN_THUMBR, BTN_TRIGGER_HAPPY1});
    caps.keysDown.set(BTN_THUMB);
    StateDecoder decoder = DecoderFor(caps);
    const std::vector<std::uint16_t> expected = {
        BTN_TRIGGER, BTN_THUMB, BTN_SOUTH, BTN_THUMBR, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY3};
    EXPECT_EQ(decoder.Layout().buttons, expected);
    EXPECT_EQ(ButtonAt(decoder, 1), 0x80);  // held when the node was opened

    decoder.Apply({EV_KEY, BTN_TRIGGER_HAPPY3, 1});
    decoder.Apply({EV_KEY, BTN_THUMB, 0});
    decoder.Apply({EV_KEY, KEY_A, 1});        // not a button of this state
    decoder.Apply({EV_KEY, KEY_MAX + 5, 1});  // beyond every known code
    decoder.Apply({EV_SYN, SYN_REPORT, 0});
    EXPECT_EQ(ButtonAt(decoder, 5), 0x80);
    EXPECT_EQ(ButtonAt(decoder, 1), 0);
    // Shows that the two foreign key events did not land in some other button.
    for (int i = 6; i < kMaxButtons; ++i) ASSERT_EQ(ButtonAt(decoder, i), 0) << i;
}

// The joystick and gamepad block gives 32 codes and the trigger-happy block 40, while the macro
// keys lie between the two and are not counted. An axis whose maximum is not above its minimum has
// no width to scale by and gets no place.
TEST(EvdevDecoderTest, KeysOutsideTheButtonRangesAndAxesWithEmptyRangesAreLeftOut) {
    DeviceCapabilities caps;
    for (unsigned code = BTN_JOYSTICK; code < BTN_DIGI; ++code) AddKeys(caps, {code});
    for (unsigned code = BTN_TRIGGER_HAPPY1; code <= BTN_TRIGGER_HAPPY40; ++code) {
        AddKeys(caps, {code});
    }
    for (unsigned code = KEY_MACRO1; code <= KEY_MACRO30; ++code) AddKeys(caps, {code});
    AddAxis(caps, ABS_X, 5, 5, 5);
    AddAxis(caps, ABS_Y, 10, -10, 0);
    AddAxis(caps, ABS_Z, 0, 1, 1);
    const JoystickLayout layout = LayoutFor(caps);
    EXPECT_EQ(layout.buttons.size(), 32u + 40u);
    ASSERT_EQ(layout.axes.size(), 1u);
    EXPECT_EQ(layout.axes[0].code, ABS_Z);
}

// X rests at 512, which reads 0. Its new value and the trigger press stay hidden until SYN_REPORT,
// then appear together; the scan code event changes nothing.
TEST(EvdevDecoderTest, EventsCountOnlyAtTheEndOfTheirFrame) {
    StateDecoder decoder = DecoderFor(fixtures::Extreme3dPro());
    EXPECT_EQ(AxisAt(decoder, kSlotX), 0);
    decoder.Apply({EV_ABS, ABS_X, 1023});
    decoder.Apply({EV_MSC, MSC_SCAN, 0x90001});
    decoder.Apply({EV_KEY, BTN_TRIGGER, 1});
    EXPECT_EQ(AxisAt(decoder, kSlotX), 0);
    EXPECT_EQ(ButtonAt(decoder, 0), 0);
    decoder.Apply({EV_SYN, SYN_REPORT, 0});
    EXPECT_EQ(AxisAt(decoder, kSlotX), 1000);
    EXPECT_EQ(ButtonAt(decoder, 0), 0x80);
}

// A recorded device opened at "event0" with its decoder on -1000..1000.
struct OpenedDevice {
    explicit OpenedDevice(const DeviceCapabilities& caps) : decoder(DecoderFor(caps)) {
        source.Plug("event0", caps);
        int error = 0;
        device = source.Open("event0", error);
    }
    // Declared before the device, so the device opened from it is destroyed first.
    ScriptedSource source;
    std::unique_ptr<OpenDevice> device;
    StateDecoder decoder;
};

TEST(EvdevDrainTest, SynDroppedDiscardsTheBrokenFrameAndTakesTheResynchronisedValues) {
    OpenedDevice opened(fixtures::Extreme3dPro());
    ASSERT_TRUE(opened.device);
    opened.source.Queue("event0", {
                                      ScriptedRead::Event(EV_ABS, ABS_X, 0),
                                      ScriptedRead::Report(),
                                      ScriptedRead::Event(EV_ABS, ABS_Y, 0),  // the frame cut off
                                      ScriptedRead::Event(EV_KEY, BTN_TRIGGER, 1),
                                      ScriptedRead::Dropped(),
                                      ScriptedRead::Sync(EV_ABS, ABS_RZ, 255),
                                      ScriptedRead::Sync(EV_KEY, BTN_THUMB, 1),
                                      ScriptedRead::Sync(EV_SYN, SYN_REPORT, 0),
                                      ScriptedRead::Event(EV_ABS, ABS_THROTTLE, 255),
                                      ScriptedRead::Report(),
                                  });
    // Draining goes on until the queue is empty. X comes from the finished first frame, while Y
    // and the trigger belonged to the frame cut off by the drop and keep their earlier values.
    const DrainResult drained = DrainEvents(*opened.device, opened.decoder);
    EXPECT_EQ(drained.outcome, DrainOutcome::Drained);
    // Every queued entry counts, including the drop marker, the discarded events and the
    // resynchronised ones.
    EXPECT_EQ(drained.events, 10u);
    EXPECT_EQ(AxisAt(opened.decoder, kSlotX), -1000);
    EXPECT_EQ(AxisAt(opened.decoder, kSlotY), 0);  // still at rest
    EXPECT_EQ(ButtonAt(opened.decoder, 0), 0);
    EXPECT_EQ(AxisAt(opened.decoder, kSlotRz), 1000);
    EXPECT_EQ(ButtonAt(opened.decoder, 1), 0x80);
    EXPECT_EQ(AxisAt(opened.decoder, kSlotSlider0), 1000);

    // A delta without a closing SYN_REPORT still counts once it is complete.
    opened.source.Queue("event0",
                        {ScriptedRead::Dropped(), ScriptedRead::Sync(EV_ABS, ABS_X, 1023)});
    EXPECT_EQ(DrainEvents(*opened.device, opened.decoder).outcome, DrainOutcome::Drained);
    EXPECT_EQ(AxisAt(opened.decoder, kSlotX), 1000);
}

TEST(EvdevDrainTest, ReadErrorsEndTheDrainAndTellGoneFromFailed) {
    OpenedDevice opened(fixtures::Xbox360Pad());
    ASSERT_TRUE(opened.device);

    // EINTR is just retried, so the frame behind it is still read. EIO ends the drain, but X keeps
    // the value of the frame completed before it.
    opened.source.Queue("event0",
                        {ScriptedRead::Failure(EINTR), ScriptedRead::Event(EV_ABS, ABS_X, 32767),
                         ScriptedRead::Report(), ScriptedRead::Failure(EIO)});
    DrainResult drained = DrainEvents(*opened.device, opened.decoder);
    EXPECT_EQ(drained.outcome, DrainOutcome::Failed);
    EXPECT_EQ(drained.error, EIO);
    EXPECT_EQ(AxisAt(opened.decoder, kSlotX), 1000);

    opened.source.Unplug("event0");
    drained = DrainEvents(*opened.device, opened.decoder);
    // ENODEV is told apart as a device that has gone, so a caller can tell an unplugged device
    // from one that fails to read.
    EXPECT_EQ(drained.outcome, DrainOutcome::Gone);
    EXPECT_EQ(drained.error, ENODEV);
}

}  // namespace
}  // namespace vjm::evdev
