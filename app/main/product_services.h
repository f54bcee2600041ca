#pragma once
// Hands the catalogue, the cart and the record of the product being designed to the application
// services: the static price page switch, the product limit's group quantity, the group last
// added from, and what the dispatcher's design actions do to the active product (a new product
// by id, a product file, a cart item to edit). It also gives the active product record its
// accessors of cart items.
// The program entry calls it once the services object exists; UninstallProductServices undoes
// the process-wide part before the application object goes.
//
// Main thread.

namespace woc {

class TAppServices;
class TWOCApp;

void InstallProductServices(TWOCApp& app, TAppServices& services);
void UninstallProductServices(TAppServices& services);

} // namespace woc
