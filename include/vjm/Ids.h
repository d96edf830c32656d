// Ids of the type library and of the six classes. Interface ids are the kIid
// member of each interface (IVellJoystick::kIid, ...).
#pragma once

#include "vjm/Uuid.h"

namespace vjm {

constexpr Uuid LIBID_VellJoystickModuleLib = MakeUuid("F0AC9F23-2056-412A-ABB8-6C46FA901163");
constexpr std::uint16_t kTypeLibraryMajorVersion = 2;
constexpr std::uint16_t kTypeLibraryMinorVersion = 0;

constexpr CLSID CLSID_VellJoystickHandler = MakeUuid("5C28E4D4-539F-4C9B-87EA-E483D9AF37A8");
constexpr CLSID CLSID_VellJoystick = MakeUuid("A087542B-DF45-4CCA-8E4D-8BE8BD243547");
constexpr CLSID CLSID_VellJogDialHandler = MakeUuid("7CC50CF7-AB83-4DF7-80A9-CA43FB554BBB");
constexpr CLSID CLSID_VellJogDial = MakeUuid("EAF0CE54-D6BD-4D84-BD30-B02146944DEE");
constexpr CLSID CLSID_VellKeyPad = MakeUuid("220265B4-F56A-497E-8EA8-B75DAD88A4A2");
constexpr CLSID CLSID_VellKeyPadHandler = MakeUuid("7A72DE87-60CD-446E-9CE7-074DA5DA4FCF");

}  // namespace vjm
