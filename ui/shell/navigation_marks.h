#pragma once
// What the main window asks of its navigation bar beyond showing a page: marking the button of
// the current location and enabling or disabling all its buttons. The XNF viewer implements it
// when it can; a viewer without it gets its whole widget enabled or disabled instead.

#include <QString>

namespace woc {

class INavigationMarks {
public:
    virtual ~INavigationMarks() = default;
    // The button whose action text equals the normalised text is shown pressed; empty: none.
    virtual void SetCurrentAction(const QString& actionText) = 0;
    virtual void SetButtonsEnabled(bool enabled) = 0;
};

} // namespace woc
