// The cover colours of a product's data ("CoverBkgnds.pbc") in any stored form, read from a file
// as the editor does, each colour a copy of a small cover page.
#include "fuzz/fuzz_target.h"

#include "editor/photobook/pb_definitions.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(pb_cover_backgrounds)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString path = woc::fuzz::ScratchFolder() + QStringLiteral("/CoverBkgnds.pbc");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    woc::TPageDef cover(nullptr);
    cover.HSize = 632;
    cover.VSize = 240;
    auto area = std::make_unique<woc::TPrintDef>(&cover);
    area->HSize = 632;
    area->VSize = 240;
    cover.InsertPrintDef(std::move(area), -1);
    std::vector<std::unique_ptr<woc::TPageDef>> pages;
    try {
        (void)woc::LoadCoverBackgroundPages(path, cover, pages);
    } catch (const std::exception&) {
        // a file that is no document, or unreadable attributes: the reader's documented errors
    }
    for (const auto& page : pages)
        (void)page->IsEmpty(false);
    return 0;
}
