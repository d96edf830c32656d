// The simulated input system: joysticks that exist only in memory.
//
// A SimInputWorld owns the simulated controllers (their objects, their current
// state, whether they are plugged in) and their timelines, which it plays
// against a TickClock from each controller's first successful poll on. It hands
// out InputSystem objects whose devices read it. Tests change it directly
// (SetAxis, SetButton, SetPlugged, ...); a scenario file (SimScenario.h) fills
// it for the demo. Every member may be called from any thread; one mutex guards
// the whole world, and the devices and systems it creates keep it alive.
//
//   auto world = SimInputWorld::Create(clock);
//   world->AddJoystick(spec, error);
//   SetInputSystemFactory([world] { return world->CreateInputSystem(); });
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicelibs/InputSystem.h"
#include "platform/TickClock.h"

namespace vjm {

enum class SimAxis { kX, kY, kZ, kRx, kRy, kRz, kSlider0, kSlider1 };
constexpr int kSimAxisCount = 8;

// "x", "y", "z", "rx", "ry", "rz", "slider0", "slider1".
std::optional<SimAxis> SimAxisFromName(std::string_view name);
const char* SimAxisName(SimAxis axis);

// Positions in the simulation are given for this nominal range and scaled to the
// range the device's user sets on the axis.
constexpr std::int32_t kSimNominalRange = 1000;

// One change of a timeline; only what is set changes.
struct SimTimelineEntry {
    std::uint32_t at = 0;  // ms from the first successful poll
    std::map<SimAxis, std::int32_t> positions;
    std::map<int, bool> buttons;
    std::optional<bool> plugged;    // false: unplug, true: plug
    std::optional<bool> readFails;  // the state read fails while the device stays readable
};

struct SimJoystickSpec {
    std::string name;
    std::string productName;  // the name when empty
    Guid instanceGuid;
    Guid productGuid;
    std::vector<SimAxis> axes{SimAxis::kX, SimAxis::kY};
    int buttons = 0;
    int povs = 0;
    bool plugged = true;
    bool dataFormatFails = false;
    std::vector<SimTimelineEntry> timeline;  // ascending `at`
};

// What the devices of one simulated controller were asked to do.
struct SimDeviceStats {
    int polls = 0;
    int acquires = 0;
    int stateReads = 0;
    int controlPanelRuns = 0;
    WindowHandle cooperativeWindow = kNoWindow;
    std::uint32_t cooperativeFlags = 0;
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> axisRanges;  // by object id
};

class SimInputWorld : public std::enable_shared_from_this<SimInputWorld> {
  public:
    // `clock` must outlive the world; TickClock::System() for real time.
    static std::shared_ptr<SimInputWorld> Create(const TickClock& clock = TickClock::System());

    // Adds a controller. Refuses (false, with the reason in `error`) one with no
    // name, a GUID already in use, an axis named twice, a negative count or a
    // timeline naming what the controller does not have.
    bool AddJoystick(SimJoystickSpec spec, std::string& error);

    // The state changes below take effect at once; false if no such controller
    // (or no such button or axis). Positions are clamped to the nominal range.
    bool SetAxis(const Guid& instance, SimAxis axis, std::int32_t position);
    bool SetButton(const Guid& instance, int button, bool pressed);
    bool SetPlugged(const Guid& instance, bool plugged);
    bool SetReadFails(const Guid& instance, bool fails);
    bool SetDataFormatFails(const Guid& instance, bool fails);

    std::optional<SimDeviceStats> Stats(const Guid& instance) const;

    // A new input system over this world.
    std::unique_ptr<InputSystem> CreateInputSystem();

  private:
    struct Joystick;
    class Device;
    class System;
    explicit SimInputWorld(const TickClock& clock);

    // Runs `change` on the controller under the lock; false if there is none.
    bool Update(const Guid& instance, const std::function<bool(Joystick&)>& change);
    Joystick* FindLocked(const Guid& instance);
    const Joystick* FindLocked(const Guid& instance) const;
    void AdvanceLocked(Joystick& joystick);
    void AdvanceAllLocked();
    void ApplyLocked(Joystick& joystick, const SimTimelineEntry& entry);
    void SetPluggedLocked(Joystick& joystick, bool plugged);

    const TickClock& myClock;
    mutable std::mutex myMutex;
    std::vector<std::unique_ptr<Joystick>> myJoysticks;  // guarded by myMutex
};

}  // namespace vjm
