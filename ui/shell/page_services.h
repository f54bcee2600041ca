#pragma once
// What a page of the main window reaches beyond itself: the application object it was made for
// (settings answers, the cart, the order interface, the registry configuration, the dialog
// service, the actions) and the order workflow. The makers `InstallShellPages` registers hand it
// to each page they make, so a page never looks the application up by itself and a test makes a
// page over an application object of its own.
//
// A page made without one (no application yet) shows its controls and reaches nothing: every
// reader answers nullptr, as the pages' own checks expect. The application outlives the pages
// and the makers that hold it (the program's does: it is made first and freed last).
//
// Main thread, like the pages.

#include <QByteArray>

namespace woc {

class TOrderWorkflow;
class TWOCApp;

class TPageServices {
public:
    TPageServices() = default;
    // Implicit: a page takes the application object it is made for as its services.
    TPageServices(TWOCApp& app) : m_app(&app) {} // NOLINT(google-explicit-constructor)
    // What a window holds that was handed an application or none.
    explicit TPageServices(TWOCApp* app) : m_app(app) {}

    TWOCApp* App() const { return m_app; }
    // The order workflow the program installed; none before it has one.
    TOrderWorkflow* Workflow() const;
    // The application's answer to a switch of the settings ("0"/"1", "False"/"True"); the default
    // without an application.
    bool BoolSetting(const QByteArray& name, bool def) const;

private:
    TWOCApp* m_app = nullptr;
};

} // namespace woc
