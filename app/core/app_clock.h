#pragma once
// The application's clock: the local date and time, replaceable so that date rules can be
// tested on a fixed day.

#include <QDateTime>

#include <functional>

namespace woc {

QDateTime AppNow();
// Tests: a fixed or scripted clock; an empty function restores the system clock.
void SetAppClock(std::function<QDateTime()> clock);

} // namespace woc
