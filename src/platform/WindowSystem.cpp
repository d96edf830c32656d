/*
 * Keeps one process-wide window system behind a mutex and hands out shared ownership, so
 * installing another does not destroy one that a caller still holds.
 */
#include "platform/WindowSystem.h"

#include <mutex>

namespace vjm {
namespace {

class NoWindowSystem final : public WindowSystem {
  public:
    // The handle is ignored, so even kNoWindow counts as being in front.
    bool IsForegroundWindow(WindowHandle) const override { return true; }
    bool IsWindow(WindowHandle window) const override { return window != kNoWindow; }
    WindowHandle DesktopWindow() const override { return kDefaultDesktopWindow; }
};

struct Hook {
    std::mutex mutex;
    std::shared_ptr<const WindowSystem> installed;  // guarded by mutex
};

Hook& TheHook() {
    static Hook hook;
    return hook;
}

const std::shared_ptr<const WindowSystem>& DefaultWindowSystem() {
    static const std::shared_ptr<const WindowSystem> system = std::make_shared<NoWindowSystem>();
    return system;
}

}  // namespace

std::shared_ptr<const WindowSystem> CurrentWindowSystem() {
    Hook& hook = TheHook();
    std::lock_guard<std::mutex> lock(hook.mutex);
    // The shared pointer is copied while the lock is held; a null `installed` selects the default.
    return hook.installed ? hook.installed : DefaultWindowSystem();
}

void InstallWindowSystem(std::shared_ptr<const WindowSystem> windowSystem) {
    Hook& hook = TheHook();
    std::lock_guard<std::mutex> lock(hook.mutex);
    hook.installed = std::move(windowSystem);
}

}  // namespace vjm
