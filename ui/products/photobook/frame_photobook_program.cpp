/*
 * Answers the photo book page's questions from three sources: the page's editor, its services and
 * the active product. The methods keep no state of their own beyond the page pointer, so each call
 * reads the situation afresh. That pointer must be set through Attach before any method that uses
 * the page is called, since none of them checks it. The editor, by contrast, may be missing: the
 * tab inputs then stay partly at their defaults, and the edits and the restore do nothing.
 */
#include "ui/products/photobook/frame_photobook_program.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/modal_dialogs.h"
#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "browser/folders/ec_image_view.h"
#include "editor/photobook/page_editor.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/preview/preview_form3d.h"
#include "editor/preview/render3d_presence.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ui/products/photobook/dialog_edit_text.h"
#include "ui/products/photobook/dialog_substitute_font.h"
#include "ui/products/dvd/dvd_preview_frame.h"
#include "ui/products/photobook/frame_photobook.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace woc {

TPBTabInputs TPhotoBookPageProgram::TabInputs()
{
    const TPhotoBookBase* editor = m_page->Editor();
    TPBTabInputs in;
    in.AllowLayoutExchangeOnFixedCovers = m_page->Services().BoolSetting("allow_layout_exchange_on_fixed_covers", false);
    if (const TWOCApp* app = m_page->Services().App(); app && app->PatentRestrictions)
        in.DisableStaticLayouts = app->PatentRestrictions->DisableStaticLayouts;
    // Up to here nothing needs an editor, so these answers are filled in even when the early
    // return below is taken.
    in.ProductActive = ActiveProductInfo().Product != nullptr;
    if (editor == nullptr)
        return in;
    in.PhotoBook = editor->IsPhotoBook();
    in.Calendar = editor->IsDesignedCalendar();
    in.DesignedProduct = editor->IsDesignedProduct();
    in.CurrentPageIndex = editor->GetCurrentPageIndex();
    in.CoverEditable = editor->IsCoverEditable();
    in.CoverColorCount = int(editor->FCoverBackgrounds.size());
    in.CoverLayoutCount = int(editor->FCoverLayouts.size());
    in.HasLayouts = !editor->FLayouts.empty();
    in.HasEffects = editor->FMasks != nullptr && editor->FMasks->Count() > 0;
    // The cast gives null both for a missing control and for another kind of view; the count then
    // keeps its default.
    if (const auto* backgrounds = dynamic_cast<const TImageView*>(editor->PageControls().BKImageView))
        in.BackgroundTemplateCount = backgrounds->GetImageCount();
    if (const TMultiPageDef* document = editor->FDocument.get()) {
        in.ValidPageIndex = document->IsValidPageIndex(in.CurrentPageIndex);
        // GetItem is reached only with an index the document has accepted, as the editor's current
        // index need not name a page.
        if (in.ValidPageIndex) {
            const TPageDef* page = document->Pages.GetItem(in.CurrentPageIndex);
            in.CurrentIsCoverPage = page->IsCover;
            in.CurrentFixedLayout = page->FixedLayout;
        }
        // The first page is looked at independently of the current one: with 3 pages and a current
        // index of -1, the current-page fields keep their defaults while the two first-page fields
        // are still filled.
        if (document->Pages.Count() > 0) {
            const TPageDef* first = document->Pages.GetItem(0);
            in.FirstIsCoverPage = first->IsCover;
            in.FirstHasPrintAreas = first->PrintDefs.Count() > 0;
        }
    }
    return in;
}

int TPhotoBookPageProgram::RunTextDialog(TEditTextDialog& dialog)
{
    return ShowModalDialog(&dialog, true);
}

int TPhotoBookPageProgram::RunFontDialog(TSubstituteFontDialog& dialog)
{
    return ShowModalDialog(&dialog, true);
}

void TPhotoBookPageProgram::ApplyText(TGraphicDef* element, const TEditTextDialog& dialog)
{
    // An element that is not a label, or a null one, fails the cast and is left unchanged.
    if (auto* label = dynamic_cast<TLabelDef*>(element); label && m_page->Editor())
        m_page->Editor()->SetTextInfoUndoable(label, dialog.Text(), dialog.Alignment(), dialog.WorkingFont());
}

void TPhotoBookPageProgram::ApplyVectorFont(TVectorPanelDef* panel, const TWOCFont& font)
{
    if (m_page->Editor() != nullptr)
        m_page->Editor()->SetVectorPanelFontUndoable(panel, font);
}

QWidget* TPhotoBookPageProgram::MakePageEditorFrame(const QByteArray& className, QWidget* parent)
{
    // The name is checked before the lookup, so a class that is registered under any other name
    // still gets no frame here.
    if (className != "TDVDThemeEditor" && className != "TDVDContentEditor")
        return nullptr;
    const TPageEditorClass* editorClass = FindPageEditorClass(className);
    // A class may be registered without a frame maker, hence the second test before the call.
    return editorClass != nullptr && editorClass->CreateFrame ? editorClass->CreateFrame(parent) : nullptr;
}

bool TPhotoBookPageProgram::IsDVDShow()
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product != nullptr && product->GetDocumentClass() == TDocumentClass::DVDShowDocument;
}

void TPhotoBookPageProgram::ShowDVDPreview()
{
    TDVDPreviewFrame* frame = m_page->DVDPreviewFrame();
    // The frame is shown before the renderer starts, because the start can wait while serving
    // events and takes the preview panel's screen position from this frame.
    frame->show();
    frame->raise();
    m_page->StartSlideShowRenderer();
}

bool TPhotoBookPageProgram::Use3DPreview()
{
    // The setting counts as off when it is absent.
    if (!Is3DPresent() || !m_page->Services().BoolSetting("enable_3d_preview", false))
        return false;
    const TProductItem* product = ActiveProductInfo().Product;
    const QString scene = product != nullptr ? product->GetScene3DConfigFile() : QString();
    // The path must name an existing file; a folder of that name does not count.
    return !scene.isEmpty() && QFileInfo(scene).isFile();
}

int TPhotoBookPageProgram::RunPreview3D(TPreviewForm3D& form)
{
    return form.ShowFullScreen();
}

void TPhotoBookPageProgram::ShowPagePreview()
{
    m_page->ShowFlatPreview();
}

void TPhotoBookPageProgram::RestoreSavedPhotoBook()
{
    if (m_page->Editor() != nullptr)
        m_page->Editor()->RestoreSavedPhotoBook();
}

void TPhotoBookPageProgram::ExitApplication()
{
    // This only asks the event loop to end with code 0: the call returns, and the caller's
    // remaining code still runs.
    QCoreApplication::exit(0);
}

} // namespace woc
