// The editor's activation when the photo book page is shown, its clearing when the product data
// is read again, the may-leave query and the font check of a bound document.
#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/patent_restrictions.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "editor/designer/product_designer.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"

namespace woc {

namespace {

// The application action that starts the photo book wizard ("implicit": started by the editor).
constexpr int32_t kActionPhotoBookWizard = 51;

bool ShowPhotobookWizard(const IEditorApplication* app)
{
    return app && app->RegConfig() ? app->RegConfig()->GetBoolValue("ShowPhotobookWizard", true) : true;
}

} // namespace

void TPhotoBookBase::ActivateEditor()
{
    IEditorApplication* app = Application();
    TActiveProductInfo& active = ActiveProductInfo();
    if (!FFirstShow) {
        if (IsPhotoBook() && !ProductWizardRuns()) {
            if (m_page != nullptr)
                m_page->AttachPictureTree();
            RestartAutoSaveTimer();
        }
        return;
    }
    if (!m_thumbs)
        return;
    FFirstShow = false;
    if (m_thumbs->Count() > 0) {
        // A cover without print areas has nothing to edit: the first inner page is shown instead.
        const bool coverEmpty = FDocument && FDocument->Pages.Count() > 0
                                && FDocument->Pages.GetItem(0)->PrintDefs.Count() == 0;
        m_thumbs->Select(coverEmpty && m_thumbs->Count() > 1 ? 1 : 0);
    }

    TWizardAutostartInput wizard;
    wizard.PhotoBook = IsPhotoBook();
    wizard.AutostartSetting = FWizardAutoStart;
    wizard.NewBook = active.NewDocument;
    wizard.ProductSupportsWizard = active.Product && active.Product->SupportsPhotobookWizard;
    wizard.WizardDone = BookWizardDone();
    wizard.WizardCanChangeFormat = app ? app->WizardCanChangeFormat() : true;
    wizard.ShowPhotobookWizard = ShowPhotobookWizard(app);
    if (WizardStartsByItself(wizard)) {
        if (app)
            app->ExecuteAction(kActionPhotoBookWizard, QStringLiteral("implicit"));
    } else if (app && app->PatentRestrictions() && app->PatentRestrictions()->DisableStaticLayouts && active.NewDocument) {
        PrepareNewBookCover();
    }

    FinishDocumentChange();
    FillSizeCombo();
    if (IsPhotoBook() && (!FWizardAutoStart || !wizard.ShowPhotobookWizard))
        RestartAutoSaveTimer();
    if (FPageEditor)
        FPageEditor->Activate(TPageEditor::kActivatePageShown);

    bool multiSelect = false;
    if (FDocument && FCurrentPageIndex >= 0 && FCurrentPageIndex < FDocument->Pages.Count())
        multiSelect = FDocument->Pages.GetItem(FCurrentPageIndex)->CanEditLayout(false);
    if (m_templateViews != nullptr)
        m_templateViews->FillActivatedViews(multiSelect);
    LayoutFilterMenuItemClick(-1);
    BkGndFilterMenuItemClick(nullptr);
    if (m_controls.ProductDesigner)
        m_controls.ProductDesigner->PaintGrid = AppBoolSetting("pb_allowgrid", false);
    SetFileUsageGroup();
}

void TPhotoBookBase::ClearEditor(bool frameBound)
{
    if (m_templateViews != nullptr)
        m_templateViews->ClearViewImages();
    // The strip shows the list, so an empty list leaves it without pages until the views are
    // set up again.
    m_pageAreas.clear();
    if (m_thumbs)
        m_thumbs->Rebuild(true);
    SetCurrentPageIndex(0);
    Init(frameBound, true);
    if (IsPhotoBook() && m_page != nullptr)
        m_page->UpdateZoomList();
}

bool TPhotoBookBase::QueryLeaveAllowed()
{
    TWOCMessage query(kCanLeavePageMessage, 0, 0);
    QueryLeave(query);
    return query.Result == 0;
}

bool TPhotoBookBase::FontFamilyInstalled(const QString& family) const
{
    return IsGPFontFamilyAvailable(family);
}

int TPhotoBookBase::CheckDocumentFonts()
{
    if (!FDocument)
        return 1;
    const std::unique_ptr<TUsedFontList> used = FDocument->CollectUsedFonts();
    if (!used)
        return 0;
    const auto installed = [this](const QByteArray& name) {
        const QString family = QString::fromUtf8(name);
        return FontFamilyInstalled(family);
    };
    const TFontAttrList& allowed = GetFontAttrList();
    // The installed fonts are listed under their families: a document's font that the system
    // draws with one of them (an alias such as a metric-compatible twin) is one of them. The
    // product's own list names the fonts the lab has, so only the name counts there.
    const bool systemList = &allowed == &FSystemFonts;
    const auto listed = [&](const QByteArray& name) {
        if (allowed.FindByName(name) != nullptr)
            return true;
        const QString family = systemList ? ResolveFontFamily(QString::fromUtf8(name)) : QString();
        return !family.isEmpty() && allowed.FindByName(family.toUtf8()) != nullptr;
    };
    for (auto it = used->rbegin(); it != used->rend(); ++it) {
        const QByteArray& name = it->Name;
        if (listed(name) && installed(name))
            continue;
        // Without a font list there is nothing to take instead: the text keeps its font.
        const TFontAttr* first = allowed.GetItem(0);
        if (first == nullptr)
            continue;
        if (m_page == nullptr) {
            FDocument->ReplaceFontName(name, first->Name, first->CanBold, first->CanItalic);
            continue;
        }
        std::vector<const TLabelDef*> elements;
        for (TLabelDef* label : FDocument->CollectLabels())
            if (label->Font && label->Font->GetName().compare(name, Qt::CaseInsensitive) == 0)
                elements.push_back(label);
        const QString answer = m_page->SubstituteFont(elements, QString::fromUtf8(name));
        if (answer.isEmpty())
            return 2;
        const QByteArray replacement = answer.toUtf8();
        const TFontAttr* entry = allowed.FindByName(replacement);
        FDocument->ReplaceFontName(name, replacement, entry && entry->CanBold, entry && entry->CanItalic);
    }
    return 0;
}

} // namespace woc
