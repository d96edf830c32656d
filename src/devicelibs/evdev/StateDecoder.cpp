/*
 * Keeps a joystick state up to date from a stream of evdev events. Apply collects the events that
 * the layout uses in a frame, and Commit writes them to the state at SYN_REPORT, so a
 * half-received report does not show. Raw axis and hat values are stored beside the state, which
 * lets SetRange rescale without a new event. DrainEvents feeds the decoder from a device and
 * handles the switch to sync mode and back after lost events.
 */
#include "devicelibs/evdev/StateDecoder.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace vjm::evdev {
namespace {

// Marks a code that the layout does not use.
constexpr std::int16_t kNone = -1;
// Separates the two kinds of absolute targets: below it is an index into the axes, from it on a
// hat direction. The layout has at most eight axes, so they cannot meet.
constexpr std::int16_t kHatBase = 1000;
// A device that never sends SYN_REPORT must not make the frame grow without end.
constexpr std::size_t kMaxFrameEvents = 1024;
// Bounds one call of DrainEvents, so a device that sends without pause cannot hold the caller
// forever.
constexpr std::size_t kMaxEventsPerDrain = 8192;

// Rounds to the nearest integer, halves away from zero: 7 / 2 gives 4 and -7 / 2 gives -4. Plain
// division would cut off towards zero.
std::int64_t RoundedDivide(std::int64_t numerator, std::int64_t denominator) {
    // denominator > 0
    return numerator >= 0 ? (numerator + denominator / 2) / denominator
                          : -((-numerator + denominator / 2) / denominator);
}

// -1, 0 or 1 by the side of the range's middle the value is on.
int Direction(std::int32_t value, const AxisInfo& info) {
    // Both sides are doubled to avoid a fractional middle. For 0..255 the middle counts as 255, so
    // 127 (254) gives -1 and 128 (256) gives 1. The 64-bit type keeps the doubling from
    // overflowing.
    const std::int64_t doubled = 2 * static_cast<std::int64_t>(value);
    const std::int64_t middle = static_cast<std::int64_t>(info.minimum) + info.maximum;
    return doubled < middle ? -1 : doubled > middle ? 1 : 0;
}

void WriteWord(std::array<std::uint8_t, kJoystickStateSize>& state, std::size_t offset,
               std::uint32_t word) {
    std::memcpy(state.data() + offset, &word, sizeof word);
}

}  // namespace

// Scales in two halves that meet at the rest position, so a centred stick gives the exact middle
// of lo..hi. With 0..255 onto 0..65535, rest is 128 and the middle 32767: 64 becomes 16384, and
// 192 becomes 32767 + 16513 = 49280.
std::int32_t ScaleAxis(std::int32_t value, const AxisInfo& info, std::int32_t lo, std::int32_t hi) {
    // Clamps values outside the range. It also protects the divisions below: a value strictly
    // between the limits needs a span of at least 2, which puts rest strictly between them as
    // well, so neither divisor is zero.
    if (value <= info.minimum)
        return lo;
    if (value >= info.maximum)
        return hi;
    const std::int64_t minimum = info.minimum;
    const std::int64_t maximum = info.maximum;
    const std::int64_t rest = minimum + (maximum - minimum + 1) / 2;
    const std::int64_t low = lo;
    const std::int64_t high = hi;
    const std::int64_t middle = low + (high - low) / 2;
    // A value offset stays below 2^32 and a half target range below 2^31: the products fit.
    if (value == rest)
        return static_cast<std::int32_t>(middle);
    if (value < rest) {
        return static_cast<std::int32_t>(
            low + RoundedDivide((value - minimum) * (middle - low), rest - minimum));
    }
    return static_cast<std::int32_t>(
        middle + RoundedDivide((value - rest) * (high - middle), maximum - rest));
}

// Both arguments must be -1, 0 or 1, as they index the table after adding 1. Angles are hundredths
// of a degree clockwise from up: x = 1, y = -1 gives 4500. The centre entry is the value for a
// released hat.
std::uint32_t PovFromHat(int x, int y) {
    // Rows y = -1 (up), 0, 1 (down); columns x = -1 (left), 0, 1 (right).
    static constexpr std::uint32_t kPov[3][3] = {
        {31500, 0, 4500},
        {27000, 0xFFFFFFFFu, 9000},
        {22500, 18000, 13500},
    };
    return kPov[y + 1][x + 1];
}

// Builds tables from event code to target, so that each event needs one lookup instead of a search
// through the layout.
StateDecoder::StateDecoder(JoystickLayout layout)
    : myLayout(std::move(layout)), myAxes(myLayout.axes.size()), myHatRaw(myLayout.hats.size()) {
    myAbsoluteTarget.fill(kNone);
    myKeyTarget.fill(kNone);
    for (std::size_t i = 0; i < myLayout.axes.size(); ++i) {
        myAbsoluteTarget[myLayout.axes[i].code] = static_cast<std::int16_t>(i);
    }
    for (std::size_t i = 0; i < myLayout.hats.size(); ++i) {
        const LayoutHat& hat = myLayout.hats[i];
        // Uses the hat's place in the list, not its index. If hat 2 is the only one, ABS_HAT2X
        // maps to 1000 and ABS_HAT2Y to 1001.
        const auto base = static_cast<std::int16_t>(kHatBase + 2 * i);
        if (hat.hasX)
            myAbsoluteTarget[ABS_HAT0X + 2 * hat.index] = base;
        if (hat.hasY)
            myAbsoluteTarget[ABS_HAT0Y + 2 * hat.index] = static_cast<std::int16_t>(base + 1);
    }
    for (std::size_t i = 0; i < myLayout.buttons.size(); ++i) {
        myKeyTarget[myLayout.buttons[i]] = static_cast<std::int16_t>(i);
    }
    myFrame.reserve(64);
    // With empty capabilities the axes and hats take the values stored in the layout, and all
    // buttons start released.
    Reset(DeviceCapabilities{});
}

// Rebuilds the whole state from current values and drops the pending frame. The ranges set through
// SetRange survive, since only the raw values are replaced.
void StateDecoder::Reset(const DeviceCapabilities& current) {
    myFrame.clear();
    myState.fill(0);
    for (std::size_t i = 0; i < myLayout.axes.size(); ++i) {
        const LayoutAxis& axis = myLayout.axes[i];
        const auto found = current.absoluteAxes.find(axis.code);
        myAxes[i].raw = found != current.absoluteAxes.end() ? found->second.value : axis.info.value;
        WriteAxis(i);
    }
    // All four hats are set to centred, including those the device lacks: the zero from the fill
    // above would mean "up".
    for (int pov = 0; pov < kMaxPovs; ++pov) WriteWord(myState, kPovOffset + 4 * pov, 0xFFFFFFFFu);
    for (std::size_t i = 0; i < myLayout.hats.size(); ++i) {
        const LayoutHat& hat = myLayout.hats[i];
        const auto valueOf = [&](unsigned code, const AxisInfo& info) {
            const auto found = current.absoluteAxes.find(static_cast<std::uint16_t>(code));
            return found != current.absoluteAxes.end() ? found->second.value : info.value;
        };
        myHatRaw[i] = {valueOf(ABS_HAT0X + 2 * hat.index, hat.x),
                       valueOf(ABS_HAT0Y + 2 * hat.index, hat.y)};
        WriteHat(i);
    }
    for (std::size_t i = 0; i < myLayout.buttons.size(); ++i) {
        myState[kButtonOffset + i] = current.keysDown.test(myLayout.buttons[i]) ? 0x80 : 0;
    }
}

// Rescales at once from the stored raw value, so changing the range repeatedly adds no rounding
// error. False means that the layout has no axis in this slot.
bool StateDecoder::SetRange(int slot, std::int32_t lo, std::int32_t hi) {
    for (std::size_t i = 0; i < myLayout.axes.size(); ++i) {
        if (myLayout.axes[i].slot != slot)
            continue;
        myAxes[i].lo = lo;
        myAxes[i].hi = hi;
        WriteAxis(i);
        return true;
    }
    return false;
}

void StateDecoder::SetRangeOfAll(std::int32_t lo, std::int32_t hi) {
    for (const LayoutAxis& axis : myLayout.axes) SetRange(axis.slot, lo, hi);
}

void StateDecoder::Apply(const InputEvent& event) {
    switch (event.type) {
        case EV_SYN:
            if (event.code == SYN_REPORT) {
                Commit();
            } else if (event.code == SYN_DROPPED) {
                DiscardFrame();
            }
            return;
        case EV_ABS:
            // The bounds test has to come before the lookup, as the code indexes the table.
            // Filtering here also means that Store meets only codes with a target.
            if (event.code >= ABS_CNT || myAbsoluteTarget[event.code] == kNone)
                return;
            break;
        case EV_KEY:
            if (event.code >= KEY_CNT || myKeyTarget[event.code] == kNone)
                return;
            break;
        default:
            return;
    }
    myFrame.push_back(event);
    // The 1024th event commits the frame without waiting for a SYN_REPORT.
    if (myFrame.size() >= kMaxFrameEvents)
        Commit();
}

void StateDecoder::DiscardFrame() {
    myFrame.clear();
}

// Events are stored in order of arrival, so the last value for a control wins.
void StateDecoder::Commit() {
    for (const InputEvent& event : myFrame) Store(event);
    myFrame.clear();
}

// Relies on Apply having checked the event: a target of kNone would index outside the arrays.
void StateDecoder::Store(const InputEvent& event) {
    if (event.type == EV_KEY) {
        // Value 2 is auto-repeat of a held key.
        myState[kButtonOffset + static_cast<std::size_t>(myKeyTarget[event.code])] =
            event.value != 0 ? 0x80 : 0;
        return;
    }
    const std::int16_t target = myAbsoluteTarget[event.code];
    if (target < kHatBase) {
        myAxes[static_cast<std::size_t>(target)].raw = event.value;
        WriteAxis(static_cast<std::size_t>(target));
        return;
    }
    // Undoes the numbering of the constructor: 1003 gives hat 1, and the remainder 1 selects its Y
    // value.
    const auto hat = static_cast<std::size_t>((target - kHatBase) / 2);
    myHatRaw[hat][static_cast<std::size_t>((target - kHatBase) % 2)] = event.value;
    WriteHat(hat);
}

void StateDecoder::WriteAxis(std::size_t index) {
    const AxisState& axis = myAxes[index];
    const std::int32_t scaled = ScaleAxis(axis.raw, myLayout.axes[index].info, axis.lo, axis.hi);
    WriteWord(myState, AxisOffset(myLayout.axes[index].slot), static_cast<std::uint32_t>(scaled));
}

// A hat combines two codes, so a change of either one recomputes the POV from both stored values.
// A missing direction counts as centred.
void StateDecoder::WriteHat(std::size_t index) {
    const LayoutHat& hat = myLayout.hats[index];
    const int x = hat.hasX ? Direction(myHatRaw[index][0], hat.x) : 0;
    const int y = hat.hasY ? Direction(myHatRaw[index][1], hat.y) : 0;
    WriteWord(myState, kPovOffset + 4 * static_cast<std::size_t>(hat.index), PovFromHat(x, y));
}

// Reads until the device has nothing more, fails, or the event limit is reached; at the limit,
// further events stay with the device.
DrainResult DrainEvents(OpenDevice& device, StateDecoder& decoder) {
    DrainResult result;
    ReadMode mode = ReadMode::Normal;
    while (result.events < kMaxEventsPerDrain) {
        InputEvent event;
        int error = 0;
        switch (device.Next(mode, event, error)) {
            case ReadStatus::Event:
            case ReadStatus::SyncEvent:
                ++result.events;
                decoder.Apply(event);
                break;
            case ReadStatus::Dropped:
                ++result.events;
                // The frame collected so far lacks the lost events, so it is thrown away; the sync
                // that follows supplies the current values.
                decoder.DiscardFrame();
                mode = ReadMode::Sync;
                break;
            case ReadStatus::Empty:
                // Empty ends the call only in normal mode. In sync mode it ends the delta, and
                // reading goes on for events that came after it.
                if (mode == ReadMode::Normal)
                    return result;
                // The delta is complete: its values count even without a closing SYN_REPORT.
                decoder.Apply(InputEvent{EV_SYN, SYN_REPORT, 0});
                mode = ReadMode::Normal;
                break;
            case ReadStatus::Error:
                if (error == EINTR) {
                    // An interrupted read is retried, but counted, so endless interruptions also
                    // run into the limit.
                    ++result.events;
                    break;
                }
                // ENODEV means that the device was unplugged, which callers can tell apart from
                // other read errors.
                result.outcome = error == ENODEV ? DrainOutcome::Gone : DrainOutcome::Failed;
                result.error = error;
                return result;
        }
    }
    return result;
}

}  // namespace vjm::evdev
