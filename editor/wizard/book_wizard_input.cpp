#include "editor/wizard/book_wizard_input.h"

#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/layout_transfer.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/photo_file_data.h"
#include "editor/photobook/ostrevo_fill.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/wizard/wizard_previews.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <exception>

namespace woc {

TWizardBookInput::TWizardBookInput(TPhotoBookBase& editor) : m_editor(editor)
{
    Input.Chunks = &Chunks;
}

void TWizardBookInput::SetLayoutMode(int32_t mode)
{
    Input.Mode = mode == 0 ? TUserInput::SpecificLayout : TUserInput::AutomaticLayout;
}

void TWizardBookInput::SetPictures(const QStringList& fileNames)
{
    Pictures = fileNames;
    Chunks.Clear();
    Chunks.Add(fileNames, TImageListChunk::ByName);
    MapChunksToSelection(Chunks, fileNames);
}

namespace {

TBookSizeLinks WizardSizeLinks(TPhotoBookBase& base)
{
    TBookSizeLinks links;
    links.Sizes = [&base] { return base.GetSizeList(); };
    links.Geometry = [&base](const TPhotobookSize& size, TBookSizeGeometry& geometry) {
        return base.GetSizeGeometry(&size, geometry.CoverPageWidth, geometry.SpineTextSize, geometry.SpineWidth,
                                    geometry.CoverAreaWidth);
    };
    links.SelectSizeForPageCount = [&base] { base.SelectSizeForPageCount(); };
    return links;
}

// The book takes the smallest of the product's sizes that holds that many pages.
void ResizeToHold(TPhotoBookBase& base, int pages)
{
    const TPhotobookSizeList* sizes = base.GetSizeList();
    const TPhotobookSize* size = sizes != nullptr ? sizes->FindSmallestForPages(pages) : nullptr;
    const TPhotoBookDef* book = base.GetPhotoBookDef();
    if (size == nullptr || book == nullptr || book->GetPageCount() == pages)
        return;
    const TPhotobookSize chosen = *size; // resizing may rebuild the list
    ResizeBook(base, chosen, pages, WizardSizeLinks(base));
}

// The smallest and the largest page count of the product's sizes; false without sizes.
bool PageCountRange(TPhotoBookBase& base, int& minimum, int& maximum)
{
    const TPhotobookSizeList* sizes = base.GetSizeList();
    if (sizes == nullptr || sizes->Count() == 0)
        return false;
    minimum = sizes->GetItem(0)->MinPageCount;
    maximum = sizes->GetItem(0)->MaxPageCount;
    for (int i = 1; i < sizes->Count(); ++i) {
        minimum = std::min(minimum, sizes->GetItem(i)->MinPageCount);
        maximum = std::max(maximum, sizes->GetItem(i)->MaxPageCount);
    }
    return true;
}

} // namespace

void TWizardBookInput::CreateBook()
{
    NotPlaced = 0;
    Incorrect = 0;
    int minPages = 0;
    int maxPages = 0;
    const bool oneLayout = Input.Mode == TUserInput::SpecificLayout && ChosenLayout() && SpecificLayoutFrames() > 0
                           && PageCountRange(m_editor, minPages, maxPages);
    // One layout for all pages: the book starts at its largest size, the photos then decide.
    if (oneLayout)
        ResizeToHold(m_editor, maxPages);
    std::vector<TPrintDef*> areas = BookPrintAreas(m_editor);
    TPhotoBookDef* book = m_editor.GetPhotoBookDef();
    if (areas.empty() || !book)
        return;
    const int firstPage = SetUpCover(*book);
    if (oneLayout) {
        // As many pages as the photos fill, a title page counted as one more (it takes none).
        const int frames = SpecificLayoutFrames();
        ResizeToHold(m_editor, SpecificLayoutPageCount(int(Pictures.size()) + frames * std::max(0, firstPage - 1),
                                                       frames, minPages, maxPages));
        areas = BookPrintAreas(m_editor);
    }
    ApplyInnerBackground(*book, firstPage);
    // The photos start on the first print of the first page to fill.
    auto first = std::find_if(areas.begin(), areas.end(), [&](TPrintDef* area) {
        return m_editor.FDocument->Pages.IndexOf(area->GetPageDef()) >= firstPage;
    });
    if (first == areas.end())
        return;
    TOstrevoFillRequest request;
    request.Names = Pictures;
    request.Cluster = false; // the caller's order is the book's order
    request.FirstPage = *first;
    request.LastPage = areas.back();
    SetPicturesPerPage(request, *book, Input.PhotoSize);
    if (Input.Mode == TUserInput::SpecificLayout) {
        // Every page takes as many photos as the chosen layout has frames.
        const int frames = SpecificLayoutFrames();
        if (frames > 0)
            request.MinPictures = request.MaxPictures = frames;
        else
            request.MinPictures = request.MaxPictures;
    }
    request.MetaData = MetaData;
    Input.FirstPageIndex = m_editor.FDocument->Pages.IndexOf((*first)->GetPageDef());
    if (Input.Mode == TUserInput::SpecificLayout && ChosenLayout()) {
        try {
            NotPlaced = FillWithChosenLayout(Input.FirstPageIndex);
        } catch (const std::exception&) {
            if (IEditorApplication* app = m_editor.Application())
                app->ShowMessageDialog("Due to an internal error the wizard was unable to insert your pictures.",
                                       mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        }
        // Said by the build itself: the wizard's and another program's definition's books alike.
        if (IEditorApplication* app = m_editor.Application(); app != nullptr && Incorrect > 0)
            app->ShowMessageDialogW(LanguageTextOrKey("%d incorrect photo files could not be inserted.")
                                        .replace(QLatin1String("%d"), QString::number(Incorrect)),
                                    mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    try {
        const TOstrevoFillResult result = FillOstrevoPages(m_editor, request);
        NotPlaced = std::max(0, int(Pictures.size()) - result.PlacedCount);
    } catch (const std::exception&) {
        NotPlaced = int(Pictures.size());
        if (IEditorApplication* app = m_editor.Application())
            app->ShowMessageDialog("Due to an internal error the wizard was unable to insert your pictures.", mlLeft,
                                   mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
}

namespace {

// A background that names no file (the external definition hands over the backgrounds folder
// for none) is left out.
bool IsBackgroundFile(const QString& fileName)
{
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

// The area shows a frame another page links to (the title page's cover photo): a new layout would
// leave the link naming a frame that is gone.
bool HoldsLinkedFrame(const TMultiPageDef& document, const TPrintDef* area)
{
    for (const TPictureReference* reference : document.PictureReferences)
        if (reference && reference->Picture && reference->Picture->Owner == area)
            return true;
    return false;
}

bool IsReadablePhoto(const QString& fileName)
{
    int width = 0;
    int height = 0;
    int depth = 0;
    return GetImageUtils().GetImageFileSize(fileName, width, height, depth) && width > 0 && height > 0;
}

void SetAreaBackgrounds(TPageDef& page, const QString& fileName)
{
    for (int a = 0; a < page.PrintDefs.Count(); ++a)
        page.PrintDefs.GetItem(a)->SetBackgroundPhoto(fileName);
}

} // namespace

int TWizardBookInput::SetUpCover(TPhotoBookDef& book)
{
    TPageDef* cover = book.Pages.GetItem(0);
    const TPrintDef* area = cover && cover->PrintDefs.Count() > 0 ? cover->PrintDefs.GetItem(0) : nullptr;
    const bool linked = CoverLinksTitlePage(book);
    if (!linked && (!area || (area->PictureDefs.Count() == 0 && area->LabelDefs.Count() == 0)))
        return 1;
    TUndoBuffer* buffer = m_editor.FUndoBuffer.get();
    const QString title = Utf8ToWide(CoverText);
    const bool rightToLeft = book.ReadDirection == 1;
    const auto makeContext = [this] { return m_editor.CreateEditingContext(); };
    try {
        // The colour first: it also reaches the pages that mirror the cover's.
        if (CoverPage >= 0 && CoverPage < int(m_editor.FCoverBackgrounds.size()) && buffer != nullptr)
            if (const TPageDef* colour = m_editor.FCoverBackgrounds[size_t(CoverPage)].get(); colour && colour->Photo)
                ExecuteCommand(std::make_unique<TCoverColorTransferCommand>(&book, colour->Photo.get(), false, buffer,
                                                                            makeContext()));
        const IEditorApplication* app = m_editor.Application();
        const bool checkFonts = app != nullptr && app->IsFontCompatibilityCheckOn();
        const auto fill = [&](TPageDef& page, const QString& pageTitle, bool background, bool layout) {
            std::unique_ptr<TUndoGroup> group;
            if (buffer != nullptr)
                group = std::make_unique<TUndoGroup>(
                    *buffer, TPageChangingCommand::CreateFor(&book, false, QString(), page.PrintDefs.GetItem(0), &page,
                                                             buffer, makeContext()));
            // The cover layout the wizard's cover picture showed: the one suiting the photo.
            if (layout && CoverTakesPhotoLayout(book))
                TakeCoverLayoutForPhoto(page, m_editor.FCoverLayouts, CoverPicture);
            PutCoverPhotoAndTitle(page, CoverPicture, pageTitle, rightToLeft);
            if (!pageTitle.isEmpty())
                FitFrontTitle(page, m_editor.GetFontAttrList(), checkFonts, rightToLeft);
            if (background && IsBackgroundFile(CoverBackground))
                SetAreaBackgrounds(page, CoverBackground);
        };
        if (linked) {
            // A separate title page: the cover shows the photo, the title page the photo, the
            // title and the cover background. The cover keeps its layout (its frame is linked);
            // a title field of its own shows the customer's title, not the template's.
            fill(*cover, title, false, false);
            if (TPageDef* titlePage = book.Pages.GetItem(1); titlePage && titlePage->PrintDefs.Count() > 0)
                fill(*titlePage, title, true, false);
            return 2;
        }
        fill(*cover, title, true, true);
    } catch (const std::exception& error) {
        // The photos still go in: a cover that cannot take its photo or title stays as it is.
        LogMessage(QByteArray("Wizard cover: ") + error.what());
    }
    return 1;
}

void TWizardBookInput::ApplyInnerBackground(TPhotoBookDef& book, int firstPage)
{
    TUndoBuffer* buffer = m_editor.FUndoBuffer.get();
    if (!IsBackgroundFile(PageBackground) || buffer == nullptr)
        return;
    for (int p = std::max(1, firstPage); p < book.Pages.Count(); ++p) {
        TPageDef* page = book.Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(&book, p, a, PageBackground, buffer,
                                                                        m_editor.CreateEditingContext()));
        page->FitBackgroundPhotos();
    }
}

const TPrintDef* TWizardBookInput::ChosenLayout() const
{
    const auto& layouts = m_editor.FLayouts.empty() && FormatLayouts ? *FormatLayouts : m_editor.FLayouts;
    for (const auto& layout : layouts)
        if (layout && LayoutNumber >= 0 && layout->LayoutId == LayoutNumber)
            return layout.get();
    return DefaultLayout(layouts);
}

int TWizardBookInput::SpecificLayoutFrames() const
{
    const TPrintDef* chosen = ChosenLayout();
    return chosen ? chosen->PictureDefs.Count() : 0;
}

int TWizardBookInput::FillWithChosenLayout(int firstPageIndex)
{
    const TPrintDef* layout = ChosenLayout();
    TMultiPageDef* document = m_editor.FDocument.get();
    int next = 0;
    for (int p = std::max(0, firstPageIndex); p < document->Pages.Count(); ++p) {
        TPageDef* page = document->Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            if (HoldsLinkedFrame(*document, area)) // it keeps its layout
                continue;
            bool done = false;
            ExecuteCommand(std::make_unique<TLayoutTransferCommand>(
                document, true, area->IsLeftPage(), layout, area, page, TLayoutTransferCommand::tmAdopt, &done,
                m_editor.FUndoBuffer.get(), m_editor.CreateEditingContext()));
            // The transfer may have put a new area in the old one's place.
            if (a >= page->PrintDefs.Count())
                break;
            for (int f = 0; f < page->PrintDefs.GetItem(a)->PictureDefs.Count() && next < Pictures.size(); ++f) {
                // A file that cannot be read gives its frame to the next photo.
                while (next < Pictures.size() && !IsReadablePhoto(Pictures[next])) {
                    ++Incorrect;
                    ++next;
                }
                if (next >= Pictures.size())
                    break;
                TPhotoFileData photo;
                photo.FileName = Pictures[next++];
                // Each command may replace the area by a copy: the frame is looked up afresh.
                area = page->PrintDefs.GetItem(a);
                ExecuteCommand(std::make_unique<TPictureSetPhotoCommand>(
                    document, area->PictureDefs.GetItem(f), photo, false, std::array<double, 4>{},
                    m_editor.FUndoBuffer.get(), m_editor.CreateEditingContext()));
            }
        }
    }
    // The photos less those placed; the unreadable ones count as neither.
    return int(Pictures.size()) - next;
}

void RegisterBookWizardInput()
{
    SetWizardInputFactory([](TPhotoBookBase& editor) -> std::unique_ptr<IBookWizardInput> {
        return std::make_unique<TWizardBookInput>(editor);
    });
}

} // namespace woc
