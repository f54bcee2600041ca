#pragma once
// The picture-source button for buttons that are not tool buttons (the styled buttons of the
// pages): the caption of the folder tree's root and the source entries of its menu.
//
// Main thread.

#include <QString>

#include <functional>

class QMenu;

namespace woc {

class TWOCApp;

// "My Computer", "My Pictures" or "Clipboard" after the tree's root, translated; empty when the
// tree has none of these roots.
QString SourceButtonCaption(TWOCApp& app);
// The three source entries into `menu` (emptied first); a chosen entry changes the tree's root,
// tells the windows, then runs `afterClick`.
void FillSourceMenu(TWOCApp& app, QMenu* menu, const std::function<void()>& afterClick);

} // namespace woc
