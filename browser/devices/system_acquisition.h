#pragma once
// The system's cameras and scanners behind IAcquisitionBackend: cameras through libgphoto2
// (ids "gphoto2:<port>:<model>"), scanners through SANE (ids "sane:<device name>", local
// devices only). With no device present the list is empty. libgphoto2 and SANE are included by
// gphoto_backend.cpp and sane_backend.cpp only.

#include "browser/devices/acquisition_backend.h"

#include <functional>
#include <memory>

namespace woc {

// Both sources in one list: cameras first, then scanners.
std::unique_ptr<IAcquisitionBackend> MakeSystemAcquisitionBackend();
std::unique_ptr<IAcquisitionBackend> MakeGPhotoBackend();
std::unique_ptr<IAcquisitionBackend> MakeSaneBackend();

// Tests replace the system's devices: MakeSystemAcquisitionBackend then answers the factory's
// backend. An empty function restores the system's.
using TAcquisitionBackendFactory = std::function<std::unique_ptr<IAcquisitionBackend>()>;
void SetAcquisitionBackendFactory(TAcquisitionBackendFactory factory);

} // namespace woc
