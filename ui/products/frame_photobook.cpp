/*
 * Builds the photo book page: a row of tab buttons with content pages, the scroll box handed to
 * the editor and a zoom list, around the controller held in m_editor. RefreshTabs asks TabInputs
 * for the state, works out which buttons show, places them and ends in SelectTab, which picks the
 * content page. Dialogs, previews and applying text run through function members; the constructor
 * gives some of them defaults, and they are tested before use because one may be empty. Text and
 * font choices take effect only after their dialog returns 1.
 */
#include "ui/products/frame_photobook.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/pb_definitions.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "ui/products/dialog_edit_text.h"
#include "ui/products/dialog_substitute_font.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QCoreApplication>

#include <limits>
#include <stdexcept>

namespace woc {

namespace {

// These tables and the m_tabButtons and m_contentPages arrays share one order, so an entry added
// or moved in one must be changed in all.
constexpr const char* kTabCaptions[pbbCount] = {"Photos", "Backgrounds", "Colors", "Effects", "Layouts", "Layouts"};
constexpr const char* kTabNames[pbbCount] = {"PicturesTabButton", "BackGndTabButton", "CoverBkgndTabButton",
                                             "DecoTabButton",     "LayoutTabButton",  "CoverLayoutTabButton"};
constexpr const char* kPageNames[pbbCount] = {"PicturePage", "BackGndPage", "CoverBkgndPage",
                                              "DecoPage",    "LayoutPage",  "CoverLayoutPage"};
// Tags name tabs, not buttons: Backgrounds and Colors share pbtBackgrounds, and the two Layouts
// buttons share pbtLayouts, so one tag can stand for either button of a pair.
constexpr int kTabTags[pbbCount] = {pbtPhotos, pbtBackgrounds, pbtBackgrounds, pbtEffects, pbtLayouts, pbtLayouts};

// A whole-number setting; an empty or non-numeric value gives the default (a bad value must not
// make the page unusable).
int IntSetting(const QByteArray& key, int def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetIntSetting(key, def) : def;
}

bool BoolSetting(const QByteArray& key, bool def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetBoolSetting(key, def) : def;
}

// What the controller and the application know for the tab refresh.
TPBTabInputs EditorTabInputs(const TPhotoBookBase* editor)
{
    TPBTabInputs in;
    in.AllowLayoutExchangeOnFixedCovers = BoolSetting("allow_layout_exchange_on_fixed_covers", false);
    if (const TWOCApp* app = GetWOCApp(); app && app->PatentRestrictions)
        in.DisableStaticLayouts = app->PatentRestrictions->DisableStaticLayouts;
    in.ProductActive = ActiveProductInfo().Product != nullptr;
    // Without a controller the settings and the active product are still reported; the rest keeps
    // the defaults of TPBTabInputs.
    if (editor == nullptr)
        return in;
    in.PhotoBook = editor->IsPhotoBook();
    in.Calendar = editor->IsDesignedCalendar();
    in.DesignedProduct = editor->IsDesignedProduct();
    in.CurrentPageIndex = editor->GetCurrentPageIndex();
    in.CoverEditable = editor->IsCoverEditable();
    in.CoverColorCount = int(editor->FCoverBackgrounds.size());
    in.HasLayouts = !editor->FLayouts.empty();
    if (const TMultiPageDef* document = editor->FDocument.get()) {
        in.ValidPageIndex = document->IsValidPageIndex(in.CurrentPageIndex);
        // The current index may not fit the document, so the page is read only after the check;
        // likewise the first page is read only when there is one.
        if (in.ValidPageIndex) {
            const TPageDef* page = document->Pages.GetItem(in.CurrentPageIndex);
            in.CurrentIsCoverPage = page->IsCover;
            in.CurrentFixedLayout = page->FixedLayout;
        }
        if (document->Pages.Count() > 0) {
            const TPageDef* first = document->Pages.GetItem(0);
            in.FirstIsCoverPage = first->IsCover;
            in.FirstHasPrintAreas = first->PrintDefs.Count() > 0;
        }
    }
    return in;
}

} // namespace

TFramePhotoBook::TFramePhotoBook(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePhotoBook"));
    MarkAsFrame(this, QString::fromLatin1(kFramePhotoBookClassName));
    resize(1000, 700);
    m_currentTab = DefaultTabIndex(IntSetting("pb_default_tab", pbtPhotos));
    m_tabLeft = IntSetting("pb_tab_button_left", 5);
    m_tabSpace = IntSetting("pb_tab_button_space", 1);
    {
        TFormBuildGuard building(this);
        BackgroundPanel = MakeFramePanel(this);
        for (int i = 0; i < pbbCount; ++i) {
            auto* button = new TECButton(BackgroundPanel);
            button->setObjectName(QLatin1String(kTabNames[i]));
            button->SetStyle(PickStyle("button", "Tab", "Grey"));
            button->SetCaption(WideToUtf8(TranslateText(kTabCaptions[i])));
            button->SetAllowAllUp(true);
            SetControlTag(button, kTabTags[i]);
            // The buttons all start at the same place; RefreshTabs spreads them out.
            SetBounds(button, QRect(5, 8, 90, 28));
            button->OnClick = [this, button](QObject*) { TabButtonClick(button); };
            m_tabButtons[size_t(i)] = button;
        }
        ContentBox = new TECPanel(BackgroundPanel);
        ContentBox->setObjectName(QStringLiteral("ContentBox"));
        SetBounds(ContentBox, QRect(5, 40, 260, height() - 48));
        SetAnchors(ContentBox, akLeft | akTop | akBottom);
        for (int i = 0; i < pbbCount; ++i) {
            auto* page = new QWidget(ContentBox);
            page->setObjectName(QLatin1String(kPageNames[i]));
            SetAlign(page, alClient);
            page->hide();
            m_contentPages[size_t(i)] = page;
        }
        ScrollBox = new QWidget(BackgroundPanel);
        ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
        // At the starting size of 1000 by 700 this is 720 by 610, ending 8 pixels from the right
        // edge and 10 above the zoom list at y 660. The anchors keep these distances when the page
        // is resized.
        SetBounds(ScrollBox, QRect(272, 40, width() - 280, height() - 90));
        SetAnchors(ScrollBox, akLeft | akTop | akRight | akBottom);
        ZoomCB = new TECComboBox(BackgroundPanel);
        ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
        SetBounds(ZoomCB, QRect(width() - 130, height() - 40, 120, 24));
        SetAnchors(ZoomCB, akRight | akBottom);
    }

    bool made = false;
    // made tells whether this call created the controller; only then does the destructor delete
    // it.
    m_editor = EnsurePhotoBookBase(nullptr, &made);
    m_ownsEditor = made;
    m_editor->FScrollBox = ScrollBox;
    m_editor->FFrame = this;
    // The controller's font check asks the page for a missing font's replacement.
    m_editor->OnSubstituteFont = [this](const std::vector<const TLabelDef*>& elements, const QString& missingFont) {
        return SubstituteFont(elements, missingFont);
    };

    TabInputs = [this] { return EditorTabInputs(m_editor); };
    RunTextDialog = [](TEditTextDialog& dialog) { return ShowModalDialog(&dialog, true); };
    RunFontDialog = [](TSubstituteFontDialog& dialog) { return ShowModalDialog(&dialog, true); };
    ApplyText = [](TGraphicDef* element, const TEditTextDialog& dialog) {
        if (auto* label = dynamic_cast<TLabelDef*>(element)) {
            label->Font->CopyFrom(dialog.WorkingFont());
            label->Text->SetWideText(dialog.Text());
            label->SetAlignment(dialog.Alignment());
            // Comes last, since the layout depends on the font, text and alignment set above.
            label->Relayout();
        }
    };
    ApplyVectorFont = [](TVectorPanelDef* panel, const TWOCFont& font) {
        panel->SetFontName(font.GetName(), true);
        panel->SetFontSize(font.GetSize(), true);
    };
    ExitApplication = [] { QCoreApplication::exit(0); };
}

// The controller holds raw pointers and a callback into this page, so a controller that lives on
// must lose them here. Comparing with CurrentPhotoBookBase first avoids touching m_editor after it
// has been replaced.
TFramePhotoBook::~TFramePhotoBook()
{
    if (m_ownsEditor) {
        delete m_editor;
        return;
    }
    // A controller made by another creator outlives the page: it forgets the page's controls.
    if (CurrentPhotoBookBase() == m_editor && m_editor != nullptr) {
        // Cleared only if it is still this page's: another page may have put its own pointer there
        // since.
        if (m_editor->FFrame == this)
            m_editor->FFrame = nullptr;
        if (m_editor->FScrollBox == ScrollBox)
            m_editor->FScrollBox = nullptr;
        m_editor->OnSubstituteFont = nullptr;
    }
}

// ---- Tabs ----

void TFramePhotoBook::RefreshTabs()
{
    const TPBTabInputs in = TabInputs ? TabInputs() : TPBTabInputs{};
    const TPBTabVisibility visible = ComputeTabVisibility(in);
    std::array<int, pbbCount> widths{};
    for (int i = 0; i < pbbCount; ++i) {
        m_tabButtons[size_t(i)]->setVisible(visible[size_t(i)]);
        widths[size_t(i)] = m_tabButtons[size_t(i)]->width();
    }
    for (const TPBTabPlace& place : ArrangeTabButtons(visible, widths, m_tabLeft, m_tabSpace)) {
        TECButton* button = m_tabButtons[size_t(place.Button)];
        button->UpdateLook();
        SetBounds(button, QRect(place.Left, button->y(), button->width(), button->height()));
    }
    // The current tab may just have lost its button, so it is selected again and can fall back to
    // another.
    SelectTab(m_currentTab);
}

// Turns a tab number into a shown button and page through the free function of the same name, with
// inputs from the same source as RefreshTabs. m_currentTab becomes the tab it settled on, which
// may differ from the one asked for.
void TFramePhotoBook::SelectTab(int index)
{
    const TPBTabInputs in = TabInputs ? TabInputs() : TPBTabInputs{};
    TPBTabVisibility visible{};
    // isHidden and not isVisible: as long as the page itself is not shown, isVisible is false for
    // every button, while isHidden tells what setVisible was given.
    for (int i = 0; i < pbbCount; ++i)
        visible[size_t(i)] = !m_tabButtons[size_t(i)]->isHidden();
    // The woc:: is needed: inside the class the plain name finds the member.
    const TPBTabSelection selection = woc::SelectTab(index, in, visible);
    // A value of pbbCount or more means no button was chosen: the content pages stay as they are,
    // while the loop below releases every button.
    if (selection.Shown < pbbCount) {
        for (int i = 0; i < pbbCount; ++i)
            m_contentPages[size_t(i)]->setVisible(i == selection.Shown);
    }
    for (int i = 0; i < pbbCount; ++i)
        m_tabButtons[size_t(i)]->SetDown(i == selection.Shown);
    m_currentTab = selection.Index;
}

void TFramePhotoBook::TabButtonClick(TECButton* button)
{
    // The clicked tab is remembered even when it falls back to another one now, so the next
    // refresh tries it again.
    const int tag = GetControlTag(button);
    SelectTab(tag);
    m_currentTab = tag;
}

// Captions are set for all entries before a tab is selected, and a button number of pbbCount or
// more marks a key that names no tab. If several entries are selected, the last one wins, as each
// click replaces the tab before.
void TFramePhotoBook::ApplyTabOverrides(const std::vector<TTabControlOverride>& overrides)
{
    for (const TTabControlOverride& entry : overrides) {
        const int button = TabButtonOfOverrideKey(entry.Name);
        if (button < pbbCount && !entry.OverrideName.isEmpty())
            m_tabButtons[size_t(button)]->SetCaption(WideToUtf8(entry.OverrideName));
    }
    for (const TTabControlOverride& entry : overrides) {
        const int button = TabButtonOfOverrideKey(entry.Name);
        if (button < pbbCount && entry.Selected)
            TabButtonClick(m_tabButtons[size_t(button)]);
    }
}

// Goes by the pressed button, which SelectTab keeps in step with the pages, and gives null when
// none is down.
QWidget* TFramePhotoBook::ShownContentPage() const
{
    for (int i = 0; i < pbbCount; ++i)
        if (m_tabButtons[size_t(i)]->Down())
            return m_contentPages[size_t(i)];
    return nullptr;
}

// ---- The controller's callbacks ----

bool TFramePhotoBook::EditText(TGraphicDef* element, bool partialDefinition)
{
    if (auto* panel = dynamic_cast<TVectorPanelDef*>(element)) {
        // The dialog starts from a font built from the panel's name and size, and the panel itself
        // is changed only after the dialog returns 1.
        TWOCFont font;
        font.SetName(panel->FontName);
        font.SetSize(panel->FontSize);
        TEditTextParams params;
        params.Font = &font;
        params.Fonts = Fonts;
        params.DefaultFontSlot = partialDefinition ? 1 : 0;
        const TTextEditMapping mapping = VectorPanelMapping();
        params.Mode = mapping.Mode;
        params.OptionSet = mapping.OptionSet;
        params.MaxLength = std::numeric_limits<int>::max();
        TEditTextDialog dialog(this, params);
        if (!RunTextDialog || RunTextDialog(dialog) != 1)
            return false;
        if (ApplyVectorFont)
            ApplyVectorFont(panel, dialog.WorkingFont());
        return true;
    }
    // Anything but a vector panel or a label, null included, is refused with false.
    auto* label = dynamic_cast<TLabelDef*>(element);
    if (label == nullptr)
        return false;
    const bool spine = label->IsSpineLabel();
    TEditTextParams params;
    // Only spine labels get a size limit here, and only if the page was given a way to find it.
    if (spine && SpineMaxFontSize)
        params.MaxFontSize = SpineMaxFontSize();
    params.Text = label->Text->GetWideText();
    params.Font = label->Font.get();
    params.Alignment = label->Alignment;
    params.Fonts = Fonts;
    params.DefaultFontSlot = partialDefinition ? 1 : 0;
    params.ReadingOrder = label->BiDiMode;
    const TTextEditMapping mapping = TextElementMapping(label->AutoText != 0, label->FixedFont);
    params.Mode = mapping.Mode;
    params.OptionSet = mapping.OptionSet;
    params.MultiLine = label->MultiLine;
    params.MaxLength = int(label->MaxLength);
    TEditTextDialog dialog(this, params);
    if (!RunTextDialog || RunTextDialog(dialog) != 1)
        return false;
    if (ApplyText)
        ApplyText(element, dialog);
    // A spine label of a book with a spine takes the height of its new font.
    if (spine && m_editor != nullptr)
        if (const TPhotoBookDef* book = m_editor->GetPhotoBookDef(); book && book->SpineWidth > 0)
            label->FitHeightToFont();
    return true;
}

QString TFramePhotoBook::SubstituteFont(const std::vector<const TLabelDef*>& elements, const QString& missingFont)
{
    static const TFontAttrList noFonts;
    TSubstituteFontDialog dialog(this, elements, missingFont, Fonts ? *Fonts : noFonts);
    // An empty text tells the caller that no replacement was chosen.
    if (!RunFontDialog || RunFontDialog(dialog) != 1)
        return {};
    return Utf8ToWide(dialog.WorkingFont().GetName());
}

QWidget* TFramePhotoBook::MakePageEditorFrame(const QByteArray& className, QWidget* parent)
{
    const auto maker = PageEditorFrames.find(className);
    // An entry with an empty function counts as unknown too, since calling it would throw an error
    // that does not name the class.
    if (maker == PageEditorFrames.end() || !maker->second)
        throw std::runtime_error(UnknownEditorText(className).toStdString());
    return maker->second(parent);
}

// ---- Preview ----

void TFramePhotoBook::ShowPreview()
{
    // A DVD show has its own preview and returns here, so the restoring below covers page previews
    // only.
    if (IsDVDShow && IsDVDShow()) {
        if (ShowDVDPreview)
            ShowDVDPreview();
        return;
    }
    try {
        if (ShowPagePreview)
            ShowPagePreview();
    } catch (...) {
        try {
            if (RestoreSavedPhotoBook)
                RestoreSavedPhotoBook();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Restoring the photo book after a failed preview: ") + e.what());
            if (TWOCApp* app = GetWOCApp()) {
                app->ShowMessageDialogW(TranslateText("The photobook is defect and could not be restored properly. The "
                                                      "application will be closed."),
                                        mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
                // The cart's unsaved changes are offered for saving before the program ends.
                app->QuerySaveOnExit();
            }
            if (ExitApplication)
                ExitApplication();
        }
        // Passes on the preview's own exception, not the one from the restore, whose handler has
        // ended. It is also reached after the default ExitApplication, because
        // QCoreApplication::exit only asks the event loop to end and returns.
        throw;
    }
}

// ---- Picture clipboard ----

void TFramePhotoBook::DropOnClipboard(const QStringList& files)
{
    m_clipboard = AddToPictureClipboard(m_clipboard, files);
}

// The class name is the same one the constructor marks each page with; the page belongs to the
// given parent.
void InstallPhotoBookPage()
{
    ShellPageClasses().Set(kFramePhotoBookClassName, [](QWidget* parent) -> QWidget* { return new TFramePhotoBook(parent); });
}

} // namespace woc
