/*
 * Turns drops whose target is already known into undoable commands. The drops that need several
 * commands check their target first, then open an undo group with a page or book changing command
 * and run the single commands inside it; leaving the group's scope closes the step. Moving a page
 * takes one command and therefore no group. The helpers that choose captions, print areas and
 * acceptance only compute an answer.
 */
#include "editor/photobook/page_drops.h"

#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "editor/photobook/editor_application.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/page_thumb_drops.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

namespace woc {

namespace {

std::unique_ptr<TEditingContext> ContextOf(const TOperationTarget& target)
{
    // Called anew for each command, because the returned pointer hands over ownership and cannot
    // be shared. A target without the callback gives the command a null context.
    return target.MakeContext ? target.MakeContext() : nullptr;
}

} // namespace

QString InsertPicturesCaption(int count)
{
    // Any count other than 1 takes the plural, 0 included.
    return count == 1 ? QStringLiteral("Insert picture") : QStringLiteral("Insert more pictures");
}

QString MovePicturesCaption(int count)
{
    return count == 1 ? QStringLiteral("Move picture") : QStringLiteral("Move pictures");
}

bool InsertDroppedPhotos(const TOperationTarget& target, TPrintDef& print, const TPhotoFileList& photos,
                         bool defaultBio, QPointF at, QSize control, const std::function<bool()>& fillFrames)
{
    TMultiPageDef* document = print.GetDocument();
    TPageDef* page = print.GetPageDef();
    if (document == nullptr || page == nullptr || target.Buffer == nullptr)
        return false;
    // One entry without a file asks for an empty frame: no frame can take it.
    const bool emptyFrameRequest = photos.Count() == 1 && photos.GetItem(0)->FileName.isEmpty();
    // The order of the tests matters: a request for an empty frame must not reach the callback,
    // and an unset callback must not be called. A true answer leaves before the undo group opens,
    // so this function then adds no step of its own and does not notify the designer.
    if (!emptyFrameRequest && fillFrames && fillFrames())
        return true;
    {
        // The enclosing block ends the group before the designer is notified, so listeners to the
        // selection change find the step already closed.
        TUndoGroup group(*target.Buffer,
                         TPageChangingCommand::CreateFor(document, false, InsertPicturesCaption(photos.Count()),
                                                         &print, page, target.Buffer, ContextOf(target)));
        // Each photo gets its own command with the same drop point: three photos make three
        // inserts, undone together through the group.
        for (int i = 0; i < photos.Count(); ++i)
            ExecuteCommand(std::make_unique<TPictureInsertCommand>(
                document, page->GetListIndex(), print.GetIndex(), *photos.GetItem(i), defaultBio, false, true, at.x(),
                at.y(), control.width(), control.height(), target.Buffer, ContextOf(target)));
    }
    if (target.Designer)
        target.Designer->SelectionChanged();
    return true;
}

bool DropBackground(const TOperationTarget& target, TPrintDef& print, const QString& fileName)
{
    TMultiPageDef* document = print.GetDocument();
    TPageDef* page = print.GetPageDef();
    if (document == nullptr || page == nullptr || target.Buffer == nullptr)
        return false;
    // Read once before anything changes, so the question and the collage command further down rest
    // on the same answer even though that command switches the mode.
    const bool needsCollage = page->HasFixedLayoutMode();
    if (needsCollage) {
        IEditorApplication* app = target.Application;
        // Without an application nobody can be asked, and the 0 used instead counts as a refusal.
        // The question comes before the undo group, so refusing leaves no empty step behind.
        const int answer = app ? app->ShowMessageDialog(kCollageForBackgroundQuestion, mlLeft, mkConfirmation,
                                                        {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0, {},
                                                        kCollageForBackgroundKey)
                               : 0;
        if (answer != kMrYes)
            return false;
    }
    // The collage and background commands address their target by index, so both indexes are taken
    // before the first command runs.
    const int pageIndex = page->GetListIndex();
    const int printIndex = print.GetIndex();
    {
        TUndoGroup group(*target.Buffer,
                         TPageChangingCommand::CreateFor(document, false, QStringLiteral("Adopt background"), &print,
                                                         page, target.Buffer, ContextOf(target)));
        // The collage switch goes first so that the background command meets a page already out of
        // its fixed layout mode.
        if (needsCollage)
            ExecuteCommand(std::make_unique<TSetCollageCommand>(document, pageIndex, true, false, true, target.Buffer,
                                                                ContextOf(target)));
        ExecuteCommand(std::make_unique<TBackgroundTransferCommand>(document, pageIndex, printIndex, fileName,
                                                                    target.Buffer, ContextOf(target)));
    }
    return true;
}

int LayoutDropPrintIndex(double x, double width, int printCount)
{
    // With a width of 600 and two areas, x = 299 gives 0 and x = 300 gives 1. A page with three
    // areas still gives only 0 or 1.
    if (printCount <= 0)
        return -1;
    if (printCount == 1 || x < width / 2)
        return 0;
    return 1;
}

bool PageThumbAcceptsPhotos(const TPageDef* page, bool fromDesigner, bool currentPage, bool dropsDisabled)
{
    if (dropsDisabled || page == nullptr || page->FixedLayout)
        return false;
    // Only the combination is refused: designer photos may go to another page, and photos from
    // elsewhere may go to the current one.
    return !(fromDesigner && currentPage);
}

bool DropPhotosOnPageThumb(const TOperationTarget& target, TMultiPageDef& document, int pageIndex, int photoCount,
                           const std::vector<TPictureDef*>& sourceFrames,
                           const std::function<void(TPrintDef& firstPrint, int mode)>& fill)
{
    // The index is checked before the lookup, so an index out of range becomes a null page and is
    // refused below.
    TPageDef* page = document.IsValidPageIndex(pageIndex) ? document.Pages.GetItem(pageIndex) : nullptr;
    if (page == nullptr || page->PrintDefs.Count() == 0 || target.Buffer == nullptr)
        return false;
    // Decided by the list being non-empty, not by what survives the filter below. If all the
    // frames lie on the target page, the drop still has the move caption and mode 0, but no frame
    // is emptied or removed.
    const bool moved = !sourceFrames.empty();
    // The frames are described by their places before anything changes: the commands that
    // take the photos out must find them again on redo, when the book is a restored copy.
    std::vector<TMultiElementInformation> sources;
    for (TPictureDef* frame : sourceFrames) {
        if (frame == nullptr)
            continue;
        TMultiElementInformation info(frame);
        // Frames already on the target page are left out, so the clean-up after filling does not
        // touch them.
        if (document.IsValidPageIndex(info.PageIndex) && document.Pages.GetItem(info.PageIndex) != page)
            sources.push_back(info);
    }
    // The group covers the whole book because a move changes the target page and also the pages
    // the photos come from.
    TUndoGroup group(*target.Buffer,
                     std::make_unique<TBookChangingCommand>(
                         &document, moved ? MovePicturesCaption(photoCount) : InsertPicturesCaption(photoCount),
                         target.Buffer, ContextOf(target)));
    // Filling runs while the source frames still exist; they are emptied or removed only
    // afterwards.
    if (fill)
        fill(*page->PrintDefs.GetItem(0), moved ? 0 : 1);
    if (!moved)
        return true;
    // The photos left their frames: a page of fixed layout keeps its frames empty, elsewhere they
    // go. Removal runs from the last element of an area, so the places of the others hold.
    TMultiElementInformationList removed;
    for (const TMultiElementInformation& source : sources) {
        // The page is looked up again by index, since the filling and earlier commands have run in
        // the meantime.
        TPageDef* from = document.IsValidPageIndex(source.PageIndex) ? document.Pages.GetItem(source.PageIndex)
                                                                       : nullptr;
        // Emptying leaves the element in its place, so it can run at once for each frame without
        // shifting the others. Removals would shift them and are collected for one command. Of
        // three frames, two on a fixed layout page and one elsewhere, two are emptied singly and
        // one goes into the list.
        if (from != nullptr && from->HasFixedLayoutMode())
            ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(&document, source, target.Buffer, ContextOf(target)));
        else
            removed.Add(TMultiElementInformation::CreateCopy(source));
    }
    if (removed.Count() > 0)
        ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(&document, removed, target.Buffer, ContextOf(target)));
    return true;
}

bool DropPageOnThumbs(const TOperationTarget& target, TMultiPageDef& document, int pageIndex, int mark,
                      bool rightToLeft)
{
    // The tests run from left to right, so PageDropMoves is asked only about two valid page
    // indexes.
    if (mark < 0 || target.Buffer == nullptr || !document.IsValidPageIndex(pageIndex)
        || !document.IsValidPageIndex(mark) || !PageDropMoves(mark, pageIndex, rightToLeft))
        return false;
    ExecuteCommand(std::make_unique<TChangePageOrderCommand>(&document, pageIndex, mark, rightToLeft, target.Buffer,
                                                             ContextOf(target)));
    return true;
}

bool NotifyPhotosDropped(const TPatentRestrictions* restrictions, QObject* browser)
{
    if (restrictions == nullptr || !restrictions->DeselectImagesAfterDrop || browser == nullptr)
        return false;
    // The result tells whether the message was posted, not whether the browser has deselected
    // anything.
    return PostWOCMessage(browser, kControlMoveMessage);
}

} // namespace woc
