// The layout library's answer inside the request record, as the editor applies it: the layout
// record read into a new print area, the photos of the old area and of the photo list put into
// its frames by the identifiers the answer names, and the old labels copied over.
#include "fuzz/fuzz_target.h"

#include "editor/commands/auto_layout_command.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar_records.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cstring>
#include <exception>

WOC_FUZZ_TARGET(layout_answer)
{
    using namespace woc;
    fuzz::EnsureFuzzEnvironment();
    TQuillmarRequest request;
    std::memcpy(request.Data(), data, std::min<size_t>(size, TQuillmarRequest::Size));

    TPhotoBookDef book;
    TPageDef* page = book.Pages.GetItem(book.InsertPage(std::make_unique<TPageDef>(&book), -1));
    page->HSize = page->VSize = 210;
    TPrintDef* area = page->PrintDefs.GetItem(page->InsertPrintDef(std::make_unique<TPrintDef>(page), -1));
    area->HSize = area->VSize = 210;
    area->Tag = 2;
    // Two frames and a list photo carrying identifiers the answer may name; their files do not
    // exist, which the application must survive as well.
    for (int i = 0; i < 2; ++i) {
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->Photo->File = QStringLiteral("/nonexistent/frame%1.jpg").arg(i);
        TSizeDef::SetSerial(frame->Photo.get(), request.Picture(i).Id);
    }
    area->InsertLabelDef(nullptr, -1);
    TPhotoFileList photos;
    photos.Add(QStringLiteral("/nonexistent/list.jpg"), QString(), QString(), 0, 0, 0, 0, request.Picture(2).Id);

    auto built = std::make_unique<TPrintDef>(page);
    try {
        built->LoadFromLayoutRecord(request.LayoutRecord());
        int errors = 0;
        int remaining = 0;
        AssignLayoutPhotos(area, built.get(), request, errors, remaining, nullptr, true, &photos);
        CopyLayoutLabels(area, built.get());
    } catch (const std::exception&) {
        // the model's documented errors (unreadable picture files) end the application
    }
    return 0;
}
