#pragma once
// The mask of registration fields the customer must fill (bits counted from 1: last name 1,
// first name 2, street 3, zip 4, city 5, ...). The order workflow owns the rules; until it
// installs its source, no field counts as required.
//
// Installed once at start-up on the main thread; read from any thread.

#include <cstdint>
#include <functional>

namespace woc {

using TRequiredRegistrationFieldsSource = std::function<uint32_t()>;

void SetRequiredRegistrationFieldsSource(TRequiredRegistrationFieldsSource source);
uint32_t GetRequiredRegistrationFields();

} // namespace woc
