/*
 * Reads settings by key through one interface, backed by the running application, a given list or
 * nothing at all.
 */
#include "app/core/settings_source.h"

#include "app/core/woc_app.h"

namespace woc {

namespace {

class TApplicationSettingsSource final : public ISettingsSource {
public:
    QByteArray SettingValue(const QByteArray& key) const override
    {
        // Fetched anew on each call, so the shared source holds no application pointer; with no
        // application the value is empty.
        const TWOCApp* app = GetWOCApp();
        return app ? app->Settings.Value(key) : QByteArray();
    }
};

class TEmptySettingsSource final : public ISettingsSource {
public:
    QByteArray SettingValue(const QByteArray&) const override { return {}; }
};

} // namespace

int32_t ISettingsSource::IntSetting(const QByteArray& key, int32_t def) const
{
    bool ok = false;
    // Empty, non-numeric or overflowing text gives the default: " 12 " yields 12, "12px" yields
    // def.
    const int32_t value = SettingValue(key).trimmed().toInt(&ok);
    return ok ? value : def;
}

QByteArray TSettingsListSource::SettingValue(const QByteArray& key) const
{
    return m_settings.Value(key);
}

const ISettingsSource& ApplicationSettingsSource()
{
    static const TApplicationSettingsSource source;
    return source;
}

const ISettingsSource& EmptySettingsSource()
{
    static const TEmptySettingsSource source;
    return source;
}

} // namespace woc
