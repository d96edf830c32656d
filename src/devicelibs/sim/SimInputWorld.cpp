/*
 * Simulates game controllers in memory behind the InputSystem and InputDevice interfaces. The
 * world holds one Joystick record per controller; a System lists them and opens Devices, and each
 * Device reads that shared record while keeping its own data format, acquisition and axis ranges.
 * No thread plays the timelines: polling, acquiring, reading state, enumerating and creating a
 * device first apply the entries that have fallen due. A device needs SetDataFormat, then Acquire,
 * then a successful Poll, which starts the controller's timeline. The world's one mutex guards all
 * of this, and functions whose names end in Locked expect the caller to hold it.
 */
#include "devicelibs/sim/SimInputWorld.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vjm {
namespace {

// Ties an axis to its scenario name and to the type GUID reported when a device's objects are
// enumerated.
struct AxisInfo {
    SimAxis axis;
    const char* name;
    Guid typeGuid;
};

// Indexed directly by the numeric value of SimAxis, so the rows must stay in the order of the
// enum. Both sliders share one type GUID and differ only in name and in their slot of the state.
constexpr std::array<AxisInfo, kSimAxisCount> kAxes{{
    {SimAxis::kX, "x", kGuidXAxis},
    {SimAxis::kY, "y", kGuidYAxis},
    {SimAxis::kZ, "z", kGuidZAxis},
    {SimAxis::kRx, "rx", kGuidRxAxis},
    {SimAxis::kRy, "ry", kGuidRyAxis},
    {SimAxis::kRz, "rz", kGuidRzAxis},
    {SimAxis::kSlider0, "slider0", kGuidSlider},
    {SimAxis::kSlider1, "slider1", kGuidSlider},
}};

// ReadJoystick in SimScenario.cpp checks against the same two limits, 1024 and 4, as literals;
// change them together.
constexpr int kMaxButtons = 1024;
constexpr int kMaxPovs = 4;
constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;

// Positions outside -1000..1000 are pulled to the nearer end, so 1500 becomes 1000. Scale relies
// on this to keep its result within the requested range.
std::int32_t ClampNominal(std::int32_t position) {
    return std::clamp(position, -kSimNominalRange, kSimNominalRange);
}

// Maps a nominal position onto the range the device's user set.
std::int32_t Scale(std::int32_t nominal, std::int32_t minimum, std::int32_t maximum) {
    // Widened before subtracting, because a range such as INT32_MIN..INT32_MAX has a span that
    // does not fit in 32 bits.
    const std::int64_t span = static_cast<std::int64_t>(maximum) - minimum;
    // Shifts the position to 0..2000, multiplies before dividing to keep precision, and drops the
    // fraction. For 0 on the range 0..65535 this is 1000 * 65535 / 2000 = 32767; -1000 gives
    // exactly the minimum and 1000 exactly the maximum.
    return static_cast<std::int32_t>(minimum +
                                     (static_cast<std::int64_t>(nominal) + kSimNominalRange) *
                                         span / (2 * kSimNominalRange));
}

// Finds the member of the state that an axis is written to. GetDeviceState dereferences the result
// unchecked, so a new SimAxis value needs a case here as well as a row in kAxes.
std::int32_t* AxisField(JoystickState& state, SimAxis axis) {
    switch (axis) {
        case SimAxis::kX:
            return &state.x;
        case SimAxis::kY:
            return &state.y;
        case SimAxis::kZ:
            return &state.z;
        case SimAxis::kRx:
            return &state.rx;
        case SimAxis::kRy:
            return &state.ry;
        case SimAxis::kRz:
            return &state.rz;
        case SimAxis::kSlider0:
            return &state.slider[0];
        case SimAxis::kSlider1:
            return &state.slider[1];
    }
    return nullptr;
}

}  // namespace

// The match is exact and case-sensitive. The scenario reader also uses an empty result to decide
// that a key is not an axis.
std::optional<SimAxis> SimAxisFromName(std::string_view name) {
    for (const AxisInfo& info : kAxes) {
        if (name == info.name)
            return info.axis;
    }
    return std::nullopt;
}

const char* SimAxisName(SimAxis axis) {
    return kAxes[static_cast<int>(axis)].name;
}

// The controller itself, shared by all devices opened on it. It is allocated on its own and never
// removed, so pointers and references to it survive growth of the world's list.
struct SimInputWorld::Joystick {
    SimJoystickSpec spec;
    // Holds a slot for each possible axis, indexed by SimAxis and not by place in spec.axes. All
    // start at 0, the centre.
    std::array<std::int32_t, kSimAxisCount> positions{};  // nominal
    std::vector<bool> buttons;
    bool plugged = true;
    // Makes GetDeviceState report lost input while Poll and Acquire go on succeeding.
    bool readFails = false;
    bool dataFormatFails = false;
    std::uint64_t plugGeneration = 0;  // counts unplugs; an acquisition is of one generation
    // Tick of the first successful poll; empty until then, which keeps the timeline from moving.
    std::optional<std::uint32_t> timelineStart;
    // Index of the first timeline entry not yet applied. It only grows, so an entry takes effect
    // once.
    std::size_t nextEntry = 0;
    SimDeviceStats stats;

    bool HasAxis(SimAxis axis) const {
        return std::find(spec.axes.begin(), spec.axes.end(), axis) != spec.axes.end();
    }
};

// One opened device. Its own fields are guarded by the world's mutex.
class SimInputWorld::Device final : public InputDevice {
  public:
    // Controllers are never taken out of the world, so the reference stays valid.
    Device(std::shared_ptr<SimInputWorld> world, Joystick& joystick)
        : myWorld(std::move(world)), myJoystick(joystick) {}

    // Works on a copy of the object list taken under the lock. The mutex is not recursive, so a
    // callback that calls back into the device would deadlock if it were still held.
    HRESULT EnumObjects(const std::function<bool(const InputDeviceObject&)>& callback,
                        std::uint32_t typeFilter) override {
        std::vector<InputDeviceObject> objects;
        {
            std::lock_guard<std::mutex> lock(myWorld->myMutex);
            objects = ObjectsOf(myJoystick);
        }
        // The callback may call back into this device: no lock held here.
        for (const InputDeviceObject& object : objects) {
            // The low byte of an object's type holds its kind bits, and the index sits above them.
            // Masking with 0xFF keeps index bits from matching the filter by accident.
            if (typeFilter != kObjectsAll && (object.type & typeFilter & 0xFFu) == 0)
                continue;
            if (!callback(object))
                break;
        }
        return S_OK;
    }

    // Stores the range under the object id; GetDeviceState looks it up by the same id. The range
    // belongs to this device, so two devices on one controller can scale differently, while the
    // statistics keep the last one set through either.
    HRESULT SetAxisRange(std::uint32_t objectId, std::int32_t minimum,
                         std::int32_t maximum) override {
        // An empty or reversed range is refused, so Scale always works with a positive span.
        if (minimum >= maximum)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        // The id must carry an axis bit, and the index above its low byte must lie within
        // spec.axes. With two axes, indexes 0 and 1 pass and 2 is refused.
        if ((objectId & kObjectAxis) == 0 || (objectId >> 8) >= joystick->spec.axes.size()) {
            return E_INVALIDARG;
        }
        myRanges[objectId] = {minimum, maximum};
        joystick->stats.axisRanges[objectId] = {minimum, maximum};
        return S_OK;
    }

    HRESULT GetDeviceInfo(InputDeviceInstance& info) override {
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        info = InstanceOf(*joystick);
        return S_OK;
    }

    // Only the joystick state format is accepted, and dataFormatFails forces a failure. A failed
    // call leaves an earlier success in place, so myFormatSet stays true.
    HRESULT SetDataFormat(InputDataFormat format) override {
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        if (format != InputDataFormat::kJoystickState || joystick->dataFormatFails)
            return E_FAIL;
        myFormatSet = true;
        return S_OK;
    }

    // Nothing is enforced; window and flags are only recorded so that Stats can show what was
    // asked for.
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        joystick->stats.cooperativeWindow = window;
        joystick->stats.cooperativeFlags = flags;
        return S_OK;
    }

    HRESULT Poll() override {
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        joystick->stats.polls++;
        // Runs before the checks so that an unplug or replug due by now already decides this
        // call's result.
        myWorld->AdvanceLocked(*joystick);
        if (!joystick->plugged)
            return kInputErrInputLost;
        // A controller that was unplugged and plugged in again ends up here: it is present, but
        // the old acquisition no longer counts and the caller has to acquire again.
        if (!IsAcquiredLocked(*joystick))
            return kInputErrNotAcquired;
        // Reached only by a poll that passed both checks, so failed polls do not start the
        // timeline. The second advance puts entries with `at` 0 into force before this poll
        // returns.
        if (!joystick->timelineStart) {
            joystick->timelineStart = myWorld->myClock.Now();
            myWorld->AdvanceLocked(*joystick);
        }
        return S_OK;
    }

    HRESULT Acquire() override {
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        joystick->stats.acquires++;
        myWorld->AdvanceLocked(*joystick);
        if (!joystick->plugged)
            return kInputErrUnplugged;
        // The data format has to be set on this device before it can be acquired.
        if (!myFormatSet)
            return E_INVALIDARG;
        // Reports no effect only for an acquisition of the current generation. One from before an
        // unplug falls through and is renewed below.
        if (IsAcquiredLocked(*joystick))
            return kInputNoEffect;
        myAcquired = true;
        myAcquiredGeneration = joystick->plugGeneration;
        return S_OK;
    }

    HRESULT GetDeviceState(JoystickState& state) override {
        // Cleared before the checks, so a failed read leaves zeros and not the previous state.
        // Axes the controller lacks also stay 0.
        std::memset(&state, 0, sizeof state);
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        joystick->stats.stateReads++;
        myWorld->AdvanceLocked(*joystick);
        if (!joystick->plugged || joystick->readFails)
            return kInputErrInputLost;
        if (!IsAcquiredLocked(*joystick))
            return kInputErrNotAcquired;
        // The index i is the axis's place in spec.axes and forms its object id, exactly as in
        // ObjectsOf. The position is looked up by the axis value instead; mixing up the two would
        // swap axes on a controller declared as y, x.
        for (std::size_t i = 0; i < joystick->spec.axes.size(); ++i) {
            const SimAxis axis = joystick->spec.axes[i];
            // Without a range set by the user, scaling -1000..1000 onto itself returns the nominal
            // position unchanged.
            std::int32_t minimum = -kSimNominalRange;
            std::int32_t maximum = kSimNominalRange;
            auto range =
                myRanges.find(MakeObjectType(kObjectAbsoluteAxis, static_cast<std::uint32_t>(i)));
            if (range != myRanges.end())
                std::tie(minimum, maximum) = range->second;
            *AxisField(state, axis) =
                Scale(joystick->positions[static_cast<int>(axis)], minimum, maximum);
        }
        // Zero would mean north, so the cleared hats have to be set to centred. The simulation
        // keeps no hat position, and they read as centred whatever spec.povs says.
        for (std::uint32_t& pov : state.pov) pov = kPovCentred;
        // The state has room for 128 buttons, while a controller may have up to 1024. Those from
        // index 128 on are enumerated and can be set, but do not appear here.
        const std::size_t shown = std::min<std::size_t>(joystick->buttons.size(), 128);
        for (std::size_t i = 0; i < shown; ++i) {
            state.buttons[i] = joystick->buttons[i] ? kButtonPressed : 0;
        }
        return S_OK;
    }

    HRESULT RunControlPanel(WindowHandle, std::uint32_t) override {
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = &myJoystick;
        joystick->stats.controlPanelRuns++;
        return S_OK;
    }

    // Public and static because System::EnumDevices needs it without opening a device. The caller
    // holds the lock.
    static InputDeviceInstance InstanceOf(const Joystick& joystick) {
        InputDeviceInstance info;
        info.instanceGuid = joystick.spec.instanceGuid;
        info.productGuid = joystick.spec.productGuid;
        info.instanceName = joystick.spec.name;
        info.productName =
            joystick.spec.productName.empty() ? joystick.spec.name : joystick.spec.productName;
        return info;
    }

  private:
    // Lists axes, then buttons, then hats, numbering each kind from 0. An axis's number is its
    // place in spec.axes: for the axes y, x object 0 is y.
    static std::vector<InputDeviceObject> ObjectsOf(const Joystick& joystick) {
        std::vector<InputDeviceObject> objects;
        for (std::size_t i = 0; i < joystick.spec.axes.size(); ++i) {
            const AxisInfo& info = kAxes[static_cast<int>(joystick.spec.axes[i])];
            objects.push_back({info.typeGuid,
                               MakeObjectType(kObjectAbsoluteAxis, static_cast<std::uint32_t>(i)),
                               info.name});
        }
        for (int i = 0; i < joystick.spec.buttons; ++i) {
            objects.push_back({kGuidButton,
                               MakeObjectType(kObjectPushButton, static_cast<std::uint32_t>(i)),
                               "Button " + std::to_string(i)});
        }
        for (int i = 0; i < joystick.spec.povs; ++i) {
            objects.push_back({kGuidPov, MakeObjectType(kObjectPov, static_cast<std::uint32_t>(i)),
                               "POV " + std::to_string(i)});
        }
        return objects;
    }

    // An acquisition lasts only for the plug generation it was made in. Acquired at generation 0,
    // the device loses it when an unplug raises the count to 1, and plugging back in does not
    // restore it.
    bool IsAcquiredLocked(const Joystick& joystick) const {
        return myAcquired && myAcquiredGeneration == joystick.plugGeneration;
    }

    // Keeps the world, and with it the referenced controller, alive as long as the device exists.
    const std::shared_ptr<SimInputWorld> myWorld;
    Joystick& myJoystick;
    bool myFormatSet = false;
    bool myAcquired = false;
    std::uint64_t myAcquiredGeneration = 0;
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> myRanges;
};

class SimInputWorld::System final : public InputSystem {
  public:
    explicit System(std::shared_ptr<SimInputWorld> world) : myWorld(std::move(world)) {}

    // Other device classes simply find nothing, which is still success. Unplugged controllers are
    // listed unless the caller asks for attached ones only.
    HRESULT EnumDevices(std::uint32_t deviceClass, std::uint32_t flags,
                        const std::function<bool(const InputDeviceInstance&)>& callback) override {
        if (deviceClass != kDeviceClassGameController && deviceClass != 0)
            return S_OK;
        // Collected under the lock and reported after it is released, so the callback may create a
        // device from the instance it is given.
        std::vector<InputDeviceInstance> found;
        {
            std::lock_guard<std::mutex> lock(myWorld->myMutex);
            myWorld->AdvanceAllLocked();
            for (const auto& joystick : myWorld->myJoysticks) {
                if ((flags & kEnumAttachedOnly) != 0 && !joystick->plugged)
                    continue;
                found.push_back(Device::InstanceOf(*joystick));
            }
        }
        for (const InputDeviceInstance& instance : found) {
            if (!callback(instance))
                break;
        }
        return S_OK;
    }

    HRESULT CreateDevice(const Guid& instanceGuid, std::unique_ptr<InputDevice>& device) override {
        // Emptied first, so the caller holds no device after a failure.
        device.reset();
        std::lock_guard<std::mutex> lock(myWorld->myMutex);
        Joystick* joystick = myWorld->FindLocked(instanceGuid);
        if (joystick == nullptr)
            return kInputErrDeviceNotRegistered;
        myWorld->AdvanceLocked(*joystick);
        // An unplugged controller gives the same error as an unknown GUID, even though EnumDevices
        // may have listed it.
        if (!joystick->plugged)
            return kInputErrDeviceNotRegistered;
        device = std::make_unique<Device>(myWorld, *joystick);
        return S_OK;
    }

  private:
    const std::shared_ptr<SimInputWorld> myWorld;
};

SimInputWorld::SimInputWorld(const TickClock& clock) : myClock(clock) {}

// The constructor is private, so std::make_shared cannot reach it. The world must be owned by a
// shared_ptr because CreateInputSystem calls shared_from_this.
std::shared_ptr<SimInputWorld> SimInputWorld::Create(const TickClock& clock) {
    return std::shared_ptr<SimInputWorld>(new SimInputWorld(clock));
}

std::unique_ptr<InputSystem> SimInputWorld::CreateInputSystem() {
    return std::make_unique<System>(shared_from_this());
}

// Checks the whole specification before the world changes, so a refused controller leaves no
// trace. Each error starts with the field's path, which lets ParseSimScenario put the joystick's
// own path in front.
bool SimInputWorld::AddJoystick(SimJoystickSpec spec, std::string& error) {
    if (spec.name.empty()) {
        error = "name: must not be empty";
        return false;
    }
    for (std::size_t i = 0; i < spec.axes.size(); ++i) {
        // Searches only the axes before i; the search stops at position i when there is no earlier
        // match. For x, y, x the third finds the first and is reported as axes[2].
        if (std::find(spec.axes.begin(), spec.axes.begin() + static_cast<std::ptrdiff_t>(i),
                      spec.axes[i]) != spec.axes.begin() + static_cast<std::ptrdiff_t>(i)) {
            error = "axes[" + std::to_string(i) + "]: axis \"" + SimAxisName(spec.axes[i]) +
                    "\" is named twice";
            return false;
        }
    }
    if (spec.buttons < 0 || spec.buttons > kMaxButtons) {
        error = "buttons: must be from 0 to " + std::to_string(kMaxButtons);
        return false;
    }
    if (spec.povs < 0 || spec.povs > kMaxPovs) {
        error = "povs: must be from 0 to " + std::to_string(kMaxPovs);
        return false;
    }
    auto joystick = std::make_unique<Joystick>();
    // The specification moves in before the timeline is checked because HasAxis works on the
    // Joystick.
    joystick->spec = std::move(spec);
    for (std::size_t i = 0; i < joystick->spec.timeline.size(); ++i) {
        const SimTimelineEntry& entry = joystick->spec.timeline[i];
        const std::string where = "timeline[" + std::to_string(i) + "]";
        // AdvanceLocked stops at the first entry that is not yet due, so an earlier time behind a
        // later one would be held up. Equal times are allowed and apply in list order.
        if (i > 0 && entry.at < joystick->spec.timeline[i - 1].at) {
            error = where + ".at: must not be earlier than the entry before it";
            return false;
        }
        for (const auto& [axis, position] : entry.positions) {
            if (!joystick->HasAxis(axis)) {
                error = where + "." + SimAxisName(axis) + ": the joystick has no such axis";
                return false;
            }
            if (position < -kSimNominalRange || position > kSimNominalRange) {
                error = where + "." + SimAxisName(axis) + ": must be from -1000 to 1000";
                return false;
            }
        }
        for (const auto& [button, pressed] : entry.buttons) {
            // ApplyLocked indexes the button list without a check and relies on this test.
            if (button < 0 || button >= joystick->spec.buttons) {
                error = where + ".buttons." + std::to_string(button) +
                        ": the joystick has no such button";
                return false;
            }
        }
    }
    std::lock_guard<std::mutex> lock(myMutex);
    // Looked up under the same lock that covers the insertion, so two threads cannot both add the
    // same GUID.
    if (FindLocked(joystick->spec.instanceGuid) != nullptr) {
        error = "instanceGuid: " + GuidToString(joystick->spec.instanceGuid) + " is already in use";
        return false;
    }
    joystick->buttons.assign(static_cast<std::size_t>(joystick->spec.buttons), false);
    joystick->plugged = joystick->spec.plugged;
    joystick->dataFormatFails = joystick->spec.dataFormatFails;
    myJoysticks.push_back(std::move(joystick));
    return true;
}

SimInputWorld::Joystick* SimInputWorld::FindLocked(const Guid& instance) {
    for (const auto& joystick : myJoysticks) {
        if (joystick->spec.instanceGuid == instance)
            return joystick.get();
    }
    return nullptr;
}

const SimInputWorld::Joystick* SimInputWorld::FindLocked(const Guid& instance) const {
    return const_cast<SimInputWorld*>(this)->FindLocked(instance);
}

// Applies all entries due since the last call, in order. With entries at 0, 100 and 250 ms and 200
// ms elapsed, the first two are applied and nextEntry becomes 2. Nothing is skipped, so an unplug
// and replug between two calls still invalidates an acquisition.
void SimInputWorld::AdvanceLocked(Joystick& joystick) {
    if (!joystick.timelineStart)
        return;
    // Unsigned difference: correct across a wrap of the 32-bit tick.
    const std::uint32_t elapsed = myClock.Now() - *joystick.timelineStart;
    while (joystick.nextEntry < joystick.spec.timeline.size() &&
           joystick.spec.timeline[joystick.nextEntry].at <= elapsed) {
        ApplyLocked(joystick, joystick.spec.timeline[joystick.nextEntry]);
        joystick.nextEntry++;
    }
}

void SimInputWorld::AdvanceAllLocked() {
    for (const auto& joystick : myJoysticks) AdvanceLocked(*joystick);
}

// Changes only what the entry names; the rest keeps its value, including changes made directly
// through the setters.
void SimInputWorld::ApplyLocked(Joystick& joystick, const SimTimelineEntry& entry) {
    for (const auto& [axis, position] : entry.positions) {
        joystick.positions[static_cast<int>(axis)] = ClampNominal(position);
    }
    for (const auto& [button, pressed] : entry.buttons) {
        joystick.buttons[static_cast<std::size_t>(button)] = pressed;
    }
    if (entry.readFails)
        joystick.readFails = *entry.readFails;
    if (entry.plugged)
        SetPluggedLocked(joystick, *entry.plugged);
}

// Counts only the step from plugged to unplugged. Unplugging twice or plugging in again leaves the
// generation alone.
void SimInputWorld::SetPluggedLocked(Joystick& joystick, bool plugged) {
    if (joystick.plugged && !plugged)
        joystick.plugGeneration++;
    joystick.plugged = plugged;
}

// The change runs with the mutex held, so it must not call the world's public methods. Its own
// false, for a missing axis or button, becomes the result.
bool SimInputWorld::Update(const Guid& instance, const std::function<bool(Joystick&)>& change) {
    std::lock_guard<std::mutex> lock(myMutex);
    Joystick* joystick = FindLocked(instance);
    return joystick != nullptr && change(*joystick);
}

bool SimInputWorld::SetAxis(const Guid& instance, SimAxis axis, std::int32_t position) {
    return Update(instance, [&](Joystick& joystick) {
        if (!joystick.HasAxis(axis))
            return false;
        joystick.positions[static_cast<int>(axis)] = ClampNominal(position);
        return true;
    });
}

bool SimInputWorld::SetButton(const Guid& instance, int button, bool pressed) {
    return Update(instance, [&](Joystick& joystick) {
        if (button < 0 || button >= joystick.spec.buttons)
            return false;
        joystick.buttons[static_cast<std::size_t>(button)] = pressed;
        return true;
    });
}

bool SimInputWorld::SetPlugged(const Guid& instance, bool plugged) {
    return Update(instance, [&](Joystick& joystick) {
        SetPluggedLocked(joystick, plugged);
        return true;
    });
}

bool SimInputWorld::SetReadFails(const Guid& instance, bool fails) {
    return Update(instance, [&](Joystick& joystick) {
        joystick.readFails = fails;
        return true;
    });
}

bool SimInputWorld::SetDataFormatFails(const Guid& instance, bool fails) {
    return Update(instance, [&](Joystick& joystick) {
        joystick.dataFormatFails = fails;
        return true;
    });
}

// Returns a copy made under the lock, so the caller's figures do not change as devices go on
// working.
std::optional<SimDeviceStats> SimInputWorld::Stats(const Guid& instance) const {
    std::lock_guard<std::mutex> lock(myMutex);
    const Joystick* joystick = FindLocked(instance);
    if (joystick == nullptr)
        return std::nullopt;
    return joystick->stats;
}

}  // namespace vjm
