#pragma once
// The twenty style kinds of the program, registered in this order by RegisterStyleKinds:
// font, button, label, panel, table, splitter, list_box, progress, combo_box, check_box,
// radio_button, edit, html_viewer, memo, photobook_gauge, imageview, tree_view, check_list_box,
// area_thumb_view, product_designer.

#include "controls/styles/style_registry.h"

#include <QByteArray>
#include <QList>

#include <optional>

class QObject;

namespace woc {

// Registers every kind with its style class; once per registry.
void RegisterStyleKinds(TStyleRegistry& registry);

// The kind whose styles a control class offers in a style chooser, by class name without
// namespace ("TECButton" -> "button"); empty for a class that offers none (TECMemo and
// TECHtmlViewer among them, although their kinds exist).
QByteArray StyleKindForControlClass(const QByteArray& className);
// The style names of the control's kind through the installed registry, nullopt for a class
// that offers none. The control's class or one of its bases decides, in the order of the table.
std::optional<QList<QByteArray>> GetStyleNamesForControl(const QObject* control);

} // namespace woc
