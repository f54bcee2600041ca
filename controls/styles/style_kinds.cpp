/*
 * Ties the names of the style kinds to the classes that hold their settings, and control classes
 * to the kind they choose styles from. RegisterStyleKinds gives the registry one factory per kind,
 * which the registry calls whenever it creates a style. In the other direction a fixed table leads
 * from a control class to a kind name, and GetStyleNamesForControl asks the installed registry for
 * the styles of that kind.
 */
#include "controls/styles/style_kinds.h"

#include "controls/styles/control_styles.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/table_style.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>

namespace woc {

namespace {

// The factory holds no state: each call makes a new object at the defaults of T and hands its
// ownership to the caller.
template <class T>
TStyleFactory StyleClass()
{
    return [] { return std::make_unique<T>(); };
}

// Control classes and the kind whose names they offer, tested in this order.
constexpr std::pair<const char*, const char*> kControlKinds[] = {
    {"TECButton", "button"},     {"TECLabel", "label"},         {"TECPanel", "panel"},
    {"TECSplitter", "splitter"}, {"TECComboBox", "combo_box"},  {"TECCheckBox", "check_box"},
    {"TECRadioButton", "radio_button"}, {"TECEdit", "edit"},    {"TECTable", "table"},
    {"TECGauge", "progress"},    {"TECListBox", "list_box"},    {"TECImageView", "imageview"},
    {"TECTreeView", "tree_view"}, {"TECPhotobookGauge", "photobook_gauge"},
};

// The class name without its namespace.
QByteArray PlainClassName(const QMetaObject* meta)
{
    // For "woc::TECButton" the last "::" is at 3, so the text from 5 on, "TECButton", is returned.
    QByteArray name(meta->className());
    const int colon = name.lastIndexOf("::");
    return colon < 0 ? name : name.mid(colon + 2);
}

} // namespace

// A second call on the same registry throws at "font", since that kind is then already registered.
void RegisterStyleKinds(TStyleRegistry& registry)
{
    registry.RegisterStyleClass("font", StyleClass<TStyleSheetFontStyle>());
    registry.RegisterStyleClass("button", StyleClass<TButtonStyle>());
    registry.RegisterStyleClass("label", StyleClass<TLabelData>());
    registry.RegisterStyleClass("panel", StyleClass<TPanelStyle>());
    registry.RegisterStyleClass("table", StyleClass<TTableStyle>());
    registry.RegisterStyleClass("splitter", StyleClass<TSplitterStyle>());
    registry.RegisterStyleClass("list_box", StyleClass<TECListBoxStyle>());
    registry.RegisterStyleClass("progress", StyleClass<TECProgressStyle>());
    registry.RegisterStyleClass("combo_box", StyleClass<TECComboBoxStyle>());
    registry.RegisterStyleClass("check_box", StyleClass<TECCheckBoxStyle>());
    registry.RegisterStyleClass("radio_button", StyleClass<TECRadioButtonStyle>());
    registry.RegisterStyleClass("edit", StyleClass<TECEditStyle>());
    registry.RegisterStyleClass("html_viewer", StyleClass<TECHTMLViewerStyle>());
    registry.RegisterStyleClass("memo", StyleClass<TECMemoStyle>());
    registry.RegisterStyleClass("photobook_gauge", StyleClass<TECPhotobookGaugeStyle>());
    registry.RegisterStyleClass("imageview", StyleClass<TECImageViewStyle>());
    registry.RegisterStyleClass("tree_view", StyleClass<TECTreeViewStyle>());
    registry.RegisterStyleClass("check_list_box", StyleClass<TECCheckListBoxStyle>());
    registry.RegisterStyleClass("area_thumb_view", StyleClass<TECAreaThumbViewStyle>());
    registry.RegisterStyleClass("product_designer", StyleClass<TECProductDesignerStyle>());
}

QByteArray StyleKindForControlClass(const QByteArray& className)
{
    for (const auto& [control, kind] : kControlKinds) {
        // The match is exact and looks at no base classes: a class derived from TECButton gets an
        // empty kind here, although GetStyleNamesForControl finds "button" for it.
        if (className == control)
            return kind;
    }
    return {};
}

std::optional<QList<QByteArray>> GetStyleNamesForControl(const QObject* control)
{
    TStyleRegistry* registry = InstalledStyleRegistry();
    if (!control || !registry)
        return std::nullopt;
    // The first entry of the table that the class is or derives from.
    for (const auto& [className, kind] : kControlKinds) {
        // The table is the outer loop, so for a class with two listed bases the earlier table
        // entry wins, even when the other base is closer.
        for (const QMetaObject* meta = control->metaObject(); meta; meta = meta->superClass()) {
            if (PlainClassName(meta) == className)
                return registry->StyleNames(kind);
        }
    }
    // Differs from an empty list, which is returned for a listed control whose registered kind has
    // no styles.
    return std::nullopt;
}

} // namespace woc
