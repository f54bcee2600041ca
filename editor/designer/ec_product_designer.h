#pragma once
// The styled designer ("product_designer": font and the colours of its areas) and the style of
// the layout thumbnail view ("area_thumb_view": font only).

#include "editor/designer/product_designer.h"

#include <QByteArray>

namespace woc {

class TECProductDesigner : public TProductDesigner {
public:
    explicit TECProductDesigner(QWidget* parent = nullptr);

    const QByteArray& Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    // With a name: the font and the corner, label, picture and page area colours.
    void ApplyStyle();

private:
    QByteArray m_styleName;
};

// The layout thumbnail view's font from its style; nothing for an empty name.
void ApplyAreaThumbViewStyle(QWidget* view, const QByteArray& styleName);

} // namespace woc
