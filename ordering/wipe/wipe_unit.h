#pragma once
// The WIPE protocol's start-up and end registrations, called by the program's start and end
// (and by tests) rather than run by static initialisers, so their order is the program's.
//
// Main thread.

namespace woc {

// Registers the wire container classes (so answers and the shop model file can be read by
// class name), forgets the process-wide session, user data, operator configuration and shop
// model, registers the protocol as number 5 (and the Merlo variant as 6) and the exchange article class of the type "wipe".
// Safe to call again.
void InitializeWIPEUnit();
// Removes the container classes from the registry and forgets the process-wide objects.
void FinalizeWIPEUnit();

} // namespace woc
