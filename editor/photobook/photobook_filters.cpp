// The filter menus of the photo book page's background and decoration views: the menus are the
// controller's, the views are filled through the page's hooks.
#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/stock_background.h"
#include "app/core/language_texts.h"
#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_menus.h"
#include "foundation/log/log.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/unicode_menus.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QActionGroup>
#include <QMenu>

namespace woc {

namespace {

// Fills the filter menus for layouts, decorations and backgrounds and turns a picked entry into
// the content of the template view. The Build methods create their menu on the first call, refill
// it on later ones and hide button and label when there is nothing to choose. The click handlers
// mark the entry, put its text on the button, collect the matching items and hand them to
// m_templateViews. The layouts and decoration previews go to the view as plain pointers, so the
// members that own them must stay unchanged until the view gets its next list.
const QString kBackgroundRoot = QStringLiteral("{Data}\\Images\\Backgrounds");
const QString kEmptyDecoPhoto = QStringLiteral("{Data}\\Images\\PhotoBook\\EmptyDeco.jpg");

// A mask is offered for a product when it names no products or one of them occurs in its id.
bool MaskAppliesTo(const TPictureMask& mask, const QByteArray& productId)
{
    if (mask.ExclusiveProductIds.isEmpty())
        return true;
    const QString id = QString::fromUtf8(productId);
    // Empty entries are skipped because every string contains the empty one, so a single empty
    // entry would match all products. A list with nothing but empty entries therefore matches no
    // product. Case is ignored: the entry "20X30" matches an id containing "20x30".
    for (const QString& entry : mask.ExclusiveProductIds)
        if (!entry.isEmpty() && id.contains(entry, Qt::CaseInsensitive))
            return true;
    return false;
}

// The id comes from the product item when there is one, and from the separately kept ProductId
// otherwise, so callers need no null check.
QByteArray ActiveProductId()
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product ? product->GetFullId() : ActiveProductInfo().ProductId;
}

// The button opens the menu on a press.
void AttachMenu(TECButton* button, QMenu* menu)
{
    if (button != nullptr)
        button->SetPopupMenu(menu);
}

// Needs a non-null item, while the button may be missing. Checking an action in code does not emit
// triggered, so the click handlers can call this without being called again.
void ShowChoice(TECButton* button, QAction* item)
{
    item->setChecked(true);
    if (button != nullptr)
        button->SetCaption(WideToUtf8(item->text()));
}

} // namespace

// ---- Layouts ----

void TPhotoBookBase::BuildLayoutFilterMenu()
{
    // Without the button no menu is created here, and the other layout filter methods return early
    // as long as there is none.
    if (m_controls.LayoutFilterDropDownButton == nullptr)
        return;
    // One picture count per layout, in the order of FLayouts. Layouts with equal counts each add
    // their own number.
    std::vector<int> counts;
    counts.reserve(FLayouts.size());
    for (const std::unique_ptr<TPrintDef>& layout : FLayouts)
        counts.push_back(layout->PictureDefs.Count());
    if (!FLayoutFilterMenu) {
        FLayoutFilterMenu = std::make_unique<TLayoutFilterMenu>();
        // Only the index is used. The range passed along is ignored because the click handler
        // looks it up again from the entry's data.
        FLayoutFilterMenu->OnFilter = [this](int index, TLayoutFilterRange) { LayoutFilterMenuItemClick(index); };
    }
    AttachMenu(m_controls.LayoutFilterDropDownButton, FLayoutFilterMenu->Menu());
    TLayoutFilterTexts texts;
    texts.All = LanguageTextOrKey("All ");
    texts.Picture = LanguageTextOrKey("Picture");
    texts.Pictures = LanguageTextOrKey("Pictures");
    texts.AndMore = LanguageTextOrKey("and more pictures");
    texts.AutoLayout = LanguageTextOrKey("Quillmar (%d Pictures)");
    // The answer of Build decides the visibility of the button and its label together, so a label
    // never stands beside a hidden button.
    const bool shown = FLayoutFilterMenu->Build(counts, FLayoutFilterMax, texts);
    m_controls.LayoutFilterDropDownButton->setVisible(shown);
    if (m_controls.LayoutFilterLabel != nullptr)
        m_controls.LayoutFilterLabel->setVisible(shown);
}

// Goes from the index to the menu entry, from the entry's data to its range, and from the range to
// the filtered list that the view then shows.
void TPhotoBookBase::LayoutFilterMenuItemClick(int index)
{
    if (!FLayoutFilterMenu || FLayoutFilterMenu->Count() == 0)
        return;
    // A negative index selects the first entry.
    if (index < 0)
        index = 0;
    TECMenuItem* item = FLayoutFilterMenu->Item(index);
    if (item == nullptr)
        return;
    ShowChoice(m_controls.LayoutFilterDropDownButton, item);
    const std::vector<TLayoutFilterRange>& ranges = FLayoutFilterMenu->Ranges();
    // The entry's data, not its position in the menu, is the index into the ranges. With three
    // ranges the tags 0 to 2 are valid, and a tag of 3 gives the range -1 to -1.
    const int tag = item->data().toInt();
    const TLayoutFilterRange range = tag >= 0 && tag < int(ranges.size()) ? ranges[size_t(tag)]
                                                                           : TLayoutFilterRange{-1, -1};
    FilterLayouts(range.Minimum, range.Maximum);
    if (m_templateViews != nullptr)
        m_templateViews->ShowLayouts(m_filteredLayouts);
}

// Leaves its result in m_filteredLayouts as plain pointers. They point either into FLayouts or to
// the copies owned by m_ownedFilteredLayouts, so they hold only until the next filtering or until
// FLayouts changes.
void TPhotoBookBase::FilterLayouts(int minimum, int maximum)
{
    // This return comes before the lists are cleared, so with static layouts disabled the previous
    // result stays in place.
    const IEditorApplication* app = Application();
    if (app != nullptr && app->PatentRestrictions() != nullptr && app->PatentRestrictions()->DisableStaticLayouts)
        return;
    // The pointers are dropped before the copies they may point to, so the list never holds a
    // pointer to a deleted layout.
    m_filteredLayouts.clear();
    m_ownedFilteredLayouts.clear();
    // For this special minimum the maximum is not looked at, and the layouts come from the
    // designer instead of FLayouts.
    if (minimum == kAutoLayoutFilterValue) {
        TPrintArea* area = m_controls.ProductDesigner != nullptr ? m_controls.ProductDesigner->GetCurrentPrintArea() : nullptr;
        TPrintDef* print = area != nullptr ? area->GetPrintDef() : nullptr;
        // Returning here leaves the filtered list empty. Getting past it also proves that the
        // designer exists, since the print definition was reached through it, and the lines below
        // rely on that.
        if (print == nullptr || print->PictureDefs.Count() == 0 || !IsQuillmarSupported())
            return;
        // The list is built only when it is empty. As it is cleared after the copying, the next
        // automatic filtering builds it again for the print area current by then, unless something
        // else has filled it meanwhile.
        if (m_controls.ProductDesigner->QuillmarLayouts.Count() == 0) {
            LogMessage("Filling QuillmarLayoutList");
            BuildQuillmarLayouts(*print, nullptr, nullptr);
        }
        for (int i = 0; i < m_controls.ProductDesigner->QuillmarLayouts.Count(); ++i) {
            // Copies are needed because the designer's list is emptied below. The plain pointer is
            // taken before the move, as the local pointer is null afterwards.
            auto copy = std::make_unique<TPrintDef>(print->GetPageDef());
            copy->Assign(m_controls.ProductDesigner->QuillmarLayouts.GetItem(i), 0);
            m_filteredLayouts.push_back(copy.get());
            m_ownedFilteredLayouts.push_back(std::move(copy));
        }
        m_controls.ProductDesigner->QuillmarLayouts.Clear();
        return;
    }
    // The facts keep the order of FLayouts, so the indexes that come back can be used on FLayouts
    // directly.
    std::vector<TFilterLayoutFacts> facts;
    facts.reserve(FLayouts.size());
    for (const std::unique_ptr<TPrintDef>& layout : FLayouts)
        facts.push_back({layout->PictureDefs.Count(), layout->WizardExclusive});
    // The bounds are narrowed to 16 bits, so callers must pass values between -32768 and 32767.
    // The pointers stored here are borrowed from FLayouts and need no owned copy.
    for (const int index : FilterLayoutIndexes(facts, TLayoutFilterRange{int16_t(minimum), int16_t(maximum)}))
        m_filteredLayouts.push_back(FLayouts[size_t(index)].get());
}

void TPhotoBookBase::SyncLayoutFilter()
{
    TPrintArea* area = m_controls.ProductDesigner != nullptr ? m_controls.ProductDesigner->GetCurrentPrintArea() : nullptr;
    const TPrintDef* print = area != nullptr ? area->GetPrintDef() : nullptr;
    if (print == nullptr || !FLayoutFilterMenu || FLayoutFilterMenu->Count() == 0)
        return;
    // Passes on the current page, the area and its picture count. This method filters nothing
    // itself and does nothing while no print area is current or the menu has no entries.
    FLayoutFilterMenu->Sync(FCurrentPageIndex, area->GetIndex(), print->PictureDefs.Count(), IsQuillmarSupported(),
                            print->IsOstrevoEnabled());
}

void TPhotoBookBase::ReapplyLayoutFilter()
{
    if (FLayoutFilterMenu && FLayoutFilterMenu->Count() > 0)
        FLayoutFilterMenu->Reapply();
}

// ---- Decorations ----

void TPhotoBookBase::BuildDecoFilterMenu()
{
    // Without a mask list an existing menu and its view stay as they are.
    if (!FMasks)
        return;
    const QByteArray productId = ActiveProductId();
    // Collects one keyword list for each mask that fits the product, so a group that exists only
    // in masks for other products does not get into the menu.
    QList<QStringList> groups;
    for (int i = 0; i < FMasks->Count(); ++i) {
        const std::shared_ptr<TPictureMask> mask = FMasks->GetItem(i);
        if (mask && MaskAppliesTo(*mask, productId))
            groups << mask->Keywords;
    }
    if (!FDecoFilterMenu) {
        FDecoFilterMenu = std::make_unique<QMenu>();
        FDecoFilterMenu->setObjectName(QStringLiteral("DecoFilterMenu"));
        AttachMenu(m_controls.DecoDropDownButton, FDecoFilterMenu.get());
    }
    // A rebuild makes a new exclusive group: the old one goes with its items.
    qDeleteAll(FDecoFilterMenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    const QStringList names = DecoFilterNames(LanguageTextOrKey("All effects"), groups);
    // The namespace must be written out, because inside the class the plain name finds this method
    // and hides the free function.
    woc::BuildDecoFilterMenu(*FDecoFilterMenu, names, FDecoFilter);
    // Captions show the names with their display tags; the filter compares the plain names.
    for (QAction* item : FDecoFilterMenu->actions())
        item->setText(ExpandTextTags(item->text(), 0));
    // The captured item is the sender itself, so it exists whenever the handler starts. The page
    // object as context ends the connection when the page is destroyed.
    for (QAction* item : FDecoFilterMenu->actions())
        QObject::connect(item, &QAction::triggered, this, [this, item] { DecoFilterMenuItemClick(item); });
    // A single group needs no choice; the label goes with its button.
    const bool choice = FDecoFilterMenu->actions().size() > 1;
    if (m_controls.DecoDropDownButton != nullptr)
        m_controls.DecoDropDownButton->setVisible(choice);
    if (m_controls.DecoFilterLabel != nullptr)
        m_controls.DecoFilterLabel->setVisible(choice);
    // Selects the remembered entry again and fills the view, even when the button has just been
    // hidden.
    DecoFilterMenuItemClick(nullptr);
}

// A null item asks for the remembered choice, or for the first entry when the remembered one no
// longer exists.
void TPhotoBookBase::DecoFilterMenuItemClick(QAction* item)
{
    if (item == nullptr) {
        if (!FDecoFilterMenu || FDecoFilterMenu->actions().isEmpty())
            return;
        const QList<QAction*> items = FDecoFilterMenu->actions();
        // Chosen is used as a position here but is stored from the entry's data below, so the data
        // of an entry has to equal its position. If 5 is remembered and the new menu has three
        // entries, the first one is taken.
        item = FDecoFilter.Chosen >= 0 && FDecoFilter.Chosen < items.size() ? items.at(FDecoFilter.Chosen) : items.first();
    }
    ShowChoice(m_controls.DecoDropDownButton, item);
    FDecoFilter.Chosen = item->data().toInt();
    // The group is not read from the entry's text, since that has its display tags expanded. An
    // empty group means all groups.
    const QString group = GetDecoFilterText();
    FillDecoView(group, group.isEmpty());
}

// Fills the view from a position and a plain group name. Position 0 means all groups and a
// negative one means no selection. The menu and the remembered choice are not touched.
void TPhotoBookBase::DecoGroupChanged(int index, const QString& text)
{
    if (index < 0)
        return;
    if (index == 0)
        FillDecoView(QString(), true);
    else
        FillDecoView(text, false);
}

// Builds a small page for each matching mask, with one print area and one framed picture wearing
// the mask. FDecoPages owns the pages and the view gets plain pointers.
void TPhotoBookBase::FillDecoView(const QString& groupName, bool allGroups)
{
    // The previews shown before stay when there is no valid current page.
    if (!FMasks || !FDocument || !FDocument->IsValidPageIndex(FCurrentPageIndex))
        return;
    const IEditorApplication* app = Application();
    // Without an application the same defaults apply as for settings that are not set.
    const TDecoPreviewGeometry g =
        DecoPreviewGeometry(app ? app->GetSettingDef("deco_view_pic_width_mm", "80") : QByteArray("80"),
                            app ? app->GetSettingDef("deco_view_page_size_factor", "1.3") : QByteArray("1.3"));
    // Ids are collected once each, so two masks sharing an id give a single preview.
    QStringList names;
    for (int i = 0; i < FMasks->Count(); ++i) {
        const std::shared_ptr<TPictureMask> mask = FMasks->GetItem(i);
        if (mask && (allGroups || mask->Keywords.contains(groupName)) && !names.contains(mask->Id))
            names << mask->Id;
    }
    // This deletes the pages the view was given last time. Do not add a return between here and
    // the call that shows the new ones, or the view is left with pointers to deleted pages.
    FDecoPages.clear();
    const QByteArray productId = ActiveProductId();
    const QString photo = ExpandPathMacros(kEmptyDecoPhoto);
    for (const QString& name : names) {
        const std::shared_ptr<TPictureMask> mask = FMasks->FindByName(name);
        if (!mask)
            continue;
        mask->SetOwnerList(FMasks.get());
        // The group alone does not settle this, as masks for different products can share a
        // keyword.
        if (!MaskAppliesTo(*mask, productId))
            continue;
        auto page = std::make_unique<TPageDef>(nullptr);
        page->HSize = g.PageWidth;
        page->VSize = g.PageHeight;
        // The centre is half the size, so the area and the frame below lie in the middle of the
        // page: a width of 100 gives 50.
        page->HCenter = g.PageWidth / 2;
        page->VCenter = g.PageHeight / 2;
        auto area = std::make_unique<TPrintDef>(page.get());
        area->HSize = g.PageWidth;
        area->VSize = g.PageHeight;
        area->HCenter = g.PageWidth / 2;
        area->VCenter = g.PageHeight / 2;
        // The move leaves the local pointer null, so the area is fetched back from the page by the
        // index the insertion returns.
        TPrintDef* print = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        frame->HSize = g.FrameWidth;
        frame->VSize = g.FrameHeight;
        frame->HCenter = g.PageWidth / 2;
        frame->VCenter = g.PageHeight / 2;
        frame->Photo->File = photo;
        frame->Photo->OriginalFileName = photo;
        // The preview shows the mask whether or not the empty photo could be read.
        frame->AllowMaskOnEmptyPhoto = true;
        frame->SetPictureMask(mask.get());
        FDecoPages.push_back(std::move(page));
    }
    if (m_templateViews != nullptr) {
        std::vector<TPageDef*> pages;
        for (const auto& page : FDecoPages)
            pages.push_back(page.get());
        m_templateViews->ShowDecoPreviews(pages);
    }
}

// ---- Backgrounds ----

void TPhotoBookBase::BuildBackgroundFilterMenu()
{
    // A stock list, when the application has one, replaces the folders on disk as the source.
    // Unlike the decoration menu, this method selects nothing at its end; a click with a null item
    // does that.
    const IEditorApplication* app = Application();
    TBackgroundList* stock = app ? app->Backgrounds() : nullptr;
    if (!FBkGndFilterMenu) {
        FBkGndFilterMenu = std::make_unique<QMenu>();
        FBkGndFilterMenu->setObjectName(QStringLiteral("BackgroundFilterMenu"));
        AttachMenu(m_controls.BackGndDropDownButton, FBkGndFilterMenu.get());
    }
    FBkGndFilterMenu->clear();
    // Clearing the menu removes its actions but not the action groups, which are its children too.
    // Without this line each rebuild would leave one more behind.
    qDeleteAll(FBkGndFilterMenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* group = new QActionGroup(FBkGndFilterMenu.get());
    group->setExclusive(true);
    const auto addItem = [&](const QString& caption, int tag) {
        QAction* item = FBkGndFilterMenu->addAction(caption);
        item->setCheckable(true);
        item->setData(tag);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, this, [this, item] { BkGndFilterMenuItemClick(item); });
    };
    TBackgroundFilterSource source;
    source.AllText = LanguageTextOrKey("All ");
    source.ProductId = ActiveProductId();
    if (const TProductItem* product = ActiveProductInfo().Product)
        source.ProductGroups = product->Keywords;
    source.HasStockList = stock != nullptr;
    if (stock != nullptr) {
        source.StockGroups = stock->GetFilterValues(bftKeywords);
    } else {
        // Position 0 stands for the whole folder, so the folder names follow it.
        FBackgroundFolders = QStringList{QString()} + ListBackgroundFolders(ExpandPathMacros(kBackgroundRoot));
        // With the folders A and B the member holds an empty name, A and B, while the menu source
        // gets only A and B.
        source.LocalGroups = FBackgroundFolders.mid(1);
    }
    source.DisplayName = [](const QString& group) { return ExpandTextTags(group, 0); };
    // The data is the position in FBackgroundFolders, where the empty name shifts all folders by
    // one: an entry with Tag 1 stores 2. Stock entries are looked up by their text, so they store
    // 0.
    for (const TBackgroundFilterEntry& entry : BuildBackgroundFilterEntries(source))
        addItem(entry.Caption, stock != nullptr || entry.Group.isEmpty() ? 0 : entry.Tag + 1);
    // A single category needs no choice; the label goes with its button.
    const bool choice = FBkGndFilterMenu->actions().size() > 1;
    if (m_controls.BackGndDropDownButton != nullptr)
        m_controls.BackGndDropDownButton->setVisible(choice);
    if (m_controls.BackGndFilterLabel != nullptr)
        m_controls.BackGndFilterLabel->setVisible(choice);
}

// A null item means the first entry, as no earlier choice is remembered here. The menu and the
// button are updated even when there is no image view to fill.
void TPhotoBookBase::BkGndFilterMenuItemClick(QAction* item)
{
    if (item == nullptr) {
        if (!FBkGndFilterMenu || FBkGndFilterMenu->actions().isEmpty())
            return;
        item = FBkGndFilterMenu->actions().first();
    }
    ShowChoice(m_controls.BackGndDropDownButton, item);
    if (m_controls.BKImageView == nullptr)
        return;
    // Cells take the page's proportions.
    int32_t width = FBackgroundCellWidth;
    const int32_t thumbWidth = CalcThumbWidth();
    // Multiplying before dividing keeps the proportion in whole numbers: a cell width of 120 with
    // a 60 by 80 thumbnail gives 160, whereas dividing first would give 120. A thumbnail width of
    // zero falls back to a square cell.
    int32_t height = thumbWidth > 0 ? width * FThumbHeight / thumbWidth : width;
    const IEditorApplication* app = Application();
    TBackgroundList* stock = app ? app->Backgrounds() : nullptr;
    QStringList files;
    if (stock != nullptr) {
        stock->ClampToBackgroundMaxSize(width, height);
        // Stock backgrounds are found by the entry's text and the product, while the folder branch
        // uses the position kept in the entry's data.
        files = stock->GetFilteredBackgrounds(bftKeywords, item->text(), ActiveProductId());
    } else {
        files = BackgroundFilesForItem(ExpandPathMacros(kBackgroundRoot), FBackgroundFolders, item->data().toInt());
    }
    if (m_templateViews != nullptr)
        m_templateViews->ShowBackgrounds(files, width, height);
}

} // namespace woc
