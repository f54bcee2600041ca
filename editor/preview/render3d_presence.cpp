/*
 * Keeps one process-wide device factory and a flag telling whether it gives a device; the flag is
 * atomic, so Is3DPresent reads it without the lock that guards the factory.
 */
#include "editor/preview/render3d_presence.h"

#include "foundation/log/debug_config.h"

#include <atomic>
#include <mutex>

namespace woc {
namespace {

struct Presence {
    std::mutex lock;
    T3DDeviceFactory factory;
    std::atomic<bool> present{false};
};

Presence& P()
{
    static Presence p;
    return p;
}

} // namespace

std::unique_ptr<TSoftRenderDevice> CreateSoftRenderDevice()
{
    return std::make_unique<TSoftRenderDevice>();
}

void Init3DPresence(T3DDeviceFactory factory)
{
    Presence& p = P();
    const std::lock_guard guard(p.lock);
    p.factory = factory ? std::move(factory) : T3DDeviceFactory(&CreateSoftRenderDevice);
    // The factory runs under the lock, here and in Create3DDevice, so it must not call either
    // function itself: std::mutex is not recursive.
    p.present = !IsDisable3DPreview() && p.factory() != nullptr;
}

bool Is3DPresent()
{
    return P().present;
}

std::unique_ptr<TSoftRenderDevice> Create3DDevice()
{
    Presence& p = P();
    const std::lock_guard guard(p.lock);
    if (!p.present || !p.factory)
        return nullptr;
    return p.factory();
}

} // namespace woc
