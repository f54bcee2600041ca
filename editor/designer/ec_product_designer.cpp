/*
 * Applies named styles to the product designer and the layout thumbnail view. SetStyle hands the
 * stored name and ApplyStyle to ChangeStyleName; ApplyStyle looks the style up by that name,
 * copies its font and colours into the widget and then asks for a repaint.
 */
#include "editor/designer/ec_product_designer.h"

#include "controls/base/ec_control.h"
#include "controls/base/ec_text_controls.h"
#include "controls/styles/control_styles.h"
#include "controls/styles/style_registry.h"

namespace woc {

TECProductDesigner::TECProductDesigner(QWidget* parent) : TProductDesigner(parent) {}

void TECProductDesigner::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

void TECProductDesigner::ApplyStyle()
{
    // With an empty name the font and colours already set stay as they are.
    if (m_styleName.isEmpty())
        return;
    const auto* style = GetStyleDataOrDefault<TECProductDesignerStyle>("product_designer", m_styleName);
    ApplyStyleFont(this, style->Font);
    Frame_CornerColor = SkinColor(style->CornerColor);
    LabelArea_Color = SkinColor(style->LabelAreaColor);
    PictureArea_Color = SkinColor(style->PictureAreaColor);
    PageArea_Color = SkinColor(style->PageAreaColor);
    update();
}

void ApplyAreaThumbViewStyle(QWidget* view, const QByteArray& styleName)
{
    if (!view || styleName.isEmpty())
        return;
    ApplyStyleFont(view, GetStyleDataOrDefault<TECAreaThumbViewStyle>("area_thumb_view", styleName)->Fonts[0]);
    view->update();
}

} // namespace woc
