#include "ui/pages/shell_pages.h"

#include "ui/pages/inhouse_production.h"
#include "ui/pages/selling_terms.h"
#include "ui/pages/xnf_page.h"
#include "ui/shell/html_page.h"

namespace woc {

std::vector<TShellPageEntry> ShellPages()
{
    return {
        {QStringLiteral("TImportXNFFileFrame"), [](QWidget* parent) -> QWidget* { return new TImportXNFFileFrame(parent); }},
        {QStringLiteral("TFrameBrowser"), [](QWidget* parent) -> QWidget* { return new TFrameBrowser(parent); }},
        {QStringLiteral("TFrameInhouseProduction"),
         [](QWidget* parent) -> QWidget* { return new TFrameInhouseProduction(parent); }},
        {QStringLiteral("TSellingTermsFrame"), [](QWidget* parent) -> QWidget* { return new TSellingTermsFrame(parent); }},
    };
}

void RegisterShellPages(const std::function<void(const QString& className, TPageMaker make)>& registerPage)
{
    for (TShellPageEntry& entry : ShellPages())
        registerPage(entry.ClassName, std::move(entry.Make));
}

} // namespace woc
