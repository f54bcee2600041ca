/*
 * Each function asks for the application object anew on every call, so nothing is cached; while
 * there is none, the caller's default comes back unchanged.
 */
#include "app/core/current_settings.h"

#include "app/core/woc_app.h"

namespace woc {

QByteArray AppSettingDef(const QByteArray& name, const QByteArray& def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetSettingDef(name, def) : def;
}

bool AppBoolSetting(const QByteArray& name, bool def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetBoolSetting(name, def) : def;
}

int32_t AppIntSetting(const QByteArray& name, int32_t def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetIntSetting(name, def) : def;
}

} // namespace woc
