#pragma once
// The settings page's storage: every control that stores a value carries a type number 1 to 12
// in its dynamic property "Tag"; a change adds 100 once. Saving writes the changed controls by
// their type under the control's object name, puts the tags back below 100 (so a second save
// writes only what changed since), and always re-reads the configuration.
//
// A service over the application object's registry configuration and order workflow; it keeps
// nothing of its own. Main thread.

class QObject;
class QWidget;

namespace woc {

class TWOCApp;

// What a changed control's tag is raised by.
inline constexpr int kSettingsTagChanged = 100;

class TSettingsStorage {
public:
    explicit TSettingsStorage(TWOCApp& app) : m_app(app) {}

    // Every control below the page whose tag is above kSettingsTagChanged is stored by its type
    // (tag - kSettingsTagChanged); the configuration is read again also when a value was refused
    // (the failure is raised after).
    void SaveSettingsFrame(QWidget& page);
    // Stores one control's value by its type under its object name.
    void SaveSettingsControl(QObject& control, int type);

private:
    TWOCApp& m_app;
};

} // namespace woc
