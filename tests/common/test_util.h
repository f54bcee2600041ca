#pragma once
// Small helpers shared by the tests.

#include <QString>

#include <functional>

namespace woc::test {

// Serves the event loop until `done` holds or `timeoutMs` passed; returns whether it holds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Path of a file in tests/fixtures.
QString FixturePath(const QString& name);

} // namespace woc::test
