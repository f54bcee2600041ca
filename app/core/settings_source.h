#pragma once
// What a part of the program reads of the settings list, handed to it when it is made. The
// order protocols and their file writers read a dozen settings each from worker threads; taking
// a source instead of the application object keeps them testable with their own settings and
// keeps them from depending on which application object happens to be installed.
//
// Threads: a source is read from any thread; the list behind it is filled at start-up, before
// any reader runs, and not changed while they do.

#include "app/core/app_settings.h"

#include <QByteArray>

#include <cstdint>

namespace woc {

class ISettingsSource {
public:
    virtual ~ISettingsSource() = default;

    // The value of the key as stored; empty when it is not set.
    virtual QByteArray SettingValue(const QByteArray& key) const = 0;

    // The value read as ParseBoolSetting reads it; `def` when not set or not a boolean.
    bool BoolSetting(const QByteArray& key, bool def) const { return ParseBoolSetting(SettingValue(key), def); }
    // The value read as ReadIntSetting reads it; `def` when not set or not a number.
    int32_t IntSetting(const QByteArray& key, int32_t def) const;
};

// A source over one settings list, which must outlive it.
class TSettingsListSource final : public ISettingsSource {
public:
    explicit TSettingsListSource(const TSettingsList& settings) : m_settings(settings) {}
    QByteArray SettingValue(const QByteArray& key) const override;

private:
    const TSettingsList& m_settings;
};

// The settings of the application object installed at the time of each read (none installed:
// nothing is set). For the places that make protocols without a source of their own.
const ISettingsSource& ApplicationSettingsSource();

// A source in which nothing is set: every reader gets its default.
const ISettingsSource& EmptySettingsSource();

} // namespace woc
