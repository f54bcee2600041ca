#pragma once

// A designer whose modifier keys are the ones a test holds, so clicks with Ctrl, Shift or Alt
// need no real keyboard.

#include "editor/designer/product_designer.h"

namespace woc {

class THeldKeysDesigner : public TProductDesigner {
public:
    // `held` is read at each click; it outlives the designer.
    explicit THeldKeysDesigner(const Qt::KeyboardModifiers& held) : m_held(held) {}

    Qt::KeyboardModifiers QueryModifierKeys() const override { return m_held; }

private:
    const Qt::KeyboardModifiers& m_held;
};

} // namespace woc
