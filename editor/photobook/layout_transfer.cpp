#include "editor/photobook/layout_transfer.h"

#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/undo_buffer.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>

namespace woc {

int CycledLayoutIndex(int current, int step, int count)
{
    if (count <= 0)
        return -1;
    const int next = current + step;
    if (next < 0)
        return count - 1;
    if (next >= count)
        return 0;
    return next;
}

TPrintDef* DefaultLayout(const std::vector<std::unique_ptr<TPrintDef>>& layouts)
{
    for (const auto& layout : layouts)
        if (layout && layout->IsDefaultLayout)
            return layout.get();
    for (const auto& layout : layouts)
        if (layout && !layout->IsDoublePage())
            return layout.get();
    return nullptr;
}

TPrintDef* DefaultCoverLayout(const std::vector<std::unique_ptr<TPageDef>>& covers)
{
    TPrintDef* first = nullptr;
    for (const auto& cover : covers) {
        TPrintDef* candidate = cover ? cover->PrintDefs.GetItem(0) : nullptr;
        if (candidate == nullptr)
            continue;
        if (candidate->IsDefaultLayout)
            return candidate;
        if (first == nullptr)
            first = candidate;
    }
    return first;
}

void ApplyBackgroundToAllPages(TMultiPageDef& document, bool photoBook, const QString& fileName,
                               TUndoBuffer& buffer, const std::function<std::unique_ptr<TEditingContext>()>& makeContext)
{
    if (fileName.isEmpty())
        return;
    auto context = [&makeContext]() { return makeContext ? makeContext() : std::unique_ptr<TEditingContext>(); };
    TUndoGroup group(buffer, std::make_unique<TBookChangingCommand>(
                                 &document, QStringLiteral("Adopt background for all pages."), &buffer, context()));
    for (int p = photoBook ? 1 : 0; p < document.Pages.Count(); ++p) {
        TPageDef* page = document.Pages.GetItem(p);
        for (int a = 0; page && a < page->PrintDefs.Count(); ++a)
            ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&document, p, a, fileName, &buffer, context()));
        if (page)
            page->FitBackgroundPhotos();
    }
}

QString InnerLeftBackgroundName(const QString& coverBackground)
{
    if (coverBackground.isEmpty())
        return {};
    // Shipped names use backslashes, files of the user slashes.
    const qsizetype nameStart =
        std::max(coverBackground.lastIndexOf(u'/'), coverBackground.lastIndexOf(u'\\')) + 1;
    qsizetype dot = coverBackground.lastIndexOf(u'.');
    if (dot < nameStart)
        dot = coverBackground.size();
    return coverBackground.left(dot) + QStringLiteral("_InnerLeft") + coverBackground.mid(dot);
}

} // namespace woc
