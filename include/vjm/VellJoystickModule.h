// VellJoystickModule: USB joysticks, keypads and jog dials for steering network
// PTZ cameras, as reference-counted automation objects.
//
// A client creates a handler, enumerates, asks it for one object per device,
// connects an event sink and activates the device:
//
//   #include "vjm/VellJoystickModule.h"
//   using namespace vjm;
//   ComPtr<IVellJoystickHandler> handler;
//   CreateInstance("VellJoystickModule.VellJoystickHandler", handler);
//   std::int32_t count = 0;
//   handler->EnumerateJoysticks(&count);
//   ComPtr<IVellJoystick> joystick;
//   if (count > 0 && handler->GetJoystick(0, joystick.Put()) == S_OK) {
//       ComPtr<MySink> sink(new MySink);     // derives JoystickEventSink
//       std::uint32_t cookie = 0;
//       Advise(joystick.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie);
//       joystick->put_PTZControlURL("http://camera/axis-cgi/com/ptz.cgi");
//       joystick->Activate();
//       ...
//       joystick->Close();
//   }
//
// Text is UTF-8 in std::string / std::string_view throughout.
#pragma once

#include "vjm/ComPtr.h"
#include "vjm/ConnectionPoint.h"
#include "vjm/Dispatch.h"
#include "vjm/Enums.h"
#include "vjm/EventSinks.h"
#include "vjm/Ids.h"
#include "vjm/Module.h"
#include "vjm/Result.h"
#include "vjm/TypeLibrary.h"
#include "vjm/Unknown.h"
#include "vjm/Uuid.h"
#include "vjm/Variant.h"
#include "vjm/VellJogDial.h"
#include "vjm/VellJoystick.h"
#include "vjm/VellKeyPad.h"
