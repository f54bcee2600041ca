#pragma once
// The route sets of the lab server; each side of the server registers its routes in one file.

namespace woc::labserver {

class TLabServer;

void RegisterControlRoutes(TLabServer& server);
void RegisterCannedRoutes(TLabServer& server);
void RegisterTrackerRoutes(TLabServer& server);
void RegisterUpdateRoutes(TLabServer& server);
void RegisterWIPERoutes(TLabServer& server);
void RegisterWIPEOrderRoutes(TLabServer& server);
void RegisterMerloRoutes(TLabServer& server);
void RegisterXtciRoutes(TLabServer& server);

using TRouteSet = void (*)(TLabServer&);
inline constexpr TRouteSet kRouteSets[] = {
    RegisterControlRoutes,
    RegisterCannedRoutes,
    RegisterTrackerRoutes,
    RegisterUpdateRoutes,
    RegisterWIPERoutes,
    RegisterWIPEOrderRoutes,
    RegisterMerloRoutes,
    RegisterXtciRoutes,
};

} // namespace woc::labserver
