#pragma once
// The pages of this folder and the shell's HTML page, by the class names the main window's
// registry and the stored layouts know them by. The main window registers them at its start:
//     RegisterShellPages([&](const QString& name, TPageMaker make) { registry.Add(name, make); });

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace woc {

using TPageMaker = std::function<QWidget*(QWidget* parent)>;

struct TShellPageEntry {
    QString ClassName;
    TPageMaker Make;
};

// "TImportXNFFileFrame", "TFrameBrowser", "TFrameInhouseProduction", "TSellingTermsFrame".
std::vector<TShellPageEntry> ShellPages();
void RegisterShellPages(const std::function<void(const QString& className, TPageMaker make)>& registerPage);

} // namespace woc
