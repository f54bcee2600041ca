#pragma once
// Whether the 3D preview exists in this process. The flag is set once at start from the device
// factory: true unless Debug.cfg's Disable3DPreview switch is on or the factory gives no device.
// Without it every preview draws flat.

#include "editor/preview/soft_render_device.h"

#include <functional>
#include <memory>

namespace woc {

using T3DDeviceFactory = std::function<std::unique_ptr<TSoftRenderDevice>()>;

// The software device.
std::unique_ptr<TSoftRenderDevice> CreateSoftRenderDevice();

// Sets the flag from the factory (the software device when none is given) and keeps the factory
// for Create3DDevice. Run once at start, after Debug.cfg is read; tests run it again.
void Init3DPresence(T3DDeviceFactory factory = {});
bool Is3DPresent();
// A device of the kept factory; none while the flag is off.
std::unique_ptr<TSoftRenderDevice> Create3DDevice();

} // namespace woc
