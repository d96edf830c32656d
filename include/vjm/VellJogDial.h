// The jog dial interfaces: IVellJogDialHandler (enumeration and lookups),
// IVellJogDial (one jog dial) and _IVellJogDialEvents (its events).
//
// Conventions as in vjm/VellJoystick.h: HRESULT results, pointer out parameters,
// UTF-8 text, members on the caller's thread, events on a thread of the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vjm/Unknown.h"

namespace vjm {

class IVellJogDial;

class IVellJogDialHandler : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("BAD45FCA-F430-4E35-874D-B0CDD06F9785");

    virtual HRESULT EnumerateJogDials(std::int32_t* nbrJogDials) = 0;                     // 1
    virtual HRESULT GetJogDial(std::int32_t index, IVellJogDial** jogDial) = 0;           // 2
    virtual HRESULT GetJogDialById(std::int32_t jogDialId, IVellJogDial** jogDial) = 0;   // 3
    virtual HRESULT GetJogDialByName(std::string_view Name, IVellJogDial** jogDial) = 0;  // 4

  protected:
    ~IVellJogDialHandler() = default;
};

class IVellJogDial : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("B8A4B223-7E91-4FC6-97BD-DAA2E33A903E");

    virtual HRESULT Activate() = 0;                    // 1
    virtual HRESULT DeActivate() = 0;                  // 2
    virtual HRESULT Close() = 0;                       // 3
    virtual HRESULT get_Id(std::int32_t* value) = 0;   // 4
    virtual HRESULT put_Id(std::int32_t value) = 0;    // 4
    virtual HRESULT get_Name(std::string* value) = 0;  // 5

  protected:
    ~IVellJogDial() = default;
};

class _IVellJogDialEvents : public IDispatch {
  public:
    static constexpr IID kIid = MakeUuid("4F12A272-8D8F-48EA-BEC2-B89FB44A00AF");

    virtual HRESULT ButtonDown(std::int32_t jogDialId, std::int32_t buttonIndex) = 0;  // 1
    virtual HRESULT ButtonUp(std::int32_t jogDialId, std::int32_t buttonIndex) = 0;    // 2
    virtual HRESULT ShuttleMove(std::int32_t jogDialId, std::int32_t DialState) = 0;   // 3
    virtual HRESULT JogMove(std::int32_t jogDialId, std::int32_t joggState) = 0;       // 4
    virtual HRESULT Error(std::int32_t jogDialId, std::int32_t errorCode,
                          std::string_view errorInfo) = 0;  // 5

  protected:
    ~_IVellJogDialEvents() = default;
};

}  // namespace vjm
