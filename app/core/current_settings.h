#pragma once
// The running program's settings answers for code that is handed no settings list: the
// application object's answer while one exists, else the default (window-free code, and tests
// that make no application object). One reading for everyone, so a switch cannot mean one thing
// in the cart and another in the editor. Main thread.

#include <QByteArray>

#include <cstdint>

namespace woc {

// The value; the default when it is empty or there is no application object.
QByteArray AppSettingDef(const QByteArray& name, const QByteArray& def);
// "0"/"1" (any integer) or "False"/"True" in any letter case, else the default.
bool AppBoolSetting(const QByteArray& name, bool def);
// A text that is no integer gives the default.
int32_t AppIntSetting(const QByteArray& name, int32_t def);

} // namespace woc
