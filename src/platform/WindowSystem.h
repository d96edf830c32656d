// The window-system hook: foreground window, window validity, desktop window.
//
// Linux has no window system the library could ask, so the process-wide hook
// starts as the default: every non-zero handle is a valid window and every window
// counts as being in front. Tests install their own WindowSystem to model windows
// that lose the foreground. Any thread may call any member; an installed window
// system must itself be safe to call from any thread.
#pragma once

#include <cstdint>
#include <memory>

namespace vjm {

// A window handle as the client passes it (HWND-sized).
using WindowHandle = std::uint64_t;
constexpr WindowHandle kNoWindow = 0;

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Whether `window` is the window in the foreground.
    virtual bool IsForegroundWindow(WindowHandle window) const = 0;
    // Whether `window` names an existing window.
    virtual bool IsWindow(WindowHandle window) const = 0;
    // The desktop window, used where a given window is not valid.
    virtual WindowHandle DesktopWindow() const = 0;
};

// The handle the default window system gives as its desktop window.
constexpr WindowHandle kDefaultDesktopWindow = 0x10010;

// The window system in use (the default unless one was installed). The caller keeps
// the returned reference alive for as long as it uses it.
std::shared_ptr<const WindowSystem> CurrentWindowSystem();

// Installs a window system for the whole process; nullptr restores the default.
void InstallWindowSystem(std::shared_ptr<const WindowSystem> windowSystem);

}  // namespace vjm
