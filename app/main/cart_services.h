#pragma once
// Hands the application object's cart handling and order sums to the places that reach them
// through hooks: the application services (the save question of a command, a product's check
// before it joins the cart, the order workflow's connection check), the cart menu (load, empty)
// and the order value check (the total).
// The program entry calls it once the services object exists; UninstallCartServices undoes the
// process-wide part before the application object goes.
//
// Main thread.

namespace woc {

class TAppServices;
class TWOCApp;

void InstallCartServices(TWOCApp& app, TAppServices& services);
void UninstallCartServices(TWOCApp& app, TAppServices& services);

} // namespace woc
