// Finds the attached game controllers and keeps one Joystick device object each.
//
// A JoystickHandler owns its input system (created at the first enumeration) and
// its list of Joystick objects in the order they were first found; each list entry
// is one hold on its object (see HoldJoystick/ReleaseJoystick). Every enumeration
// marks the listed objects connected or not, appends the new suitable controllers
// with the next id (ids are never reused), and removes the objects of controllers
// that are gone unless someone else still holds them. Lookups answer by position,
// id, name prefix, instance GUID and product GUID.
//
// Threads: every member is called on the thread of the handler's owner (the
// client's thread). Enumerate holds the handler's lock throughout; the lookups take
// no lock and add no hold: a caller that keeps an object adds its own hold.
// Destruction gives up the list's holds; objects still held by others stay alive
// until their last holder releases them.
//
//   JoystickHandler handler;
//   if (handler.Enumerate(2, 0) > 0) {
//       Joystick* joystick = handler.GetByName("Sim Stick");
//       if (joystick) HoldJoystick(*joystick);   // ... ReleaseJoystick(joystick) when done
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "devicelibs/InputSystem.h"
#include "joystick/Joystick.h"
#include "platform/Guid.h"

namespace vjm {

// Adds one hold on a joystick.
void HoldJoystick(Joystick& joystick);
// Gives up one hold: with two or more holds only the count drops; with one or
// none the joystick is destroyed (which stops its threads), so never call it on
// the joystick's own thread (from a listener callback).
void ReleaseJoystick(Joystick* joystick);

class JoystickHandler {
  public:
    static constexpr std::int32_t kAxisRange = 1000;

    JoystickHandler();
    ~JoystickHandler();
    JoystickHandler(const JoystickHandler&) = delete;
    JoystickHandler& operator=(const JoystickHandler&) = delete;

    // Lists the attached controllers with at least minAxes axes and minButtons
    // buttons (the automation layer asks for 2 and 0); the list size afterwards, or
    // 0 if no input system could be created (the list is then left as it was).
    std::uint32_t Enumerate(std::int32_t minAxes, std::int32_t minButtons);

    // Null if nothing matches.
    Joystick* GetByIndex(std::int32_t index) const;
    // Asks each joystick for its id (a request that counts as id 0 if it fails).
    Joystick* GetById(std::int32_t id) const;
    // The first joystick whose UTF-8 name begins with `name` (case-sensitive bytes);
    // an empty name matches the first joystick.
    Joystick* GetByName(std::string_view name) const;
    Joystick* GetByGuid(const Guid& instanceGuid) const;
    Joystick* GetByProductGuid(const Guid& productGuid) const;

    std::size_t Count() const { return myJoystickList.size(); }

  private:
    void OnDevice(const InputDeviceInstance& instance);

    std::unique_ptr<InputSystem> myDirectInput;
    std::vector<Joystick*> myJoystickList;  // each entry holds its joystick
    std::int32_t myMinAxes = 0;
    std::int32_t myMinButtons = 0;
    std::int32_t myNextId = 0;
    std::mutex myLock;  // held for the whole of an enumeration
};

}  // namespace vjm
