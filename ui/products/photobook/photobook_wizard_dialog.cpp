/*
 * Runs the photo book wizard: it builds the pages, collects photos, layout, photo size, background
 * and title, and hands them to the host that makes the book. TWizardBase steps through the pages
 * and calls back into the window as its host; the window answers from its controls and passes on
 * to m_host what it cannot answer. The chosen photos live in m_wizard->Selection, with m_chunks
 * beside it; adding, removing or sorting ends in ShowSelection and UpdateFillCount, which refresh
 * views, gauge and preview. A worker counts pages for the automatic layout and has to end before
 * the display it reports to.
 */
#include "ui/products/photobook/photobook_wizard_dialog.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/stock_background.h"
#include "app/catalogue/photobook_generation.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/picture_views.h"
#include "app/core/source_menu.h"
#include "app/core/shell_classes.h"
#include "app/core/action_table.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/main/prj_comps.h"
#include "browser/folders/ec_image_view.h"
#include "browser/folders/folder_tree.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_splitter.h"
#include "controls/base/ec_text_controls.h"
#include "controls/xnf/xnf_viewer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/filter_menus.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/wizard/wizard_pages.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/text/date_format.h"
#include "foundation/files/file_utils.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/drag_object.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/ui/form_utils.h"
#include "imaging/rotation/base_image_transformations.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/option_list_view.h"
#include "imaging/server/photo_file_data.h"
#include "ui/products/photobook/frame_photobook.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <exception>

namespace woc {

namespace {

constexpr int kHeaderHeight = 48;
constexpr int kBottomHeight = 48;
constexpr int kGap = 8;
// The pages get the height that the header and the bottom bar leave, so a change to either bar
// moves and resizes the page stack with it.
constexpr int kContentHeight = TPhotobookWizard3::kClientHeight - kHeaderHeight - kBottomHeight;
constexpr int kTabHeight = 330; // the tab pages; the gauge, pages and price lines below them

// The destructor compares the current usage group with this name to tell whether the wizard's
// group is still the active one, so both places have to use the same constant.
const char kWizardUsageGroup[] = "Photobook Wizard Selection";
const char kDuplicatesQuestionText[] = "Some of the photos you want to add have already been added. Should they be "
                                       "newly added and appear repeated in the photo album?";
const char kBookFullNoAddText[] = "The maximal size of the photo album has been reached. The photos cannot be added.";
const char kChosenCountText[] = "You have chosen %d photo(s) for your Photobook.";
const QString kBackgroundRoot = QStringLiteral("{Data}\\Images\\Backgrounds");
const char kCloseQuestion[] = "If you stop using the Wizard now, all the settings you have made will be lost. Do you "
                              "really want to close the Wizard?";

// The window's texts in the user's language (the English text is the key).
QByteArray Tr(const QByteArray& text)
{
    // An empty text goes back as it is, without a lookup, since it could not serve as a key.
    return text.isEmpty() ? text : WideToUtf8(LanguageTextOrKey(text));
}

// Runs a handler; nothing it throws crosses the event dispatch.
template <typename F>
void Guarded(const char* where, F&& f)
{
    // An exception derived from std::exception ends as a log line that starts with the handler's
    // name. The caller then carries on as if the handler had returned, so the steps after the
    // throw are skipped without a message to the user.
    try {
        f();
    } catch (const std::exception& e) {
        LogMessage(QByteArray(where) + ": " + e.what());
    }
}

TECPanel* MakePanel(QWidget* parent, const char* name, const QByteArray& style = "Standard")
{
    auto* panel = new TECPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->SetStyle(PickStyle("panel", style, "Standard"));
    return panel;
}

TECRadioButton* MakeRadio(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* radio = new TECRadioButton(parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->SetStyle("Standard");
    SetBounds(radio, bounds);
    return radio;
}

TECSlider* MakeSlider(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* slider = new TECSlider(parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setToolTip(QStringLiteral("Move the mouse on the image to zoom in or out."));
    slider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
    slider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
    SetBounds(slider, bounds);
    return slider;
}

TECImageView* MakeView(QWidget* parent, const char* name)
{
    auto* view = new TECImageView(parent);
    view->setObjectName(QString::fromLatin1(name));
    // The skin's picture grid: thumbnails flow into as many columns as the view holds.
    view->SetStyle(PickStyle("imageview", "Standard", {}));
    return view;
}

// A page picture inside its panel: centred, the panel's own face around it.
QLabel* MakePagePicture(TECPanel* panel, const char* name)
{
    auto* picture = new QLabel(panel);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setAlignment(Qt::AlignCenter);
    // The label takes the panel's present size first and is then aligned to the client area, so it
    // has a usable size at once and follows the panel afterwards.
    SetBounds(picture, QRect(QPoint(0, 0), panel->size()));
    SetAlign(picture, alClient);
    return picture;
}

// The room a page picture has in its panel.
QSize PictureRoom(const QWidget* panel)
{
    // Four pixels come off each side: a panel of 232 by 116 leaves 224 by 108. The last call
    // raises a negative result to 0, so a panel narrower than 8 pixels does not ask for a picture
    // of negative size.
    return panel->size().shrunkBy(QMargins(4, 4, 4, 4)).expandedTo(QSize(0, 0));
}

// The button does what the action does, enabled with it; its face keeps its icon.
void BindAction(TECButton* button, QAction* action)
{
    if (!action)
        return;
    // follow runs once for the starting state and again on the action's changed signal. An action
    // without a tool tip leaves the button's own text alone. The button is the connection's
    // context, so the connection ends with whichever of the two goes first.
    const auto follow = [button, action] {
        button->setEnabled(action->isEnabled());
        if (!action->toolTip().isEmpty())
            button->setToolTip(action->toolTip());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    // The click handler keeps a plain pointer to the action, so the action has to live as long as
    // the button can be clicked.
    button->OnClick = [action](QObject*) { action->trigger(); };
}

// A source view of the photos tab: the tab's buttons follow its photos as they come, also while
// a folder is still being read.
class TWizardSourceView : public TECImageView {
public:
    using TECImageView::TECImageView;
    std::function<void()> OnPhotosChanged;

    void SetImages(TAbstractImageList& images, bool ownsImages) override
    {
        // The base class changes its list first and Changed comes second, so the callback counts
        // the new contents. The other overrides below keep the same order.
        TECImageView::SetImages(images, ownsImages);
        Changed();
    }
    void AddImages(const TAbstractImageList& images) override
    {
        TECImageView::AddImages(images);
        Changed();
    }
    void RemoveImages(const TAbstractImageList& images) override
    {
        TECImageView::RemoveImages(images);
        Changed();
    }
    void SourceCleared(TImageSource* source) override
    {
        TECImageView::SourceCleared(source);
        Changed();
    }

private:
    void Changed()
    {
        // The callback is empty until BuildPhotosTab sets it, and the window's destructor empties
        // it again, because views can still change their lists while the window's children are
        // being destroyed.
        if (OnPhotosChanged)
            Guarded("TPhotobookWizard3.SourcePhotosChanged", OnPhotosChanged);
    }
};

// The clipboard view: it takes the picture list other programs handed over.
class TWizardImportView : public TWizardSourceView, public IExternalPictureView {
public:
    using TWizardSourceView::TWizardSourceView;
    QStringList SelectedPictureFiles() const override
    {
        // GetFileNames is not a const method, while the interface asks for one; the cast bridges
        // the two. The argument false asks for the selected files instead of the whole list.
        return const_cast<TWizardImportView*>(this)->GetFileNames(false);
    }
    void SetPictureFiles(const QStringList& files) override { AddImageFiles(files, false, false); }
    void Regroup() override
    {
        // Without a grouping engine there is nothing to regroup. Otherwise the mark comes before
        // the call, so that the engine takes the regrouping as due.
        if (IGroupImagesEngine* engine = GroupingEngine()) {
            engine->MarkForRegroup();
            engine->Regroup();
        }
    }
};

// The composition: photos dragged in from the photos tab's views are added.
class TWizardCompositionView : public TECImageView, public IDragTarget {
public:
    using TECImageView::TECImageView;
    std::function<void()> OnPhotosDropped;

    void DragOver(TDragObject* source, const QPoint& /*pos*/, TDragState state, bool& accept) override
    {
        // A leaving drag is refused whatever it carries; in the other states the answer depends on
        // the drag's contents.
        accept = state != TDragState::Leave && IsPhotoDragFromElsewhere(source);
    }
    void DragDrop(TDragObject* source, const QPoint& /*pos*/) override
    {
        // The drop is tested again, independently of what DragOver answered. The dragged names are
        // not passed on: the handler set in BuildCompositionTab adds the photos selected in the
        // source view.
        if (IsPhotoDragFromElsewhere(source) && OnPhotosDropped)
            Guarded("TPhotobookWizard3.PicturesDragDrop", OnPhotosDropped);
    }

private:
    bool IsPhotoDragFromElsewhere(TDragObject* source) const
    {
        // Refused are drags of another kind, folders, empty file lists and drags that began in
        // this view. The last test keeps a photo moved within the composition from being added to
        // it a second time.
        const auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
        return photos && photos->Data && !photos->Data->IsFolder && !photos->Data->FileNames.isEmpty()
               && photos->GetControl() != this;
    }
};

// The tabs' bar: a photo dragged over a tab opens it, so the photos reach the composition.
class TWizardTabBar : public QTabBar, public IDragTarget {
public:
    using QTabBar::QTabBar;
    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override
    {
        // The bar refuses the drop in every case. Hovering merely switches the tab, and the drop
        // itself has to land on the view behind it.
        accept = false;
        if (state == TDragState::Leave || !dynamic_cast<TPhotoFileDragObject*>(source))
            return;
        // tabAt gives -1 beside the tabs. The comparison with the current tab avoids a needless
        // switch while the mouse keeps moving over the same one.
        const int tab = tabAt(pos);
        if (tab >= 0 && tab != currentIndex())
            setCurrentIndex(tab);
    }
    void DragDrop(TDragObject* /*source*/, const QPoint& /*pos*/) override {}
};

class TWizardTabs : public QTabWidget {
public:
    explicit TWizardTabs(QWidget* parent) : QTabWidget(parent)
    {
        // Qt wants a replacement tab bar in place before the first tab is added, which is why this
        // happens in the constructor.
        auto* bar = new TWizardTabBar(this);
        bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar")); // the name Qt gives its own bar
        setTabBar(bar);
    }
};

} // namespace

// ---- TAnchorRecall ----

TAnchorRecall::TAnchorRecall(QWidget* panel, std::initializer_list<const char*> classNames)
{
    if (!panel)
        return;
    // Direct children are looked at and nested controls are left alone. Child windows are skipped,
    // because their place does not depend on the panel.
    for (QObject* child : panel->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        // The break stops at the first matching class, so a widget that inherits two of the names
        // is stored once and not restored twice.
        for (const char* name : classNames)
            if (widget->inherits(name)) {
                m_saved.emplace_back(widget, GetAnchors(widget));
                break;
            }
    }
}

TAnchorRecall::~TAnchorRecall()
{
    // Restoring in the destructor ties the old anchors to a scope: leaving the block gives them
    // back, also when an exception ends it. Entries whose widget pointer is null are passed over.
    for (const auto& [widget, anchors] : m_saved)
        if (widget)
            SetAnchors(widget, anchors);
}

void TAnchorRecall::PinLeftTop()
{
    // The saved anchors stay in m_saved, so pinning loses nothing and the destructor can still put
    // the former values back.
    for (const auto& saved : m_saved)
        if (saved.first)
            SetAnchors(saved.first, akLeft | akTop);
}

// ---- The window ----

TPhotobookWizard3::TPhotobookWizard3(TPageServices services, QWidget* parent, IWizardHost* host, bool force)
    : TUnicodeForm(parent, QStringLiteral("TPhotobookWizard3")), m_services(services), m_host(host), m_force(force)
{
    setObjectName(QStringLiteral("PhotobookWizard3"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetCaption(Tr("Photobook-Wizard"));
    // The window starts one pixel short of its designed height. FormCreate later resizes it to the
    // full height under a TAnchorRecall, which keeps the bottom buttons where they were built
    // instead of letting them move by that pixel.
    resize(kClientWidth, kClientHeight - 1);
    {
        // The guard's block ends before the stored layout is applied, so the layout works on
        // controls that are completely built.
        TFormBuildGuard building(this);
        BackgroundPanel = MakeBackgroundPanel(this);
        HeaderButton = MakeHeaderButton(BackgroundPanel, QByteArray(), Tr("Photobook-Wizard"));
        BuildPages();
        BuildBottom();
    }
    // The lab's stored layout (a button it hides, a control it moves) before the wizard logic
    // takes the controls; the window keeps its designed size.
    ApplyFormLayout(this, 0);
    ActionSelectAll = new QAction(QStringLiteral("Select All"), this);
    ActionSelectAll->setObjectName(QStringLiteral("ActionSelectAll"));
    ActionSelectAll->setShortcut(QKeySequence::SelectAll);
    ActionSelectAll->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionSelectAll);
    connect(ActionSelectAll, &QAction::triggered, this,
            [this] { Guarded("TPhotobookWizard3.ActionSelectAllExecute", [this] { ActionSelectAllExecute(); }); });
    // When the whole application loses the focus, now is null and the last control stays
    // remembered. The window itself is not remembered either, so the WindowActivate case in
    // event() can return to a real control inside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now))
            m_lastFocus = now;
    });
    // This leads to FormCreate, which hands the controls to the wizard logic. The pages, the
    // bottom bar and the stored layout therefore have to be finished before this line.
    EnsureCreated();
    RefreshButtonLooks(this);
}

TPhotobookWizard3::~TPhotobookWizard3()
{
    // A drawing scheduled for later must not run on the half-destroyed window: the thumbnail
    // views serve queued calls while their workers end, after this body.
    m_innerPreviewDue = false;
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The picture views clear their selection as they go, after this body.
    CoverPicImageView->OnSelectionChanged = nullptr;
    // The handlers capture the window, and a view that reports during its own destruction would
    // call into members that are already gone. OnScanFinished is cleared with them because a
    // folder scan can end late.
    for (TECImageView* view : {PictureSelectImageView, ImportImageView, PicturesImageView}) {
        view->OnSelectionChanged = nullptr;
        view->OnScanFinished = nullptr;
    }
    for (TECImageView* view : {PictureSelectImageView, ImportImageView})
        static_cast<TWizardSourceView*>(view)->OnPhotosChanged = nullptr;
    PicturesImageView->OnAfterDelete = nullptr;
    if (TWOCApp* app = App();
        app && PictureSelectImageView && app->ActiveImageView == static_cast<IImageViewEx*>(PictureSelectImageView))
        app->SetActiveImageView(nullptr);
    // The page below serves the folder tree again, on the folder chosen here: the tree the
    // photos page took over, else the photo book page's, which has not served it yet when the
    // wizard came first (the book is shown there next). Without either the tree going now is
    // let go.
    if (TWOCApp* app = App(); app && app->IsRegisteredTreeView(TreeView)) {
        // The tree remembered by SetUpPhotosPage has priority. The editor's page is asked when
        // there is none, or when that tree has been destroyed in the meantime and the stored
        // pointer reads null.
        QWidget* next = m_formerTree.data();
        if (next == nullptr)
            if (TPhotoBookBase* editor = CurrentPhotoBookBase())
                if (auto* page = dynamic_cast<TFramePhotoBook*>(editor->Page()))
                    next = page->MyPicTreeView;
        app->RegisterTreeView(next, true);
    }
    // The layouts' thumbnails belong to the editor's book: the view lets go of them first.
    LayoutImageView->Detach();
    // The worker ends before the display it reports to.
    m_fillInput.reset();
    // The wizard logic goes after the fill count worker, since the worker's callbacks lead back to
    // handlers that use m_wizard.
    m_wizard.reset();
    TFileUsageDB* usage = GetFileUsageDB();
    usage->SetWizard(nullptr);
    // The former group comes back just when the wizard's own group is still the current one; if
    // other code has set a different group since, that choice is left in place.
    if (usage->CurrentGroup() == kWizardUsageGroup) {
        if (m_formerUsageGroup.isEmpty())
            usage->ClearCurrentGroup();
        else
            usage->SetCurrentGroup(m_formerUsageGroup);
    }
    // The wizard is no longer registered at this point, so the rebuilt usage index does not count
    // its selection.
    usage->InvalidateUsage();
}

void TPhotobookWizard3::BuildPages()
{
    ContentPanel = new QStackedWidget(BackgroundPanel);
    ContentPanel->setObjectName(QStringLiteral("ContentPanel"));
    ContentPanel->setGeometry(0, kHeaderHeight, kClientWidth, kContentHeight);
    const QRect pageRect(0, 0, kClientWidth, kContentHeight);
    // A page is a panel added to the stack under its object name. The code of this window tells
    // pages apart by widget pointer and not by stack index.
    const auto page = [this](const char* name) {
        QWidget* p = MakePanel(ContentPanel, name, "PopupFrame");
        ContentPanel->addWidget(p);
        return p;
    };

    IntroPage = page("IntroPage");
    IntroXNFViewer = new TXNFViewer(IntroPage);
    IntroXNFViewer->setObjectName(QStringLiteral("IntroXNFViewer"));
    SetBounds(IntroXNFViewer, pageRect.adjusted(kGap, kGap, -kGap, -kGap));

    FormatSelectPage = page("FormatSelectPage");
    FormatSelector = new TOptionListView(FormatSelectPage);
    FormatSelector->setObjectName(QStringLiteral("FormatSelector"));
    FormatSelector->SetArrangement(TOptionArrangement::oaTopRow);
    FormatSelector->Centered = true;
    FormatSelector->ThumbHSpacing = 72; // the formats' names are wider than their icons
    SetBounds(FormatSelector, QRect(kGap, kGap, kClientWidth - 2 * kGap, 200));
    FormatDescriptionHTMLViewer = new TECHtmlViewer(FormatSelectPage);
    FormatDescriptionHTMLViewer->setObjectName(QStringLiteral("FormatDescriptionHTMLViewer"));
    SetBounds(FormatDescriptionHTMLViewer, QRect(kGap, 216, kClientWidth - 2 * kGap, kContentHeight - 216 - kGap));
    connect(FormatSelector, &QListWidget::currentRowChanged, this, [this](int row) {
        // html stays empty for row -1, so clearing the format list also clears the description.
        // The size check covers a row that is reported before FillFormatList has stored its info
        // file.
        QString html;
        if (row >= 0 && size_t(row) < m_formatInfoFiles.size()) {
            QFile file(m_formatInfoFiles[size_t(row)]);
            // The description speaks the program's language; a missing one is named.
            if (file.open(QIODevice::ReadOnly))
                html = ExpandTextTags(QString::fromUtf8(file.readAll()), 0);
            else
                html = LanguageTextOrKey("Info-file not found for %s.")
                           .replace(QLatin1String("%s"), m_formatNames[size_t(row)].toHtmlEscaped());
        }
        FormatDescriptionHTMLViewer->setHtml(html);
    });

    CoverPage = page("CoverPage");
    CoverInfoLabel = MakeLabel(CoverPage, "CoverInfoLabel", "BG01_Text_Bold",
                               Tr("Choose a cover photo and enter a title for your Photobook."),
                               QRect(kGap, kGap, kClientWidth - 2 * kGap, 20));
    CoverGroupingButton = MakeButton(CoverPage, "CoverGroupingButton", "Bottom_Blank", Tr("None"),
                                     QRect(kGap, 34, 140, 26), "Grey");
    CoverPicImageView = MakeView(CoverPage, "CoverPicImageView");
    // The book has one cover photo, and the preview and StoreInput both take the first selected
    // file, so a second selected photo would have no effect.
    CoverPicImageView->SetMultiSelect(false);
    SetBounds(CoverPicImageView, QRect(kGap, 66, 400, kContentHeight - 66 - 40));
    CoverSlider = MakeSlider(CoverPage, "CoverSlider", QRect(kGap, kContentHeight - 34, 200, 26));
    CoverPreviewImage = MakePanel(CoverPage, "CoverPreviewImage", "MediaInfo");
    SetBounds(CoverPreviewImage, QRect(420, 66, kClientWidth - 420 - kGap, 260));
    CoverPreviewPicture = MakePagePicture(CoverPreviewImage, "CoverPreviewPicture");
    CoverTextLabel = MakeLabel(CoverPage, "CoverTextLabel", "Standard", Tr("Photobook title:"),
                               QRect(420, 336, 200, 20));
    CoverTextEdit = new TECEdit(CoverPage);
    CoverTextEdit->setObjectName(QStringLiteral("CoverTextEdit"));
    CoverTextEdit->setMaxLength(40);
    SetBounds(CoverTextEdit, QRect(420, 358, kClientWidth - 420 - kGap, 26));

    InsidePage = page("InsidePage");
    InsideTabs = new TWizardTabs(InsidePage);
    InsideTabs->setObjectName(QStringLiteral("InsideTabs"));
    InsideTabs->setGeometry(kGap, 4, kClientWidth - 2 * kGap, kTabHeight);
    // The order of these four calls is the order of the tabs. The composition tab also creates
    // RemovePicSelectionCountLabel, whose presence tells UpdatePhotoButtons that the controls it
    // touches exist.
    BuildPhotosTab();
    BuildCompositionTab();
    BuildLayoutTab();
    BuildBackgroundTab();
    // Below the tabs: the page-count gauge with the pages and the price beside it, then the
    // size line and the photos that do not fit.
    const int y = kTabHeight + 8;
    GaugePlaceholder = MakePanel(InsidePage, "GaugePlaceholder");
    SetBounds(GaugePlaceholder, QRect(kGap, y, 420, 56));
    PagesTitleLabel = MakeLabel(InsidePage, "PagesTitleLabel", "Standard", Tr("Pages:"), QRect(440, y + 4, 56, 20));
    FilledPagesLabel = MakeLabel(InsidePage, "FilledPagesLabel", "BG01_Text_Bold", Tr("0"), QRect(498, y + 4, 110, 20));
    PriceTitleLabel = MakeLabel(InsidePage, "PriceTitleLabel", "Standard", Tr("Price:"), QRect(440, y + 30, 56, 20));
    PriceLabel = MakeLabel(InsidePage, "PriceLabel", "BG01_Text_Bold", Tr("-"), QRect(498, y + 30, 110, 20));
    BookFullInfoButton = MakeButton(InsidePage, "BookFullInfoButton", "Bottom_Blank", Tr("Info"),
                                    QRect(kClientWidth - kGap - 70, y + 2, 70, 24), "Grey");
    PhotobookSizeLabel = MakeLabel(InsidePage, "PhotobookSizeLabel", "Standard", {}, QRect(kGap, y + 64, 420, 20));
    PriceConditionsLabel = MakeLabel(InsidePage, "PriceConditionsLabel", "Standard", {},
                                     QRect(440, y + 60, kClientWidth - 440 - kGap, 40));
    PriceConditionsLabel->WordWrap = true;
    PriceConditionsLabel->hide();
    NotPlacedLabel = MakeLabel(InsidePage, "NotPlacedLabel", "Standard", {}, QRect(kGap, y + 88, 420, 20));
    // Hidden from the start: FormCreate gives this label and the Info button to the fill count
    // display, which deals with photos that find no place.
    NotPlacedLabel->hide();
    BookFullInfoButton->hide();

    FinishPage = page("FinishPage");
    FinishXNFViewer = new TXNFViewer(FinishPage);
    FinishXNFViewer->setObjectName(QStringLiteral("FinishXNFViewer"));
    SetBounds(FinishXNFViewer, pageRect.adjusted(kGap, kGap, -kGap, -kGap));
    // The pages' texts pass the application's text tags: the finish page names the book's
    // format, size and price through them.
    for (TXNFViewer* viewer : {IntroXNFViewer, FinishXNFViewer})
        viewer->SetTextHook([this](const QByteArray& text) {
            // The application is looked up when a text is expanded, not when the hook is set.
            // Without one the text is shown as it stands in the page file.
            const TWOCApp* app = App();
            return app ? app->ExpandViewerText(text) : text;
        });
}

void TPhotobookWizard3::BuildPhotosTab()
{
    PictureSelectPage = MakePanel(InsideTabs, "PictureSelectPage");
    InsideTabs->addTab(PictureSelectPage, LanguageTextOrKey("Photos"));
    const int w = kClientWidth - 2 * kGap - 4;
    const int h = kTabHeight - 30;
    FolderButton = MakeButton(PictureSelectPage, "FolderButton", "Bottom_Blank", Tr("My Computer"),
                              QRect(4, 4, 190, 26), "Grey");
    GroupingButton = MakeButton(PictureSelectPage, "GroupingButton", "Bottom_Blank", Tr("None"), QRect(204, 4, 140, 26),
                                "Grey");
    // Both buttons open the application's one grouping menu, placed at the button's lower left
    // corner. The choice comes back as kViewGroupingChangedMessage, which renews the captions of
    // both buttons.
    for (TECButton* grouping : {GroupingButton, CoverGroupingButton}) {
        grouping->OnClick = [this, grouping](QObject*) {
            TWOCApp* app = App();
            if (app && app->DataModule && app->DataModule->GroupButtonPopup)
                app->DataModule->GroupButtonPopup->popup(grouping->mapToGlobal(QPoint(0, grouping->height())));
        };
    }
    SelectionCountLabel = MakeLabel(PictureSelectPage, "SelectionCountLabel", "Standard", {},
                                    QRect(354, 8, w - 358, 20));

    auto* browser = MakePanel(PictureSelectPage, "PictureBrowserPanel");
    SetBounds(browser, QRect(4, 34, w - 150, h - 34 - 34));
    TreeView = new TWOCShellTreeView(browser);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers); // folder names cannot be edited here
    TreeView->AutoContextMenus = false;
    SetBounds(TreeView, QRect(0, 0, 170, browser->height()));
    SetAlign(TreeView, alLeft);
    Splitter = new TECSplitter(browser);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->SetMinSize(100);
    SetBounds(Splitter, QRect(170, 0, 4, browser->height()));
    SetAlign(Splitter, alLeft);
    ImageViewPanel = MakePanel(browser, "ImageViewPanel");
    SetAlign(ImageViewPanel, alClient);
    InfoBarPlaceholderPanel = MakePanel(ImageViewPanel, "InfoBarPlaceholderPanel");
    // The bar starts with height 0 and hidden, so it takes no room above the photos.
    // SetUpPhotosPage hands it to the application as the place for the rotation bar.
    SetBounds(InfoBarPlaceholderPanel, QRect(0, 0, ImageViewPanel->width(), 0));
    SetAlign(InfoBarPlaceholderPanel, alTop);
    InfoBarPlaceholderPanel->hide();
    // The member is declared as a TECImageView, but the object has to be a TWizardSourceView:
    // BuildPhotosTab and the destructor cast it back to reach OnPhotosChanged.
    PictureSelectImageView = new TWizardSourceView(ImageViewPanel);
    PictureSelectImageView->setObjectName(QStringLiteral("PictureSelectImageView"));
    PictureSelectImageView->SetStyle(PickStyle("imageview", "Standard", {}));
    SetAlign(PictureSelectImageView, alClient);
    // The folder scan keeps only the picture types the program reads.
    if (const TWOCApp* app = App())
        PictureSelectImageView->SetFormatSet(QString::fromLatin1(app->GetImageFormatSet()));
    // This view fills the same client area as the folder view. ShowPictureSource shows one and
    // hides the other, and SourceView reads that state to tell which one the buttons work on.
    ImportImageView = new TWizardImportView(ImageViewPanel);
    ImportImageView->setObjectName(QStringLiteral("ImportImageView"));
    SetAlign(ImportImageView, alClient);
    ImportImageView->hide();
    // The tree is tied to the folder view alone, so a folder chosen there does not replace the
    // pictures in the clipboard view.
    TreeView->SetImageView(PictureSelectImageView);

    // The button style keeps a caption's whole width: the column leaves room for the longest.
    const int right = w - 154;
    // "Add all" and "Remove all" while nothing is selected, the selection's pair in their place
    // while something is.
    AddAllButton = MakeButton(PictureSelectPage, "AddAllButton", "Bottom_Blank", Tr("Add all"),
                              QRect(right, 34, 146, 28), "Grey");
    // It lies exactly on top of "Add all", as the two remove buttons below share one place too.
    // UpdatePhotoButtons must not show both buttons of a pair at the same time.
    AddSelectionButton = MakeButton(PictureSelectPage, "AddSelectionButton", "Bottom_Blank", Tr("Add selection"),
                                    QRect(right, 34, 146, 28), "Grey");
    RemoveAllButton = MakeButton(PictureSelectPage, "RemoveAllButton", "Bottom_Blank", Tr("Remove all"),
                                 QRect(right, 66, 146, 28), "Grey");
    RemoveSelectionButton =
        MakeButton(PictureSelectPage, "RemoveSelectionButton", "Bottom_Blank", Tr("Remove selection"),
                   QRect(right, 66, 146, 28), "Grey");
    AddPicturesButton = MakeButton(PictureSelectPage, "AddPicturesButton", "Bottom_Blank", Tr("Add pictures"),
                                   QRect(right, 110, 146, 28), "Grey");
    RemovePicturesButton =
        MakeButton(PictureSelectPage, "RemovePicturesButton", "Bottom_Blank", Tr("Remove pictures"),
                   QRect(right, 142, 146, 28), "Grey");
    AddAllPicturesButton =
        MakeButton(PictureSelectPage, "AddAllPicturesButton", "Bottom_Blank", Tr("Add all photos"),
                   QRect(right, 186, 146, 28), "Grey");
    AddPicSelectionCountLabel = MakeLabel(PictureSelectPage, "AddPicSelectionCountLabel", "Standard", {},
                                          QRect(right, 220, 146, 20));

    const int row = h - 30;
    RotateLeftButton = MakeButton(PictureSelectPage, "RotateLeftButton", "ImageeditorTool", {}, QRect(4, row, 34, 26),
                                  "Grey");
    RotateRightButton = MakeButton(PictureSelectPage, "RotateRightButton", "ImageeditorTool", {},
                                   QRect(42, row, 34, 26), "Grey");
    RotateLeftButton->SetIndivImageID("RotateLeft");
    RotateRightButton->SetIndivImageID("RotateRight");
    RotateLeftButton->setToolTip(LanguageTextOrKey("Rotate left"));
    RotateRightButton->setToolTip(LanguageTextOrKey("Rotate right"));
    // The buttons are the rotation actions' (the selected pictures of the active view).
    if (TBaseImageTransformations* rotation = GetBaseImageTransformations()) {
        BindAction(RotateLeftButton, rotation->ActionRotateLeft);
        BindAction(RotateRightButton, rotation->ActionRotateRight);
    }
    PictureSelectSlider = MakeSlider(PictureSelectPage, "PictureSelectSlider", QRect(w - 150 - 200, row, 200, 26));

    // Turns a plain function into the click handler type, which receives the sender, and runs it
    // through Guarded. where is kept as a pointer, so it has to be a string literal or something
    // that lives as long.
    const auto guarded = [](const char* where, std::function<void()> f) {
        return [where, f = std::move(f)](QObject*) { Guarded(where, f); };
    };
    // The call with one argument takes AskAboutDuplicates for both remaining choices: when the
    // setting is on, it asks about photos already chosen and clears the source selection
    // afterwards.
    AddAllButton->OnClick = guarded("TPhotobookWizard3.AddAll", [this] { AddPictures(true); });
    AddSelectionButton->OnClick = guarded("TPhotobookWizard3.AddSelection", [this] { AddPictures(false); });
    const auto sourceView = [this] { return SourceView(); };
    // sourceView is called at the click and not while the tab is built, so the button works on
    // whichever view is shown at that moment.
    RemoveAllButton->OnClick = guarded("TPhotobookWizard3.RemoveAll", [this, sourceView] { RemovePictures(sourceView(), true); });
    RemoveSelectionButton->OnClick =
        guarded("TPhotobookWizard3.RemoveSelection", [this, sourceView] { RemovePictures(sourceView(), false); });
    // The selection when there is one, else all of the view.
    AddPicturesButton->OnClick = guarded("TPhotobookWizard3.AddPictures", [this] {
        // With nothing selected the first argument is true and the whole view is added. clear is
        // false here, so the user's selection in the source view survives the adding.
        AddPictures(SourceView()->GetSelectedCount() == 0, false, m_wizard && m_wizard->Settings().AskAboutDuplicates);
    });
    RemovePicturesButton->OnClick = guarded("TPhotobookWizard3.RemovePictures", [this] {
        TECImageView* from = SourceView();
        RemovePictures(from, from->GetSelectedCount() == 0);
    });
    AddAllPicturesButton->OnClick = guarded("TPhotobookWizard3.AddAllPictures", [this] {
        // Adds the whole view whatever is selected, and then clears the selection, unlike the "Add
        // pictures" button above.
        AddPictures(true, true, m_wizard && m_wizard->Settings().AskAboutDuplicates);
    });
    // The folder view and the clipboard view get the same handlers, because either of them can be
    // the active source and the buttons depend on its counts.
    for (TECImageView* view : {PictureSelectImageView, ImportImageView}) {
        // Their photos drag into the composition.
        view->SetDragBehaviour(dbStartPhotoFileDragObject);
        view->OnSelectionChanged = [this](TImageView*) {
            Guarded("TPhotobookWizard3.SourceSelectionChanged", [this] { UpdatePhotoButtons(); });
        };
        view->OnScanFinished = [this](TImageViewEx*) {
            Guarded("TPhotobookWizard3.SourceScanFinished", [this] { UpdatePhotoButtons(); });
        };
        // The cast is valid because both views were created as TWizardSourceView or a class
        // derived from it. Changed() already wraps the callback in Guarded, so no second wrapper
        // is needed.
        static_cast<TWizardSourceView*>(view)->OnPhotosChanged = [this] { UpdatePhotoButtons(); };
    }
    BuildPhotosTabMenus();
}

// The photos tab's source menu and the folder view's menu.
void TPhotobookWizard3::BuildPhotosTabMenus()
{
    const auto sourceView = [this] { return SourceView(); };
    // The source menu is the application's (its entries change the folder tree's root); it is
    // filled each time it opens. The entry chosen decides what the photos tab shows.
    m_sourceMenu = new QMenu(this);
    m_sourceMenu->setObjectName(QStringLiteral("SourceMenu"));
    FillSourceEntries();
    connect(m_sourceMenu, &QMenu::triggered, this, [this](QAction* item) {
        Guarded("TPhotobookWizard3.SourceMenuClick", [this, item] {
            // The entry's data holds the source number. The two folder sources are remembered in
            // m_folderSource, so leaving the clipboard later can bring the right folder entry and
            // caption back.
            const int source = item->data().toInt();
            if (source == kComputerSource || source == kPicturesSource)
                m_folderSource = source;
            ShowPictureSource(source == kClipboardSource);
        });
    });
    FolderButton->OnClick = [this](QObject*) { Guarded("TPhotobookWizard3.FolderButtonClick", [this] { PopupSourceMenu(); }); };

    // The folder view's menu: the selection's buttons, Select all and the rotations.
    PictureSelectMenu = new QMenu(this);
    PictureSelectMenu->setObjectName(QStringLiteral("PictureSelectMenu"));
    // name has two uses: it is the object name by which PreparePictureSelectMenu finds the entry,
    // and the label written to the log when the entry's handler throws.
    const auto entry = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> run) {
        QAction* item = menu->addAction(LanguageTextOrKey(caption));
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [name, run = std::move(run)] { Guarded(name, run); });
        return item;
    };
    entry(PictureSelectMenu, "MenuAddSelection", "Add selection", [this] { AddPictures(false); });
    entry(PictureSelectMenu, "MenuRemoveSelection", "Remove selection",
          [this, sourceView] { RemovePictures(sourceView(), false); });
    PictureSelectMenu->addSeparator();
    entry(PictureSelectMenu, "MenuSelectAll", "Select all", [sourceView] { sourceView()->SelectAll(); });
    // The menu takes the rotation actions themselves and not copies, so their enabled state and
    // captions match those of the rotate buttons. A missing action is left out.
    if (TBaseImageTransformations* rotation = GetBaseImageTransformations()) {
        PictureSelectMenu->addSeparator();
        for (QAction* rotate : {rotation->ActionRotateLeft, rotation->ActionRotateRight, rotation->ActionAutoRotate})
            if (rotate)
                PictureSelectMenu->addAction(rotate);
    }
    // One menu serves both views. It is prepared right before it opens, because the enabled
    // entries depend on the selection and contents at that moment.
    for (TECImageView* view : {PictureSelectImageView, ImportImageView}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            Guarded("TPhotobookWizard3.PictureSelectMenu", [this, view, at] {
                PreparePictureSelectMenu();
                PictureSelectMenu->popup(view->mapToGlobal(at));
            });
        });
    }
}

void TPhotobookWizard3::BuildCompositionTab()
{
    PicturesPage = MakePanel(InsideTabs, "PicturesPage");
    InsideTabs->addTab(PicturesPage, LanguageTextOrKey("Composition"));
    const int w = kClientWidth - 2 * kGap - 4;
    const int h = kTabHeight - 30;
    PicturesCountLabel = MakeLabel(PicturesPage, "PicturesCountLabel", "BG01_Text_Bold",
                                   Tr("0 pictures selected for your photobook"), QRect(4, 8, w - 150, 20));
    auto* composition = new TWizardCompositionView(PicturesPage);
    composition->setObjectName(QStringLiteral("PicturesImageView"));
    composition->SetStyle(PickStyle("imageview", "Standard", {}));
    // A drop adds the photos selected in the photos tab, asking about those chosen already.
    composition->OnPhotosDropped = [this] { AddPictures(false, true, true); };
    // The drop handler is set through the local pointer, since the member's type does not know
    // OnPhotosDropped.
    PicturesImageView = composition;
    SetBounds(PicturesImageView, QRect(4, 34, w - 150, h - 34 - 34));
    // Its own Delete takes the selected photos out of the book's selection.
    PicturesImageView->MayDeleteImages = true;
    // The names are noted before the deletion, because the view cannot name the photos once they
    // are gone. OnAfterDelete uses the list and empties it in the same step, so a later deletion
    // does not see old names.
    PicturesImageView->OnBeforeDelete = [this](TImageView*, bool& allow) {
        allow = true;
        m_deleting = PicturesImageView->GetFileNames(false);
    };
    PicturesImageView->OnAfterDelete = [this](TImageView*) {
        Guarded("TPhotobookWizard3.PicturesDeleted", [this] { CompositionPhotosDeleted(std::exchange(m_deleting, {})); });
    };
    PicturesImageView->OnSelectionChanged = [this](TImageView*) {
        Guarded("TPhotobookWizard3.CompositionSelectionChanged", [this] { UpdatePhotoButtons(); });
    };
    PicturesRemoveSelectionButton =
        MakeButton(PicturesPage, "PicturesRemoveSelectionButton", "Bottom_Blank", Tr("Remove selection"),
                   QRect(w - 154, 34, 146, 28), "Grey");
    PicturesRemoveAllButton = MakeButton(PicturesPage, "PicturesRemoveAllButton", "Bottom_Blank", Tr("Remove all"),
                                         QRect(w - 154, 66, 146, 28), "Grey");
    RemovePicRemovePicturesButton =
        MakeButton(PicturesPage, "RemovePicRemovePicturesButton", "Bottom_Blank", Tr("Remove pictures"),
                   QRect(w - 154, 110, 146, 28), "Grey");
    RemovePicSelectionCountLabel =
        MakeLabel(PicturesPage, "RemovePicSelectionCountLabel", "Standard", {}, QRect(w - 154, 144, 146, 20));
    // The selection when there is one, else all after a question (as the menu's Delete).
    RemovePicRemovePicturesButton->OnClick = [this](QObject*) {
        Guarded("TPhotobookWizard3.RemovePicRemovePictures", [this] { DeleteCompositionPictures(); });
    };
    PicturesSlider = MakeSlider(PicturesPage, "PicturesSlider", QRect(w - 150 - 200, h - 30, 200, 26));
    PicturesMenu = new QMenu(this);
    PicturesMenu->setObjectName(QStringLiteral("PicturesMenu"));
    QAction* remove = PicturesMenu->addAction(LanguageTextOrKey("Delete selected pictures"));
    remove->setObjectName(QStringLiteral("MenuDeletePictures"));
    connect(remove, &QAction::triggered, this,
            [this] { Guarded("TPhotobookWizard3.DeleteCompositionPictures", [this] { DeleteCompositionPictures(); }); });
    QAction* all = PicturesMenu->addAction(LanguageTextOrKey("Select all"));
    all->setObjectName(QStringLiteral("MenuSelectAll"));
    connect(all, &QAction::triggered, this, [this] { PicturesImageView->SelectAll(); });
    PicturesImageView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PicturesImageView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded("TPhotobookWizard3.PicturesMenu", [this, at] {
            PreparePicturesMenu();
            PicturesMenu->popup(PicturesImageView->mapToGlobal(at));
        });
    });
    // This button empties the composition without a question. The question before removing
    // everything belongs to DeleteCompositionPictures, which takes that path when nothing is
    // selected.
    PicturesRemoveAllButton->OnClick = [this](QObject*) {
        Guarded("TPhotobookWizard3.PicturesRemoveAll", [this] { RemovePictures(PicturesImageView, true); });
    };
    PicturesRemoveSelectionButton->OnClick = [this](QObject*) {
        Guarded("TPhotobookWizard3.PicturesRemoveSelection", [this] { RemovePictures(PicturesImageView, false); });
    };
}

void TPhotobookWizard3::BuildLayoutTab()
{
    LayoutPage = MakePanel(InsideTabs, "LayoutPage");
    InsideTabs->addTab(LayoutPage, LanguageTextOrKey("Page Layout"));
    const int w = kClientWidth - 2 * kGap - 4;
    const int h = kTabHeight - 30;
    const int side = 240;
    LayoutOstrevoRadio = MakeRadio(LayoutPage, "LayoutOstrevoRadio", QRect(4, 8, 20, 20));
    LayoutOstrevoLabel =
        MakeLabel(LayoutPage, "LayoutOstrevoLabel", "BG01_Text_Bold", Tr("Automatic layout"),
                  QRect(26, 8, side - 30, 20));
    LayoutOstrevoExplanation = MakeLabel(LayoutPage, "LayoutOstrevoExplanation", "Standard",
                                         Tr("The pictures are arranged on the pages for you."),
                                         QRect(26, 30, side - 30, 52));
    LayoutOstrevoExplanation->WordWrap = true;
    LayoutManualRadio = MakeRadio(LayoutPage, "LayoutManualRadio", QRect(4, 96, 20, 20));
    LayoutManualLabel =
        MakeLabel(LayoutPage, "LayoutManualLabel", "BG01_Text_Bold", Tr("Specific layout"),
                  QRect(26, 96, side - 30, 20));
    LayoutManualExplanation = MakeLabel(LayoutPage, "LayoutManualExplanation", "Standard",
                                        Tr("Every page takes the layout you choose."), QRect(26, 118, side - 30, 52));
    LayoutManualExplanation->WordWrap = true;
    InnerPreviewImage = MakePanel(LayoutPage, "InnerPreviewImage", "MediaInfo");
    SetBounds(InnerPreviewImage, QRect(4, 180, side - 8, h - 184));
    InnerPreviewPicture = MakePagePicture(InnerPreviewImage, "InnerPreviewPicture");

    // Two pages share the right side: the photo sizes for the automatic layout and the layout list
    // for a specific one. The two radio handlers switch between them.
    LayoutSidePanel = new QStackedWidget(LayoutPage);
    LayoutSidePanel->setObjectName(QStringLiteral("LayoutSidePanel"));
    LayoutSidePanel->setGeometry(side, 4, w - side - 4, h - 8);
    const QRect sideRect(0, 0, w - side - 4, h - 8);

    OstrevoLayoutPage = MakePanel(LayoutSidePanel, "OstrevoLayoutPage");
    LayoutSidePanel->addWidget(OstrevoLayoutPage);
    MakeLabel(OstrevoLayoutPage, "OstrevoTitleLabel", "BG01_Text_Bold", Tr("Set up picture pages:"),
              QRect(4, 4, 300, 20));
    OstrevoConfigCombo = new TECComboBox(OstrevoLayoutPage);
    OstrevoConfigCombo->setObjectName(QStringLiteral("OstrevoConfigCombo"));
    // These items just fill the box until FillPhotoSizePanels replaces them with the sizes the
    // book offers. The number of items matters even while the box is hidden:
    // OstrevoPicPerPageSelectionClick accepts tags below that count.
    OstrevoConfigCombo->AssignWideItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    SetBounds(OstrevoConfigCombo, QRect(4, 28, 200, 24));
    const char* panelNames[] = {"OstrevoPanelA", "OstrevoPanelB", "OstrevoPanelC"};
    const char* radioNames[] = {"OstrevoRadioA", "OstrevoRadioB", "OstrevoRadioC"};
    const char* labelNames[] = {"OstrevoLabelA", "OstrevoLabelB", "OstrevoLabelC"};
    // One choice across the three panels.
    auto* options = new QButtonGroup(OstrevoLayoutPage);
    // Panel, radio button and label of one choice get the same tag i, which is also the index into
    // m_photoSizes. The panels stand 62 pixels apart and are 56 high, so they start at 30, 92 and
    // 154.
    for (int i = 0; i < 3; ++i) {
        OstrevoPanels[i] = MakePanel(OstrevoLayoutPage, panelNames[i], "MediaInfo");
        SetBounds(OstrevoPanels[i], QRect(4, 30 + i * 62, sideRect.width() - 8, 56));
        OstrevoRadios[i] = MakeRadio(OstrevoPanels[i], radioNames[i], QRect(6, 6, 20, 20));
        // The panels offer large, medium and small photos (sizes 2, 1, 0).
        OstrevoLabels[i] = MakeLabel(OstrevoPanels[i], labelNames[i], "BG01_Text_Bold",
                                     Tr(PhotoSizeTitle(2 - i).toUtf8()), QRect(28, 6, 300, 20));
        OstrevoDescriptions[i] = MakeLabel(OstrevoPanels[i], nullptr, "Standard", {},
                                           QRect(28, 28, sideRect.width() - 44, 20));
        // The tag -1 lies outside the range OstrevoPicPerPageSelectionClick accepts, so the
        // description does not stand for a choice of its own.
        SetControlTag(OstrevoDescriptions[i], -1);
        options->addButton(OstrevoRadios[i], i);
        for (QWidget* w2 : {static_cast<QWidget*>(OstrevoPanels[i]), static_cast<QWidget*>(OstrevoRadios[i]),
                            static_cast<QWidget*>(OstrevoLabels[i])})
            SetControlTag(w2, i);
        // The list alternates radio button and label. A click on a label finds its radio button as
        // the entry just before it, so the two lines must keep this order.
        OstrevoOptions.push_back(OstrevoRadios[i]);
        OstrevoOptions.push_back(OstrevoLabels[i]);
        // Panels and labels have no click signal used here; eventFilter turns a mouse release on
        // them into a choice, so the whole panel reacts and not just the small radio button.
        OstrevoPanels[i]->installEventFilter(this);
        OstrevoLabels[i]->installEventFilter(this);
        // clicked is sent for user actions and for click(), but not for setChecked.
        // FillPhotoSizePanels can therefore preselect a size without starting a count.
        connect(OstrevoRadios[i], &QAbstractButton::clicked, this, [this, i] {
            Guarded("TPhotobookWizard3.OstrevoPicPerPageSelectionClick",
                    [this, i] { OstrevoPicPerPageSelectionClick(OstrevoRadios[i]); });
        });
    }

    ClassicLayoutPage = MakePanel(LayoutSidePanel, "ClassicLayoutPage");
    LayoutSidePanel->addWidget(ClassicLayoutPage);
    LayoutFilterCombo = new TECComboBox(ClassicLayoutPage);
    LayoutFilterCombo->setObjectName(QStringLiteral("LayoutFilterCombo"));
    SetBounds(LayoutFilterCombo, QRect(4, 4, 220, 24));
    LayoutImageView = new TAreaThumbView(ClassicLayoutPage);
    LayoutImageView->setObjectName(QStringLiteral("LayoutImageView"));
    LayoutImageView->SetArrangement(TIconArrangement::iaTop);
    LayoutImageView->SetThumbWidth(110);
    LayoutImageView->SetThumbHeight(110);
    LayoutImageView->SetThumbHSpacing(10);
    {
        // The layouts show their frames and text fields with the placeholder pictures.
        TRenderInfo info = LayoutImageView->GetRenderInfo();
        info.EmptyFrameImage = ExpandPathMacros(QStringLiteral("{Data}\\Images\\PhotoBook\\EmptyPhoto.jpg"));
        info.EmptyLabelImage = ExpandPathMacros(QStringLiteral("{Data}\\Images\\PhotoBook\\EmptyText.bmp"));
        LayoutImageView->SetRenderInfo(info);
    }
    SetBounds(LayoutImageView, QRect(4, 32, sideRect.width() - 8, sideRect.height() - 32 - 30));
    connect(LayoutFilterCombo, &QComboBox::currentIndexChanged, this,
            [this] { Guarded("TPhotobookWizard3.LayoutFilterChange", [this] { ShowFilteredLayouts(); }); });
    connect(LayoutImageView, &QListWidget::itemSelectionChanged, this,
            [this] { Guarded("TPhotobookWizard3.LayoutChosen", [this] { LayoutChosen(); }); });
    MakeLabel(ClassicLayoutPage, "ArrangeLabel", "Standard", Tr("Arrange photos"),
              QRect(4, sideRect.height() - 24, 110, 20));
    SortChronologicallyRB = MakeRadio(ClassicLayoutPage, "SortChronologicallyRB", QRect(116, sideRect.height() - 24, 20, 20));
    SortChronologicallyLabel = MakeLabel(ClassicLayoutPage, "SortChronologicallyLabel", "Standard", Tr("by date"),
                                         QRect(138, sideRect.height() - 24, 90, 20));
    SortAlphabeticallyRB = MakeRadio(ClassicLayoutPage, "SortAlphabeticallyRB", QRect(232, sideRect.height() - 24, 20, 20));
    SortAlphabeticallyLabel = MakeLabel(ClassicLayoutPage, "SortAlphabeticallyLabel", "Standard", Tr("by name"),
                                        QRect(254, sideRect.height() - 24, 90, 20));
    // The default is set before toggled is connected below, so it does not reorder a selection
    // while the window is still being built.
    SortChronologicallyRB->setChecked(true);

    // The choice orders the photos chosen so far and those added later.
    for (TECRadioButton* sort : {SortChronologicallyRB, SortAlphabeticallyRB})
        connect(sort, &QAbstractButton::toggled, this, [this](bool on) {
            // A change of choice toggles both buttons, one off and one on. Reacting to the one
            // switched on runs the sort once.
            if (on)
                Guarded("TPhotobookWizard3.SortClick", [this] { ReorderSelection(); });
        });
    for (TECLabel* label : {SortChronologicallyLabel, SortAlphabeticallyLabel, LayoutOstrevoLabel, LayoutManualLabel})
        label->installEventFilter(this);
    connect(LayoutOstrevoRadio, &QAbstractButton::clicked, this,
            [this] { Guarded("TPhotobookWizard3.LayoutOstrevoRadioClick", [this] { LayoutOstrevoRadioClick(); }); });
    connect(LayoutManualRadio, &QAbstractButton::clicked, this,
            [this] { Guarded("TPhotobookWizard3.LayoutManualRadioClick", [this] { LayoutManualRadioClick(); }); });
    // A second route to the same handler as in LayoutOstrevoRadioClick: it also covers a page
    // change made elsewhere. Running it twice does no harm, because it merely hides a control.
    connect(LayoutSidePanel, &QStackedWidget::currentChanged, this, [this] {
        if (LayoutSidePanel->currentWidget() == OstrevoLayoutPage)
            OstrevoLayoutPageEnter();
    });
}

void TPhotobookWizard3::BuildBackgroundTab()
{
    BackgroundPage = MakePanel(InsideTabs, "BackgroundPage");
    InsideTabs->addTab(BackgroundPage, LanguageTextOrKey("Background"));
    const int w = kClientWidth - 2 * kGap - 4;
    const int h = kTabHeight - 30;
    MakeLabel(BackgroundPage, "BackgroundInfoLabel", "BG01_Text_Bold", Tr("Select a background for your Photobook."),
              QRect(4, 8, w - 8, 20));
    MakeLabel(BackgroundPage, "BkGndCategoryLabel", "Standard", Tr("Category:"), QRect(4, 36, 80, 20));
    BkGndCombo = new TECComboBox(BackgroundPage);
    BkGndCombo->setObjectName(QStringLiteral("BkGndCombo"));
    SetBounds(BkGndCombo, QRect(88, 34, 220, 24));
    BkInnerImageView = MakeView(BackgroundPage, "BkInnerImageView");
    BkInnerImageView->SetMultiSelect(false);
    SetBounds(BkInnerImageView, QRect(4, 64, w - 8, h - 68));
    connect(BkGndCombo, &QComboBox::currentIndexChanged, this,
            [this] { Guarded("TPhotobookWizard3.BkGndComboChange", [this] { ShowBackgrounds(); }); });
}

void TPhotobookWizard3::BuildBottom()
{
    const int y = kClientHeight - kBottomHeight + 10;
    TurnWizardOffCheckbox = new TECCheckBox(BackgroundPanel);
    TurnWizardOffCheckbox->setObjectName(QStringLiteral("TurnWizardOffCheckbox"));
    TurnWizardOffCheckbox->SetStyle("Standard");
    SetBounds(TurnWizardOffCheckbox, QRect(kGap, y + 4, 20, 20));
    TurnWizardOffLabel = MakeLabel(BackgroundPanel, "TurnWizardOffLabel", "Standard",
                                   Tr("Do not display the Photobook Wizard (see Settings)."),
                                   QRect(kGap + 22, y + 4, 270, 20));
    TurnWizardOffLabel->installEventFilter(this);
    const int bw = 90;
    // Left of Back, clear of the check box's text.
    HelpButton = MakeButton(BackgroundPanel, "HelpButton", "Bottom_Blank", Tr("Help"),
                            QRect(kClientWidth - 3 * (kGap + bw) - 88, y, 80, 28), "Grey");
    // The buttons are laid out from the right edge: Cancel starts 98 pixels from it, Next and
    // Create at 196, Back at 294. Help starts at 382 and is 80 wide, which leaves 8 pixels before
    // Back.
    int x = kClientWidth - kGap - bw;
    CancelButton = MakeButton(BackgroundPanel, "CancelButton", "Bottom_Blank", Tr("Cancel"), QRect(x, y, bw, 28),
                              "Grey");
    // The way forward is the window's green main button, on every page and at the end.
    ReadyButton = MakeButton(BackgroundPanel, "ReadyButton", "GreenRight", Tr("Close window"),
                             QRect(x - 30, y, bw + 30, 28), "Green");
    // "Close window" is 30 pixels wider than Cancel and reaches left into the place of Next, and
    // Next and Create share one rectangle. These buttons are meant to be shown in turn, not side
    // by side.
    x -= bw + kGap;
    NextButton = MakeButton(BackgroundPanel, "NextButton", "GreenRight", Tr("Next"), QRect(x, y, bw, 28), "Green");
    CreateButton = MakeButton(BackgroundPanel, "CreateButton", "GreenRight", Tr("Next"), QRect(x, y, bw, 28),
                              "Green");
    x -= bw + kGap;
    BackButton = MakeButton(BackgroundPanel, "BackButton", "Bottom_Blank", Tr("Back"), QRect(x, y, bw, 28), "Grey");
    for (TECButton* b : {CancelButton, ReadyButton, NextButton, CreateButton, BackButton, HelpButton})
        SetAnchors(b, akRight | akBottom);
    NextButton->SetDefault(true);
    CancelButton->SetCancel(true);

    // Builds a click handler from a method of the wizard logic. m_wizard is tested at the click,
    // because FormCreate leaves it empty when there is no application.
    const auto step = [this](const char* where, void (TWizardBase::*call)()) {
        return [this, where, call](QObject*) {
            Guarded(where, [this, call] {
                if (m_wizard)
                    (m_wizard.get()->*call)();
            });
        };
    };
    NextButton->OnClick = step("TWizardBase.Next", &TWizardBase::Next);
    BackButton->OnClick = step("TWizardBase.Back", &TWizardBase::Back);
    CreateButton->OnClick = step("TWizardBase.Create", &TWizardBase::Create);
    // The label shows and hides with its check box, whoever switches it.
    TurnWizardOffCheckbox->installEventFilter(this);
    // Cancel goes through close(), so closeEvent can ask before the settings are lost. The ready
    // button sets the result directly instead.
    CancelButton->OnClick = [this](QObject*) { close(); };
    ReadyButton->OnClick = [this](QObject*) { SetModalResult(QDialog::Accepted); };
    HelpButton->OnClick = [this](QObject*) {
        Guarded("TPhotobookWizard3.HelpButtonClick", [this] {
            if (TWOCApp* app = App())
                app->ExecuteAction(kActHelp, QStringLiteral("42"));
        });
    };
}

void TPhotobookWizard3::SetTabOrder()
{
    // Each page's controls in reading order, then the buttons below the pages.
    const std::vector<QWidget*> order = {
        FormatSelector, FormatDescriptionHTMLViewer,
        FolderButton, GroupingButton, TreeView, PictureSelectImageView, ImportImageView, AddAllButton,
        AddSelectionButton, RemoveSelectionButton, RemoveAllButton, AddPicturesButton, RemovePicturesButton,
        AddAllPicturesButton, RotateLeftButton, RotateRightButton, PictureSelectSlider,
        PicturesImageView, PicturesRemoveSelectionButton, PicturesRemoveAllButton, RemovePicRemovePicturesButton,
        PicturesSlider,
        LayoutOstrevoRadio, LayoutManualRadio, OstrevoRadios[0], OstrevoRadios[1], OstrevoRadios[2], LayoutFilterCombo,
        LayoutImageView, SortChronologicallyRB, SortAlphabeticallyRB,
        BkGndCombo, BkInnerImageView,
        CoverGroupingButton, CoverPicImageView, CoverSlider, CoverTextEdit,
        TurnWizardOffCheckbox, BackButton, NextButton, CreateButton, CancelButton, ReadyButton, HelpButton};
    // Links neighbours in pairs, starting with FormatSelector and its description. Controls that
    // are hidden keep their place in the chain, and Qt passes over them while they cannot take the
    // focus.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

TWizardControls TPhotobookWizard3::BindWizard()
{
    // These are plain pointers to controls that the window keeps owning. A control replaced later
    // in the window would leave the wizard logic with the old one.
    TWizardControls c;
    c.ContentPanel = ContentPanel;
    c.IntroPage = IntroPage;
    c.FormatSelectPage = FormatSelectPage;
    c.InsidePage = InsidePage;
    c.CoverPage = CoverPage;
    c.FinishPage = FinishPage;
    c.NextButton = NextButton;
    c.BackButton = BackButton;
    c.CancelButton = CancelButton;
    c.ReadyButton = ReadyButton;
    c.CreateButton = CreateButton;
    c.HelpButton = HelpButton;
    c.BookFullInfoButton = BookFullInfoButton;
    c.HeaderButton = nullptr; // styled: its caption comes through ShowHeaderCaption
    c.TurnWizardOffCheckbox = TurnWizardOffCheckbox;
    c.TurnWizardOffLabel = nullptr; // shown with the check box, below
    c.InsideTabs = InsideTabs;
    c.PhotosTab = PictureSelectPage;
    c.CompositionTab = PicturesPage;
    c.PageLayoutTab = LayoutPage;
    return c;
}

void TPhotobookWizard3::FormCreate()
{
    // 1. The folder view never includes subfolders through the user's view settings.
    SetControlTag(PictureSelectImageView, GetControlTag(PictureSelectImageView) | kNoSubfoldersTag);
    // 2. The controls go to the wizard logic, which takes the first page.
    TWOCApp* app = App();
    // Without an application there is no wizard logic, and m_wizard and m_fillCount stay empty.
    // The handlers test these pointers for this reason.
    if (!app)
        return;
    // The window is the host that the wizard logic talks to, not m_host. This way the window can
    // add its own controls and counts to an answer before it forwards the rest.
    IWizardHost& host = *this;
    m_wizard = std::make_unique<TWizardBase>(*app, host, BindWizard(), m_force);
    // The wizard's chosen photos count as used while it is open, under its own group.
    TFileUsageDB* usage = GetFileUsageDB();
    // The former group is read before the wizard sets its own; the other way round the destructor
    // would have nothing to return to.
    m_formerUsageGroup = usage->CurrentGroup();
    usage->SetWizard(this);
    usage->SetCurrentGroup(kWizardUsageGroup);
    usage->InvalidateUsage();
    TFillCountControls fill;
    fill.GaugePlaceholder = GaugePlaceholder;
    fill.FilledPagesTitleLabel = PagesTitleLabel;
    fill.FilledPagesLabel = FilledPagesLabel;
    fill.PriceTitleLabel = PriceTitleLabel;
    fill.PriceLabel = PriceLabel;
    fill.NotInsertableLabel = NotPlacedLabel;
    fill.BookFullInfoButton = BookFullInfoButton;
    TWizardFillCount::TSettings fillSettings;
    fillSettings.GaugeAdditionalPages = m_wizard->Settings().GaugeAdditionalPages;
    fillSettings.ShowMaxPagesWhenOnlyOnePicCount = m_wizard->Settings().ShowMaxPagesAtGaugeWhenOnlyOnePicCount;
    m_fillCount = std::make_unique<TWizardFillCount>(fill, fillSettings);
    m_fillCount->TooManyText = m_wizard->TooManyText();
    // The number of photos without a place is copied into the wizard logic as soon as it changes,
    // so its own text about too many photos speaks of the same number as the gauge.
    m_fillCount->OverflowChanged = [this](int count) {
        if (m_wizard)
            m_wizard->OverflowCount = count;
    };
    // Runs after the display has been renewed and shows the size line below the gauge. An empty
    // size name empties the line instead of leaving the bare title.
    m_fillCount->Shown = [this] {
        const QString size = m_fillCount->SizeName();
        PhotobookSizeLabel->SetWideCaption(
            size.isEmpty() ? QString() : LanguageTextOrKey("Photobook size:") + QLatin1Char(' ') + size);
    };
    BookFullInfoButton->OnClick = [this](QObject*) {
        Guarded("TPhotobookWizard3.BookFullInfoButtonClick", [this] {
            if (m_wizard)
                m_wizard->ShowTooMany();
        });
    };
    // Every visit of the photos page shows the count of the photos chosen now.
    connect(ContentPanel, &QStackedWidget::currentChanged, this, [this] {
        if (ContentPanel->currentWidget() == InsidePage)
            Guarded("TPhotobookWizard3.InsidePageShow", [this] { UpdateFillCount(false); });
    });
    // The page pictures follow the cover photo, the title (once typing pauses) and the layout tab.
    CoverPicImageView->OnSelectionChanged = [this](TImageView*) {
        Guarded("TPhotobookWizard3.CoverPicture", [this] { UpdateCoverPreview(); });
    };
    // The timer restarts with a new letter. A title typed with less than 100 ms between the
    // letters is drawn once, 100 ms after the last of them, instead of once per letter.
    auto* titlePause = new QTimer(this);
    titlePause->setSingleShot(true);
    titlePause->setInterval(100);
    connect(titlePause, &QTimer::timeout, this,
            [this] { Guarded("TPhotobookWizard3.CoverTitle", [this] { UpdateCoverPreview(); }); });
    connect(CoverTextEdit, &QLineEdit::textChanged, titlePause, qOverload<>(&QTimer::start));
    // Both tabs are brought up to date when they open. For the layout tab this makes up for
    // drawings that ScheduleInnerPreview left out while the tab was not visible.
    connect(InsideTabs, &QTabWidget::currentChanged, this, [this] {
        if (InsideTabs->currentWidget() == LayoutPage)
            Guarded("TPhotobookWizard3.InnerPreview", [this] { UpdateInnerPreview(); });
        else if (InsideTabs->currentWidget() == BackgroundPage)
            Guarded("TPhotobookWizard3.Backgrounds", [this] { ShowBackgrounds(); });
    });
    // The automatic layout is the starting choice. No fill count input exists yet, so the
    // UpdateFillCount reached from here plans a preview and stops without counting.
    LayoutOstrevoRadioClick();
    // ActiveImageView is an interface pointer. The cast makes the comparison use the interface
    // part of the view, and a view that is already active is not set again.
    if (app->ActiveImageView != static_cast<IImageViewEx*>(PictureSelectImageView))
        app->SetActiveImageView(PictureSelectImageView);
    SetTabOrder();
    // The formats are listed before Start, because from then on the wizard logic can ask the
    // window to apply the selected format.
    FillFormatList();
    m_wizard->Start();
    // 3. The background panel's buttons, check boxes and labels keep their place while the
    //    client height settles.
    {
        // inherits() compares full class names, so the namespace has to be part of them. Without
        // the pinning, controls anchored to the bottom would follow the height change below.
        TAnchorRecall recall(BackgroundPanel, {"woc::TECButton", "woc::TECCheckBox", "woc::TECLabel"});
        recall.PinLeftTop();
        resize(kClientWidth, kClientHeight);
    }
    // 4. Zoom sliders only where the lab wants them.
    if (app->Settings.Value("active_zoom_slider") == "0")
        for (TECSlider* slider : {CoverSlider, PictureSelectSlider, PicturesSlider}) {
            // This happens for the setting value "0" alone; another value, or none, leaves the
            // three sliders as they were built.
            slider->hide();
            slider->setEnabled(false);
        }
    // 5.
    UpdateGroupingCaptions();
    // The lab's note on its prices, where its prices carry the note's mark.
    const QString note = GetLanguageText("PriceFootnote");
    PriceConditionsLabel->SetWideCaption(note);
    // Both conditions have to hold: there is a note text in the user's language, and the price
    // mark it refers to is set. A note without the mark would explain a sign that the prices do
    // not carry.
    PriceConditionsLabel->setVisible(!note.isEmpty() && !app->Settings.Value("price_info_star").isEmpty());
}

void TPhotobookWizard3::FillFormatList()
{
    // The list and the two vectors are cleared together because row i of the list belongs to entry
    // i of both. An early return below leaves all three empty.
    FormatSelector->clear();
    m_formatInfoFiles.clear();
    m_formatNames.clear();
    TWOCApp* app = App();
    if (!app || !app->Products)
        return;
    const int index = app->Products->IndexOfId("Photobooks");
    const TProductItem* group = index >= 0 ? app->Products->GetItem(index) : nullptr;
    if (!group || !group->Children)
        return;
    // An empty id means that no product is active. It is tested before the comparison in the loop,
    // and the first format then stays the proposed one.
    const QByteArray current = ActiveProductInfo().Product ? ActiveProductInfo().Product->GetFullId() : QByteArray();
    int chosen = 0;
    for (int i = 0; i < group->Children->GetCount(); ++i) {
        const TProductItem* format = group->Children->GetItem(i);
        const QString folder = ExpandPathMacros(format->ResourceFolder);
        const QByteArray id = format->GetFullId();
        FormatSelector->AddOption(QDir(folder).filePath(QStringLiteral("SelectorIcon.png")), format->DisplayName, id);
        m_formatInfoFiles.push_back(ExpandPathMacros(format->InfoFile));
        m_formatNames.push_back(format->DisplayName);
        // The active product's full id begins with the id of the format it belongs to. If two
        // formats match, the later one is chosen, because the loop goes on.
        if (!current.isEmpty() && current.startsWith(id))
            chosen = i;
    }
    // Selecting the row shows its description through currentRowChanged, so both vectors have to
    // be filled before this point.
    if (FormatSelector->count() > 0)
        FormatSelector->setCurrentRow(chosen);
}

// The value is the id that FillFormatList attached to the option. With no option selected it is an
// empty byte array.
QByteArray TPhotobookWizard3::SelectedFormat() const { return FormatSelector->GetSelectedData().toByteArray(); }

// ---- Specific layout ----

void TPhotobookWizard3::FillLayoutChoice()
{
    // The old layouts are let go before the new ones replace them, because the view and
    // m_shownLayouts still refer to the areas of the old ones.
    ReleaseLayouts();
    m_layouts = m_host ? m_host->SpecificLayouts() : std::vector<TWizardLayout>{};
    // Filling the box would send a change for the first item and again for index 0. The signals
    // are held back and the list is built once, by the call at the end.
    const QSignalBlocker quiet(LayoutFilterCombo);
    LayoutFilterCombo->clear();
    LayoutFilterCombo->addItem(LanguageTextOrKey("All"), 0);
    for (int pictures : LayoutFilterCounts(m_layouts))
        LayoutFilterCombo->addItem(LayoutFilterText(pictures), pictures);
    LayoutFilterCombo->setCurrentIndex(0);
    ShowFilteredLayouts();
}

void TPhotobookWizard3::FillPhotoSizePanels()
{
    // A size chosen before stays chosen while the book offers it.
    const int before = ChosenPhotoSize(-1);
    // proposed is an index into sizes and not a size. PhotoSizeOptions fills it in; -1 stands for
    // no proposal.
    int proposed = -1;
    std::vector<int> sizes = m_host ? m_host->PhotoSizeOptions(proposed) : std::vector<int>{};
    if (sizes.empty()) {
        // The book cannot tell: large, medium and small photos, its proposal (else medium).
        sizes = {2, 1, 0};
        const int size = m_host ? m_host->DefaultPhotoSize() : -1;
        // Turns a size into its place in the list {2, 1, 0}: size 2 gives index 0, size 0 gives
        // index 2. A size outside 0 to 2 gives index 1, the medium photos.
        proposed = size >= 0 && size <= 2 ? 2 - size : 1;
    }
    if (sizes.size() > 3)
        sizes.resize(3); // three panels
    // Stored before the radio buttons are set, because ChosenPhotoSize translates the checked
    // button through this list.
    m_photoSizes = sizes;
    const QSignalBlocker quiet(OstrevoConfigCombo);
    OstrevoConfigCombo->clear();
    for (const int size : sizes)
        OstrevoConfigCombo->addItem(LanguageTextOrKey(PhotoSizeTitle(size).toUtf8()), size);
    // With two sizes offered, the third panel is hidden and its texts are left alone. Its radio
    // button can keep an old check mark, but ChosenPhotoSize does not look beyond the sizes
    // offered.
    for (int i = 0; i < 3; ++i) {
        const bool offered = size_t(i) < sizes.size();
        OstrevoPanels[i]->setVisible(offered);
        if (!offered)
            continue;
        OstrevoLabels[i]->SetLabelCaption(Tr(PhotoSizeTitle(sizes[size_t(i)]).toUtf8()));
        int minimum = 0;
        int maximum = 0;
        // Without a number of pictures per page from the host the description is emptied, so no
        // text of a former book stays in the panel.
        const bool known = m_host && m_host->PicturesPerPage(sizes[size_t(i)], minimum, maximum);
        OstrevoDescriptions[i]->SetWideCaption(known ? LanguageTextOrKey(PhotoSizeDescription(minimum, maximum).toUtf8())
                                                     : QString());
    }
    // If size 0 was chosen before and the list is {2, 1, 0}, chosen becomes 2. If the size is no
    // longer offered, find ends at the list's end and the proposal takes over, or the first entry
    // when the proposal is out of range.
    int chosen = int(std::find(sizes.begin(), sizes.end(), before) - sizes.begin());
    if (before < 0 || chosen >= int(sizes.size()))
        chosen = proposed >= 0 && proposed < int(sizes.size()) ? proposed : 0;
    // Neither line starts a count: setChecked does not send clicked, and the box's signals are
    // blocked. The callers ask for the count themselves.
    OstrevoRadios[chosen]->setChecked(true);
    OstrevoConfigCombo->setCurrentIndex(chosen);
}

int TPhotobookWizard3::ChosenPhotoSize(int none) const
{
    // The checked button's index is looked up in m_photoSizes, so the result is a size and not a
    // panel number. none is returned when nothing is checked, which lets callers tell "no choice"
    // (-1) from a default such as 1.
    for (int i = 0; i < 3 && size_t(i) < m_photoSizes.size(); ++i)
        if (OstrevoRadios[i]->isChecked())
            return m_photoSizes[size_t(i)];
    return none;
}

void TPhotobookWizard3::ReleaseLayouts()
{
    // m_shownLayouts holds the areas of m_layouts, so it is emptied first. The view works on that
    // list by address until SetAreaDefs(nullptr), and its items go last.
    m_shownLayouts.clear();
    m_shownLayoutIndexes.clear();
    m_layouts.clear();
    LayoutImageView->SetAreaDefs(nullptr);
    LayoutImageView->ClearItems();
}

void TPhotobookWizard3::ShowFilteredLayouts()
{
    const int pictures = LayoutFilterCombo->currentData().toInt();
    // The result holds positions in m_layouts. It stays beside m_shownLayouts in the same order,
    // so that a row of the view can be traced back to its layout.
    m_shownLayoutIndexes = FilterWizardLayouts(m_layouts, pictures);
    m_shownLayouts.clear();
    for (int index : m_shownLayoutIndexes)
        m_shownLayouts.push_back(m_layouts[size_t(index)].Area);
    {
        // The list's areas changed under the same list: the view starts over.
        const QSignalBlocker quiet(LayoutImageView);
        LayoutImageView->SetAreaDefs(&m_shownLayouts);
        LayoutImageView->Rebuild(true);
        // The first layout is the fallback. A layout chosen earlier is recognised by its Number
        // and not by its row, so it stays chosen although the filter has moved it to another
        // place.
        int chosen = m_shownLayouts.empty() ? -1 : 0;
        for (size_t i = 0; i < m_shownLayoutIndexes.size(); ++i)
            if (m_layouts[size_t(m_shownLayoutIndexes[i])].Number == m_chosenLayout)
                chosen = int(i);
        LayoutImageView->SetSelectedIndex(chosen);
    }
    // The selection was set with the view's signals blocked, so the follow-up is called by hand.
    LayoutChosen();
}

void TPhotobookWizard3::LayoutChosen()
{
    const int row = LayoutImageView->GetSelectedIndex();
    // With a filter that shows the layouts 2 and 5, row 1 leads to m_layouts[5]. Row -1 or a row
    // past the end counts as no choice.
    const bool chosen = row >= 0 && size_t(row) < m_shownLayoutIndexes.size();
    const TWizardLayout* layout = chosen ? &m_layouts[size_t(m_shownLayoutIndexes[size_t(row)])] : nullptr;
    // A filter without layouts leaves none chosen: the count shows no pages.
    m_chosenLayout = layout ? layout->Number : -1;
    m_chosenLayoutFrames = layout ? layout->Frames : 0;
    // A book without specific layouts gets no number at all. When there are layouts but the filter
    // shows none of them, -1 is passed on.
    if (m_host && !m_layouts.empty())
        if (IBookWizardInput* input = m_host->BookInput())
            input->SetPageLayout(m_chosenLayout);
    UpdateFillCount(false);
}

int TPhotobookWizard3::ChosenLayoutFrames() const
{
    // With an empty layout list the window has no choice to read, and the host's frame count is
    // used. Otherwise the value noted by LayoutChosen is returned, which is 0 while no layout is
    // chosen.
    if (m_layouts.empty())
        return m_host ? m_host->SpecificLayoutFrames() : 0;
    return m_chosenLayoutFrames;
}

// ---- Fill count ----

TComputeFillCountThread* TPhotobookWizard3::FillCountThread() const
{
    // The result is null before PrepareFillCount has run, and callers treat that as no worker to
    // ask or to stop.
    return m_fillInput ? m_fillInput->FillCountThread() : nullptr;
}

void TPhotobookWizard3::PrepareFillCount()
{
    // m_fillCount is created in FormCreate together with the wizard logic, so without an
    // application there is nothing to prepare.
    if (!m_fillCount)
        return;
    const TFillCountBook book = m_host ? m_host->FillCountBook() : TFillCountBook{};
    m_fillCount->PrepareForBook(book);
    // The earlier result belongs to the old book. Until the new worker has finished a pass,
    // BookFilled must not report that book's state.
    m_trialFilled = false;
    // A fresh input: the old worker ends here, and the first request counts whatever is chosen.
    m_fillInput.reset();
    m_fillInput = std::make_unique<TUserInput>();
    // The input gets the address of the window's own list, so later changes to m_chunks reach it
    // without another assignment.
    m_fillInput->Chunks = &m_chunks;
    if (!m_host)
        return;
    TTrialOptions options;
    options.FirstPageIndex = book.FirstPageIndex;
    options.MaxPageCount = book.MaxPageCount();
    // The options share the object that UpdateFillCount stores the chosen size in. A change of
    // size therefore needs no new pass and no new worker.
    options.PhotoSize = m_photoSize;
    // The worker ends before the display goes (see the destructor): its queued reports find it.
    TWizardFillCount* display = m_fillCount.get();
    // The numbers are copied into a queued call on the display, so the controls are not touched
    // from the place where the count runs.
    options.Progress = [display](int shown, int expected, int notPlaced, bool final) {
        PostCall(display, [display, shown, expected, notPlaced, final] {
            display->ShowAutomatic(shown, expected, notPlaced, final);
        });
    };
    // A host that offers no pass leaves the input without a worker. FillCountThread is then null,
    // and for the automatic layout BookFilled puts the question to the host.
    TComputeFillCountThread::TPass pass = m_host->MakeFillCountPass(options);
    if (!pass)
        return;
    // Called with the result of a finished count. The outcome is stored and shown first, and the
    // message comes last, because it keeps the handler waiting until the user has answered.
    m_fillInput->SetFillCountThread(std::move(pass), m_fillCount.get(), [this](int notPlaced, bool filled, bool warn) {
        Guarded("TPhotobookWizard3.FillCountDone", [this, notPlaced, filled, warn] {
            m_trialFilled = filled;
            m_fillCount->ShowOverflow(notPlaced);
            if (warn && notPlaced > 0)
                if (TWOCApp* app = App())
                    app->ShowMessageDialogW(BookFullText(notPlaced), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        });
    });
}

void TPhotobookWizard3::UpdateFillCount(bool warn)
{
    // The inner page shows what the count counts.
    ScheduleInnerPreview();
    // While the book is being built the count stands still. The preview is planned before this
    // test, so it follows a change even when no count can run yet.
    if (!m_wizard || !m_fillCount || !m_fillInput || m_wizard->Building())
        return;
    TWOCApp* app = App();
    // Each added photo's place in the selection, as the photo list gives them.
    MapChunksToSelection(m_chunks, m_wizard->Selection);
    const bool automatic = LayoutOstrevoRadio->isChecked();
    // Medium photos until a size is chosen.
    const int size = ChosenPhotoSize(1);
    // Mode and size go into the input before the request, since the request is what makes use of
    // them.
    m_fillInput->Mode = automatic ? TUserInput::AutomaticLayout : TUserInput::SpecificLayout;
    m_fillInput->PhotoSize = uint8_t(size);
    if (!automatic) {
        // A specific layout needs no worker: the result follows from the number of photos and the
        // frames per page, so it is known at once and the warning can be shown right here.
        m_fillCount->ShowSpecific(int(m_wizard->Selection.size()), ChosenLayoutFrames());
        if (warn && m_fillCount->OverflowCount() > 0 && app)
            app->ShowMessageDialogW(BookFullText(m_fillCount->OverflowCount()), mlLeft, mkWarning,
                                    {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    // The size is stored before the request, so the pass this request leads to does not start with
    // the former size.
    m_photoSize->store(size);
    QStringList failed;
    // Hands out the cached photo date and reports false when it is not valid, as for a file that
    // no longer exists. The files that could not be used come back in failed and are named in one
    // message.
    const auto readDate = [this](const QString& name, TDateTimeObject& date) {
        date = PhotoDate(name);
        return date.DateTime.isValid();
    };
    m_fillInput->RequestFillCount(warn, readDate, failed);
    if (!failed.isEmpty() && app)
        app->ShowMessageDialogW(FilesNotAddedText(failed), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
}

// ---- Photos ----

void TPhotobookWizard3::AddPictures(bool all)
{
    // One setting answers both questions. Without a wizard it is false, and the longer form then
    // returns at once.
    const bool ask = m_wizard && m_wizard->Settings().AskAboutDuplicates;
    AddPictures(all, ask, ask);
}

TECImageView* TPhotobookWizard3::SourceView() const
{
    // isHidden tells whether the view itself was hidden, not whether it can be seen now. isVisible
    // would be false while another tab or page is in front, and the folder view would be taken by
    // mistake.
    return !ImportImageView->isHidden() ? ImportImageView : PictureSelectImageView;
}

void TPhotobookWizard3::AddPictures(bool all, bool clear, bool ask)
{
    if (!m_wizard)
        return;
    // The test comes before the photos are read, so with a full book nothing is added, not even
    // the part that might still fit. The setting AllowAddWhenFull switches this off.
    if (!m_wizard->Settings().AllowAddWhenFull && BookFull()) {
        if (TWOCApp* app = App())
            app->ShowMessageDialogW(LanguageTextOrKey(kBookFullNoAddText), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    TECImageView* from = SourceView();
    // True for all gives the names in the whole view, false those of the selected photos. An empty
    // result still runs through the steps below but adds nothing.
    const QStringList names = from->GetFileNames(all);
    // Photos already chosen are skipped, unless the customer, asked, wants them twice.
    bool addDuplicates = false;
    // The question is asked once for the whole batch, and just when at least one name is already
    // chosen. Without ask, duplicates are skipped silently because addDuplicates stays false.
    if (ask && std::any_of(names.begin(), names.end(),
                           [this](const QString& name) { return m_wizard->Selection.contains(name); })) {
        TWOCApp* app = App();
        const int answer = app ? app->ShowMessageDialogW(LanguageTextOrKey(kDuplicatesQuestionText), mlLeft,
                                                          mkConfirmation,
                                                          {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo, TAppMsgDlgBtn::bCancel},
                                                          0, 0)
                               : kMrNo;
        // Cancel, or closing the question, stops before anything has changed. Yes adds the photos
        // again, No adds those that are not chosen yet. Without an application the answer counts
        // as No.
        if (answer != kMrYes && answer != kMrNo)
            return;
        addDuplicates = answer == kMrYes;
    }
    const uint8_t order = SortAlphabeticallyRB->isChecked() ? TImageListChunk::ByName : TImageListChunk::ByDate;
    // Selection and m_chunks are extended together, and the order is worked out afterwards from
    // both. Changing one without the other would let the book's order drift from the list shown.
    AddWizardPictures(m_wizard->Selection, m_chunks, names, order, addDuplicates);
    m_wizard->Selection = OrderedSelection();
    ShowSelection();
    UpdateFillCount(m_wizard->Settings().ImmediateWarningIfFull);
    // Cleared after the adding, because the names were read from this selection. The buttons are
    // renewed last, so they see the cleared state.
    if (clear)
        from->ClearSelection();
    UpdatePhotoButtons();
}

void TPhotobookWizard3::CompositionPhotosDeleted(const QStringList& names)
{
    if (!m_wizard)
        return;
    // One photo of the selection per deleted cell: a photo chosen twice keeps its other place.
    for (const QString& name : names)
        m_wizard->Selection.removeOne(name);
    // The chunks are brought in line before ReorderSelection, which sorts by them and then fills
    // the view again.
    RemoveNamesFromChunks(m_chunks, names);
    ReorderSelection();
}

void TPhotobookWizard3::UpdatePhotoButtons()
{
    // A view may report before the window has made all its tabs (the composition's made last).
    if (!RemovePicSelectionCountLabel)
        return;
    TECImageView* source = SourceView();
    const int images = source->GetImageCount();
    const int selected = source->GetSelectedCount();
    // The four buttons form two pairs in the same two places. With nothing selected the "all" pair
    // shows, with a selection the other; an empty view shows neither, since selected and images
    // are both 0.
    AddAllButton->setVisible(images > 0 && selected == 0);
    RemoveAllButton->setVisible(images > 0 && selected == 0);
    AddSelectionButton->setVisible(selected > 0);
    RemoveSelectionButton->setVisible(selected > 0);
    AddPicSelectionCountLabel->SetWideCaption(SelectionCountCaption(selected, images));
    TWOCApp* app = App();
    // The application can reword a caption to suit the current photo source; without it the plain
    // translation is used.
    const auto caption = [app](const char* text) {
        return WideToUtf8(app ? app->TranslateSourceCaption(text) : LanguageTextOrKey(text));
    };
    AddPicturesButton->SetCaption(caption("Add photos"));
    RemovePicturesButton->SetCaption(caption("Remove photos"));
    AddPicturesButton->setEnabled(images > 0);
    AddAllPicturesButton->setEnabled(images > 0);
    // The remove buttons depend on the composition and not on the source view: as long as no photo
    // is chosen there is nothing to take out.
    const int chosen = PicturesImageView->GetImageCount();
    RemovePicturesButton->setEnabled(chosen > 0);
    const int chosenSelected = PicturesImageView->GetSelectedCount();
    PicturesRemoveSelectionButton->setEnabled(chosenSelected > 0);
    RemovePicSelectionCountLabel->SetWideCaption(SelectionCountCaption(chosenSelected, chosen));
    RemovePicRemovePicturesButton->SetCaption(caption("Remove photos"));
    RemovePicRemovePicturesButton->setEnabled(chosen > 0);
}

bool TPhotobookWizard3::StaticLayoutsDisabled() const
{
    const TWOCApp* app = App();
    // Without an application or without the setting the layouts are available.
    return app && app->GetBoolSetting("disable_static_layouts", false);
}

// ---- Backgrounds ----

void TPhotobookWizard3::FillBackgroundChoice()
{
    TWOCApp* app = App();
    TBackgroundList* stock = app ? app->Backgrounds.get() : nullptr;
    // Index 0 is the entry for all backgrounds. The box, this list and, without a stock list,
    // m_backgroundFolders share their indexes, so entries must not be added to one alone.
    m_backgroundCategories = QStringList{LanguageTextOrKey("All ")};
    m_backgroundFolders.clear();
    if (stock) {
        // Keywords that start with # are kept out of the box.
        for (const QString& name : stock->GetFilterValues(bftKeywords))
            if (!name.startsWith(u'#'))
                m_backgroundCategories << name;
    } else {
        // Without the lab's list the backgrounds folder's sub-folders are the categories.
        m_backgroundFolders = QStringList{QString()} + ListBackgroundFolders(ExpandPathMacros(kBackgroundRoot));
        // The first element of m_backgroundFolders just keeps the place of the entry for all
        // backgrounds, which the categories have already. Skipping it keeps category i and folder
        // i together.
        m_backgroundCategories += m_backgroundFolders.mid(1);
    }
    {
        // The box is emptied and filled without signals; otherwise the backgrounds would be listed
        // several times. ShowBackgrounds is called once, after the block.
        const QSignalBlocker quiet(BkGndCombo);
        BkGndCombo->clear();
        for (const QString& name : m_backgroundCategories)
            BkGndCombo->addItem(ExpandTextTags(name, 0));
        BkGndCombo->setCurrentIndex(0);
    }
    ShowBackgrounds();
}

void TPhotobookWizard3::ShowBackgrounds()
{
    // An empty box has index -1; it is taken as the entry for all backgrounds.
    const int index = std::max(0, BkGndCombo->currentIndex());
    TWOCApp* app = App();
    TBackgroundList* stock = app ? app->Backgrounds.get() : nullptr;
    // The choice is read before the list is filled again, because the view's selection goes with
    // its old contents.
    const QString chosen = BkInnerImageView->FirstSelectedFileImage();
    QStringList files;
    if (stock) {
        const TProductItem* product = ActiveProductInfo().Product;
        // The list is narrowed by category and by product. The product's full id is used when the
        // product is known, else the id noted with the active product.
        files = stock->GetFilteredBackgrounds(bftKeywords, m_backgroundCategories.value(index),
                                              product ? product->GetFullId() : ActiveProductInfo().ProductId);
    } else {
        files = BackgroundFilesForItem(ExpandPathMacros(kBackgroundRoot), m_backgroundFolders, index);
    }
    BkInnerImageView->AddImageFiles(files, false, false);
    // The one chosen before stays chosen; else the lab's default when it is listed.
    QString wanted = chosen;
    if (wanted.isEmpty() && stock && stock->DefaultBackground)
        wanted = stock->DefaultBackground->ExpandedFileName;
    // The position is searched in the new list. A background that the chosen category does not
    // contain gives -1, and nothing is selected.
    const int at = wanted.isEmpty() ? -1 : int(BkInnerImageView->GetFileNames(true).indexOf(wanted));
    if (at >= 0)
        BkInnerImageView->SelectImage(at, false);
}

QString TPhotobookWizard3::ChosenBackground() const
{
    // The choice made in the view comes first, then the stock list's default, then its first
    // entry. With none of them the result is empty, so a user who does not open the tab still gets
    // the stock background.
    const QString chosen = BkInnerImageView->FirstSelectedFileImage();
    if (!chosen.isEmpty())
        return chosen;
    const TWOCApp* app = App();
    const TBackgroundList* stock = app ? app->Backgrounds.get() : nullptr;
    if (!stock)
        return {};
    if (stock->DefaultBackground)
        return stock->DefaultBackground->ExpandedFileName;
    return stock->Count() > 0 ? stock->Items(0)->ExpandedFileName : QString();
}

void TPhotobookWizard3::RemovePictures(TECImageView* from, bool all)
{
    if (!m_wizard || !from)
        return;
    // The composition view holds the selection itself: "all" there empties it.
    const QStringList names = from->GetFileNames(all);
    // removeAll takes out repeated photos as well, so a name removed here is gone completely.
    // CompositionPhotosDeleted differs: there one place is given up per deleted cell.
    for (const QString& name : names)
        m_wizard->Selection.removeAll(name);
    RemoveNamesFromChunks(m_chunks, names);
    ReorderSelection();
}

QStringList TPhotobookWizard3::OrderedSelection()
{
    if (!m_wizard)
        return {};
    // The mode is passed because the two layouts order differently: the sort buttons count for a
    // specific layout, while the automatic one goes by date.
    const uint8_t mode = LayoutOstrevoRadio->isChecked() ? TUserInput::AutomaticLayout : TUserInput::SpecificLayout;
    const uint8_t order = SortAlphabeticallyRB->isChecked() ? TImageListChunk::ByName : TImageListChunk::ByDate;
    // Returns the new order and leaves the assignment to the caller. The dates come through
    // PhotoDate, whose cache keeps repeated sorting from reading the files again.
    return OrderWizardSelection(m_wizard->Selection, m_chunks, mode, order, m_wizard->Settings().Version,
                                [this](const QString& name) { return PhotoDate(name).DateTime; },
                                GroupPhotosByEvents);
}

void TPhotobookWizard3::ReorderSelection()
{
    if (!m_wizard)
        return;
    // The order of the steps matters: the views and the count read Selection, so it is replaced
    // before they are renewed.
    m_wizard->Selection = OrderedSelection();
    ShowSelection();
    UpdateFillCount(false);
}

TDateTimeObject TPhotobookWizard3::PhotoDate(const QString& name)
{
    // The first answer is kept for the life of the window, including the empty one for a file that
    // was missing. A photo changed on disk meanwhile keeps its former date.
    const auto known = m_dates.constFind(name);
    if (known != m_dates.constEnd())
        return *known;
    TDateTimeObject date;
    if (QFileInfo(name).isFile()) {
        bool fromExif = false;
        TMetaDataSource* metaData = GetMetaDataSource();
        // A result of 0 days means that no date was found, or that there is no source for it. The
        // file's last change is used then, and FromExif is not set.
        const double days = metaData ? metaData->GetImageDate(name, fromExif, false) : 0;
        if (days != 0) {
            date.DateTime = DaysToDateTime(days);
            date.FromExif = fromExif;
        } else {
            date.DateTime = QFileInfo(name).lastModified();
        }
    }
    // An unset date is stored too, so a missing file is not looked for again at the next sort.
    m_dates.insert(name, date);
    return date;
}

void TPhotobookWizard3::ShowSelection()
{
    // Without a wizard an empty list is shown. The reference keeps the temporary alive to the end
    // of the function.
    const QStringList& selection = m_wizard ? m_wizard->Selection : QStringList();
    PicturesImageView->AddImageFiles(selection, false, false);
    PicturesCountLabel->SetLabelCaption(
        WideToUtf8(LanguageTextOrKey("%d pictures selected for your photobook").replace(QLatin1String("%d"), QString::number(selection.size()))));
    SelectionCountLabel->SetWideCaption(
        LanguageTextOrKey(kChosenCountText).replace(QLatin1String("%d"), QString::number(selection.size())));
    // The photo views mark the chosen photos as used.
    GetFileUsageDB()->InvalidateUsage();
    UpdatePhotoButtons();
}

void TPhotobookWizard3::FillSourceEntries()
{
    TWOCApp* app = App();
    if (app)
        FillSourceMenu(*app, m_sourceMenu, nullptr);
    const QList<QAction*> items = m_sourceMenu->actions();
    for (QAction* item : items) {
        // The menu is filled afresh, so the check marks are set again as well. The mark goes to
        // the clipboard while that is shown, else to the folder source remembered last.
        item->setCheckable(true);
        item->setChecked(item->data().toInt() == (m_clipboardShown ? kClipboardSource : m_folderSource));
    }
    // The clipboard entry only while the clipboard holds pictures.
    if (QAction* clipboard = ClipboardSourceAction())
        clipboard->setVisible(app && IsImageClipboardAvailable(*app));
}

QAction* TPhotobookWizard3::ClipboardSourceAction() const
{
    // The entry is found by its source number and not by its text, which depends on the language.
    // A menu without that entry gives null.
    for (QAction* item : m_sourceMenu->actions())
        if (item->data().toInt() == kClipboardSource)
            return item;
    return nullptr;
}

void TPhotobookWizard3::ShowPictureSource(bool clipboard)
{
    TWOCApp* app = App();
    // The request for the clipboard is honoured just while it holds pictures. Otherwise the
    // folders are shown, so the tab does not end up with an empty clipboard view.
    clipboard = clipboard && app && IsImageClipboardAvailable(*app);
    m_clipboardShown = clipboard;
    ImportImageView->setVisible(clipboard);
    PictureSelectImageView->setVisible(!clipboard);
    // The tree stays in sight but cannot be used, because choosing a folder would change a view
    // that is hidden.
    TreeView->setEnabled(!clipboard);
    Splitter->setVisible(!clipboard);
    // The folders' caption names the tree's root ("My Computer", "My Pictures").
    QString caption;
    if (clipboard) {
        caption = LanguageTextOrKey("Clipboard");
    } else {
        // The tree's root decides which of the two folder sources is current. A root that is
        // neither, or a missing server, leaves the source remembered before.
        ITreeViewServer* server = app ? app->GetTreeViewServer() : nullptr;
        if (server && server->IsRootHomeFolder())
            m_folderSource = kPicturesSource;
        else if (server && server->IsRootDesktop())
            m_folderSource = kComputerSource;
        caption = LanguageTextOrKey(m_folderSource == kPicturesSource ? "My Pictures" : "My Computer");
    }
    FolderButton->SetCaption(WideToUtf8(caption));
    if (app) {
        // The zoom slider and the application's current view follow the view shown.
        TECImageView* shown = clipboard ? ImportImageView : PictureSelectImageView;
        // The view that becomes active is the visible one, so the rotation actions, which work on
        // the active view, turn the photos the user sees.
        if (app->ActiveImageView != static_cast<IImageViewEx*>(shown))
            app->SetActiveImageView(shown);
    }
    // The pictures are fetched after the view has been made visible and active. The cast is valid
    // because BuildPhotosTab created this view as a TWizardImportView.
    if (clipboard)
        ShowExternalPictures(*static_cast<TWizardImportView*>(ImportImageView));
    UpdatePhotoButtons();
}

void TPhotobookWizard3::PreparePictureSelectMenu()
{
    TECImageView* view = !ImportImageView->isHidden() ? ImportImageView : PictureSelectImageView;
    const bool selected = view->GetSelectedCount() > 0;
    for (QAction* item : PictureSelectMenu->actions()) {
        // Entries are told apart by object name, as given in BuildPhotosTabMenus. Separators and
        // rotation actions match none of the names and keep their own state.
        const QString name = item->objectName();
        if (name == QLatin1String("MenuAddSelection") || name == QLatin1String("MenuRemoveSelection"))
            item->setEnabled(selected);
        else if (name == QLatin1String("MenuSelectAll"))
            item->setEnabled(view->GetImageCount() > 0);
    }
}

void TPhotobookWizard3::PreparePicturesMenu()
{
    const bool any = PicturesImageView->GetImageCount() > 0;
    // "Delete selected pictures" is also enabled without a selection, because
    // DeleteCompositionPictures then offers to remove the whole composition.
    for (QAction* item : PicturesMenu->actions())
        item->setEnabled(any);
}

void TPhotobookWizard3::DeleteCompositionPictures()
{
    // With a selection there is no question, as the user has already pointed out the photos.
    if (PicturesImageView->GetSelectedCount() > 0) {
        RemovePictures(PicturesImageView, false);
        return;
    }
    if (PicturesImageView->GetImageCount() == 0)
        return;
    // Nothing selected: all of them, once the user agrees (or agreed for good before).
    TWOCApp* app = App();
    // Anything but Yes leaves the photos alone, and so does a missing application, because nobody
    // could be asked. The last argument is the key under which a lasting answer is kept.
    if (app && app->ShowMessageDialog("No photo is selected. Would you like to remove all photos?", mlLeft,
                                      mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 400, 300,
                                      Tr("Do not show this message anymore."),
                                      "PBWizardRemoveAllPicturesWarning") == kMrYes)
        RemovePictures(PicturesImageView, true);
}

void TPhotobookWizard3::FollowPictureSource()
{
    TWOCApp* app = App();
    ITreeViewServer* server = app ? app->GetTreeViewServer() : nullptr;
    // Without a tree server the window stays with the source it shows now. In either case
    // ShowPictureSource checks again whether the clipboard has pictures.
    ShowPictureSource(server ? server->IsRootChangedElsewhere() : m_clipboardShown);
}

void TPhotobookWizard3::PopupSourceMenu()
{
    // Filled before it opens, so that the check mark and the clipboard entry match the state at
    // this moment.
    FillSourceEntries();
    m_sourceMenu->popup(FolderButton->mapToGlobal(QPoint(0, FolderButton->height())));
}

// ---- Page pictures ----

QColor TPhotobookWizard3::PreviewBackground() { return QColor(0xF0, 0xF0, 0xF0); }

void TPhotobookWizard3::UpdateCoverPreview()
{
    if (!m_host || !m_wizard)
        return;
    // The photo selected on the cover page comes first, then the first chosen photo. With no
    // photos at all the host gets an empty name and the page is drawn with the title alone.
    QString photo = CoverPicImageView->FirstSelectedFileImage();
    if (photo.isEmpty())
        photo = m_wizard->Selection.value(0);
    const QImage picture =
        m_host->CoverPreview(PictureRoom(CoverPreviewImage), photo, CoverTextEdit->text(), PreviewBackground());
    // A null picture clears the label, so the page of a former format does not stay in sight.
    CoverPreviewPicture->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TPhotobookWizard3::UpdateInnerPreview()
{
    // Drawing now makes a planned drawing unnecessary: the queued call finds the flag cleared and
    // returns.
    m_innerPreviewDue = false;
    if (!m_host || !m_wizard)
        return;
    // The photos in the order the book takes them.
    MapChunksToSelection(m_chunks, m_wizard->Selection);
    // The picture is made for the room inside the panel and with the layout kind chosen now, so a
    // change of either needs a new drawing.
    const QImage picture = m_host->InnerPagesPreview(PictureRoom(InnerPreviewImage), m_wizard->Selection,
                                                     LayoutManualRadio->isChecked(), PreviewBackground());
    InnerPreviewPicture->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TPhotobookWizard3::ScheduleInnerPreview()
{
    // Several calls within one event lead to a single drawing. Adding photos, for example, can
    // reach this method more than once before the event loop runs again.
    if (m_innerPreviewDue)
        return;
    m_innerPreviewDue = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is already cleared when UpdateInnerPreview has drawn in the meantime or when
        // the window is being destroyed.
        if (!m_innerPreviewDue)
            return;
        m_innerPreviewDue = false;
        // Drawn when it can be seen; the layout tab draws it when it is shown.
        if (ContentPanel->currentWidget() == InsidePage && InsideTabs->currentWidget() == LayoutPage)
            Guarded("TPhotobookWizard3.InnerPreview", [this] { UpdateInnerPreview(); });
    });
}

// ---- Handlers ----

void TPhotobookWizard3::SortChronologicallyLabelClick() { SortChronologicallyRB->setChecked(true); }

// Checking the button sends toggled, which reorders the photos. A click on the label of the sort
// already chosen changes nothing and starts no sort.
void TPhotobookWizard3::SortAlphabeticallyLabelClick() { SortAlphabeticallyRB->setChecked(true); }

void TPhotobookWizard3::LayoutManualRadioClick()
{
    // A click on the label comes here without having touched the button, so the check mark is set
    // here too. After a click on the button itself the call has no effect.
    LayoutManualRadio->setChecked(true);
    LayoutSidePanel->setCurrentWidget(ClassicLayoutPage);
    // The sort buttons' choice now orders the photos.
    ReorderSelection();
}

void TPhotobookWizard3::LayoutOstrevoRadioClick()
{
    // Also called from FormCreate and SetUpPhotosPage, where no click has set the button. It is
    // checked before the reordering, because OrderedSelection reads it to find the mode.
    LayoutOstrevoRadio->setChecked(true);
    LayoutSidePanel->setCurrentWidget(OstrevoLayoutPage);
    OstrevoLayoutPageEnter();
    // Automatic layout places the photos by date.
    ReorderSelection();
}

// The three panels are the visible choice. The hidden box still follows them, and its item count
// limits the tags that are accepted.
void TPhotobookWizard3::OstrevoLayoutPageEnter() { OstrevoConfigCombo->hide(); }

void TPhotobookWizard3::OstrevoPicPerPageSelectionClick(QWidget* sender)
{
    if (!sender)
        return;
    if (qobject_cast<TECLabel*>(sender)) {
        // The radio button stands just before its label in OstrevoOptions. The first entry has
        // nothing before it, so it is excluded along with labels that are not in the list. click()
        // then comes back here with the radio button as sender.
        const auto at = std::find(OstrevoOptions.begin(), OstrevoOptions.end(), sender);
        if (at != OstrevoOptions.begin() && at != OstrevoOptions.end())
            if (auto* radio = qobject_cast<QAbstractButton*>(*(at - 1)))
                radio->click();
        return;
    }
    const int tag = GetControlTag(sender);
    // The box has one item per size offered, so with two sizes the tags 0 and 1 pass and 2 is
    // refused.
    if (tag < 0 || tag >= OstrevoConfigCombo->count())
        return;
    OstrevoConfigCombo->setCurrentIndex(tag);
    // Needed when the panel was clicked and not the button. It sends no clicked signal, so the
    // handler does not call itself.
    OstrevoRadios[tag]->setChecked(true);
    UpdateFillCount(false);
}

void TPhotobookWizard3::ActionSelectAllExecute()
{
    // The shortcut holds for the whole window, but it has a meaning on the photos page alone; the
    // other pages ignore it. There the current tab decides which view is selected completely.
    if (ContentPanel->currentWidget() != InsidePage)
        return;
    if (InsideTabs->currentWidget() == PictureSelectPage)
        (!ImportImageView->isHidden() ? ImportImageView : PictureSelectImageView)->SelectAll();
    else if (InsideTabs->currentWidget() == PicturesPage)
        PicturesImageView->SelectAll();
}

bool TPhotobookWizard3::FormCloseQuery()
{
    // Without the wizard logic, or while it does not guard its state, the window closes without a
    // question.
    if (!m_wizard || !m_wizard->CloseGuard())
        return true;
    TWOCApp* app = App();
    return app && app->ShowMessageDialog(kCloseQuestion, mlLeft, mkConfirmation,
                                         {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0) == kMrYes;
}

void TPhotobookWizard3::UpdateGroupingCaptions()
{
    TWOCApp* app = App();
    const QByteArray caption = app && app->DataModule ? app->DataModule->GetGroupCriterionCaption() : QByteArray();
    // Both buttons show the one grouping that the application applies to its views, so the second
    // takes the text from the first.
    GroupingButton->SetCaption(caption.isEmpty() ? QByteArray("None") : caption);
    CoverGroupingButton->SetCaption(GroupingButton->Caption());
}

void TPhotobookWizard3::RequestEnabled(bool enabled)
{
    // While the book is being built this request is ignored, so outside code cannot switch the
    // window on again in the middle of it.
    if (m_wizard && m_wizard->Building())
        return;
    setEnabled(enabled);
}

// ---- Events ----

bool TPhotobookWizard3::event(QEvent* e)
{
    // The cast to int allows the program's own message numbers as cases beside Qt's event types.
    // Messages handled completely return true; the activation event breaks out and still reaches
    // the base class.
    switch (int(e->type())) {
    case QEvent::WindowActivate:
        // Back in the window: the control the user left.
        if (m_lastFocus && m_lastFocus->isVisible() && m_lastFocus->isEnabled())
            QTimer::singleShot(0, m_lastFocus.data(), [w = m_lastFocus] {
                // The focus is set after the activation has been dealt with. The control can be
                // gone by then, and the copied pointer reads null in that case.
                if (w)
                    w->setFocus(Qt::ActiveWindowFocusReason);
            });
        break;
    case kPictureImportMessage:
        // Pictures handed over: the clipboard view shows them.
        Guarded("TPhotobookWizard3.PictureImport", [this] {
            TWOCApp* app = App();
            const bool available = app && IsImageClipboardAvailable(*app);
            if (QAction* clipboard = ClipboardSourceAction())
                clipboard->setVisible(available);
            // The clipboard view is filled even while the folders are shown, but the source does
            // not change here. Switching over is left to the message about the changed source.
            if (available)
                ShowExternalPictures(*static_cast<TWizardImportView*>(ImportImageView));
            UpdatePhotoButtons();
        });
        return true;
    case kPictureSourceChangedMessage:
        // The tree's root changed: the clipboard while it is the source and holds pictures,
        // else the folders.
        Guarded("TPhotobookWizard3.PictureSource", [this] {
            FollowPictureSource();
        });
        return true;
    case kViewGroupingChangedMessage:
        UpdateGroupingCaptions();
        return true;
    case kFileUsageUpdateMessage:
        // The registry rebuilds its index: every chosen photo is used once by the wizard.
        Guarded("TPhotobookWizard3.FileUsage", [this, e] {
            // The message carries the registry as a number in WParam. If the event is not the
            // expected message the pointer is null, and nothing is added.
            TWOCMessage* message = AsWOCMessage(e, kFileUsageUpdateMessage);
            auto* registry = message ? reinterpret_cast<TFileUsageDB*>(message->WParam) : nullptr;
            if (!m_wizard || registry == nullptr)
                return;
            // One entry serves for all the names. A photo chosen twice is added twice, since the
            // loop follows the selection and not a set of names.
            TFileUsageEntry entry;
            entry.Group = kWizardUsageGroup;
            entry.Id = -1;
            entry.Count = 1;
            for (const QString& name : m_wizard->Selection)
                registry->AddUsage(name, entry);
        });
        return true;
    default:
        break;
    }
    return TUnicodeForm::event(e);
}

void TPhotobookWizard3::done(int result)
{
    Guarded("TPhotobookWizard3.Closing", [this] {
        // The wizard logic is told before the base class ends the dialog, while the controls still
        // hold the user's input. This applies to every result, not just to OK.
        if (m_wizard)
            m_wizard->Closing();
    });
    TUnicodeForm::done(result);
}

void TPhotobookWizard3::closeEvent(QCloseEvent* e)
{
    // Starts as true, so that a question that fails with an exception does not lock the user into
    // the window.
    bool close = true;
    Guarded("TPhotobookWizard3.FormCloseQuery", [this, &close] { close = FormCloseQuery(); });
    if (!close) {
        e->ignore();
        return;
    }
    TUnicodeForm::closeEvent(e);
}

bool TPhotobookWizard3::eventFilter(QObject* watched, QEvent* e)
{
    // These two events report that the check box itself was shown or hidden, also while its parent
    // is not on the screen. The label keeps in step without the wizard logic knowing about it.
    if (watched == TurnWizardOffCheckbox && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
        TurnWizardOffLabel->setVisible(e->type() == QEvent::ShowToParent);
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // A release counts as a click when it is the left button and still lies inside the widget.
        // Moving off the label before letting go cancels the click, as with a button.
        if (widget && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            Guarded("TPhotobookWizard3.LabelClick", [this, widget] {
                if (widget == SortChronologicallyLabel)
                    SortChronologicallyLabelClick();
                else if (widget == SortAlphabeticallyLabel)
                    SortAlphabeticallyLabelClick();
                else if (widget == LayoutOstrevoLabel)
                    LayoutOstrevoRadioClick();
                else if (widget == LayoutManualLabel)
                    LayoutManualRadioClick();
                else if (widget == TurnWizardOffLabel)
                    TurnWizardOffCheckbox->toggle();
                else
                    OstrevoPicPerPageSelectionClick(widget);
            });
            // The event is not held back: the label or panel still gets its own release.
            return false;
        }
    }
    return TUnicodeForm::eventFilter(watched, e);
}

// ---- IWizardHost ----

bool TPhotobookWizard3::CoverHasFramesOrText() const { return m_host && m_host->CoverHasFramesOrText(); }
void TPhotobookWizard3::ApplySelectedFormat()
{
    // The old format's layouts go with it: the view lets go of them first.
    ReleaseLayouts();
    // The host changes the format first; the steps below then read its sizes, layouts and book.
    if (m_host)
        m_host->ApplyFormat(SelectedFormat());
    // The new format's sizes, layouts and book: the count starts over.
    PrepareFillCount();
    // The new layouts and sizes are in place before the final count. On the way LayoutChosen can
    // already ask for a count, which is why PrepareFillCount comes ahead of both.
    FillLayoutChoice();
    FillPhotoSizePanels();
    UpdateFillCount(false);
}
void TPhotobookWizard3::BuildBook()
{
    if (m_host)
        m_host->BuildBook();
}
void TPhotobookWizard3::StopFillCount()
{
    if (TComputeFillCountThread* thread = FillCountThread()) {
        // The worker is asked to stop, and the loop waits until it has done so. Events are served
        // for up to 10 ms at a time, so other handlers of the window can run during the wait.
        thread->AbortPass();
        // The pass stops at its next check; its queued reports are served meanwhile.
        while (thread->Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (m_host)
        m_host->StopFillCount();
}
bool TPhotobookWizard3::BookFull() const
{
    // Without a size to measure against nothing is full.
    if (!m_wizard || !m_fillCount || m_fillCount->Book().Options.empty())
        return false;
    // Not strict: a book whose pages are all taken is full even when every photo found a place.
    const bool automatic = LayoutOstrevoRadio->isChecked();
    // IsBookFull also reports how many photos are left over; the number is not needed here, but
    // the parameter has to be given.
    int leftOver = 0;
    return IsBookFull(automatic ? TUserInput::AutomaticLayout : TUserInput::SpecificLayout, false,
                      int(m_wizard->Selection.size()), ChosenLayoutFrames(), m_fillCount->Book().Capacity(),
                      m_fillCount->CurrentPageCount(), leftOver);
}

bool TPhotobookWizard3::BookFilled() const
{
    const bool automatic = LayoutOstrevoRadio->isChecked();
    // Without a count of its own the host answers.
    if (!m_fillCount || !m_wizard || (automatic ? !FillCountThread() : m_fillCount->Book().Options.empty()))
        return !m_host || m_host->BookFilled();
    // The worker's last finished count gives the answer. Until the first one has ended it is
    // false, which PrepareFillCount sets.
    if (automatic)
        return m_trialFilled;
    // A specific layout sizes the book for its photos: it is filled once they need the
    // smallest size's pages.
    const int perPage = ChosenLayoutFrames();
    const TFillCountBook& book = m_fillCount->Book();
    // With a MinPageCount of 24 and 2 fixed pages, the page count shown has to reach 26. Needed is
    // 0 when there are no photos or no frames to fill, and the book then does not count as filled.
    const TSpecificFillCount count = SpecificFillCount(int(m_wizard->Selection.size()), perPage, book.Capacity());
    return count.Needed > 0 && book.Shown(count.Needed) >= book.MinPageCount() + book.FixedPages;
}
int TPhotobookWizard3::LeftOverCount() const
{
    // The display's count has priority, since it covers both kinds of layout. The host is asked
    // just when there is no display.
    if (m_fillCount)
        return m_fillCount->OverflowCount();
    return m_host ? m_host->LeftOverCount() : 0;
}
// The header and the XNF pages are the window's: they show whatever the host is.
void TPhotobookWizard3::ShowHeaderPicture(const QByteArray& name)
{
    // A page without a picture of its own keeps the one shown before.
    if (!name.isEmpty())
        HeaderButton->SetIndivImageID(name);
}
void TPhotobookWizard3::ShowHeaderCaption(const QString& caption)
{
    // A page without a caption of its own shows the window's name.
    HeaderButton->SetCaption(caption.isEmpty() ? Tr("Photobook-Wizard") : Tr(WideToUtf8(caption)));
}
void TPhotobookWizard3::LoadXnf(TWizardPage page, const QString& fileName)
{
    // The introduction and the finish page show files of this kind. For other pages viewer is null
    // and the request is dropped.
    TXNFViewer* viewer = page == TWizardPage::Intro ? IntroXNFViewer : page == TWizardPage::Finish ? FinishXNFViewer : nullptr;
    if (viewer)
        viewer->SetXNFFile(fileName);
}
void TPhotobookWizard3::SetUpPhotosPage()
{
    // The input has to exist before the layouts and sizes are filled in, because choosing the
    // first layout already asks for a count, and that would be dropped without it.
    PrepareFillCount();
    FillLayoutChoice();
    FillPhotoSizePanels();
    FillBackgroundChoice();
    // Without static layouts the automatic layout is the only one: no choice is offered.
    if (StaticLayoutsDisabled()) {
        for (QWidget* choice : {static_cast<QWidget*>(LayoutOstrevoRadio), static_cast<QWidget*>(LayoutOstrevoLabel),
                                static_cast<QWidget*>(LayoutManualRadio), static_cast<QWidget*>(LayoutManualLabel)})
            choice->hide();
        // The mode is set explicitly: a specific layout chosen earlier must not stay in force once
        // its buttons are hidden.
        LayoutOstrevoRadioClick();
    }
    // The folder tree serves this page now: it opens the folder the user looked at last (else the
    // customer's pictures folder), and the photos tab shows the application's photo source. Above
    // the folder's photos the bar that offers to turn the photos whose camera says how to.
    if (TWOCApp* app = App()) {
        app->AddRotationBar(InfoBarPlaceholderPanel, PictureSelectImageView);
        ITreeViewServer* server = app->GetTreeViewServer();
        // The tree that was served before is noted so that the destructor can give the service
        // back. On a second visit the wizard's own tree is the bound one, and the earlier note is
        // kept.
        if (server && server->BoundTreeView() != TreeView)
            m_formerTree = server->BoundTreeView();
        app->RegisterTreeView(TreeView, true);
    }
    // Comes after the registration, because the source shown depends on the root the tree server
    // reports.
    FollowPictureSource();
    if (m_host)
        m_host->SetUpPhotosPage();
}
void TPhotobookWizard3::FillCoverPage()
{
    // Every visit: the cover photo is one of the photos chosen now, the first one at first; the
    // title is proposed while there is none.
    if (m_wizard) {
        // The chosen photo is noted before the view is filled again, since the old selection goes
        // with the old contents.
        const QString chosen = CoverPicImageView->FirstSelectedFileImage();
        CoverPicImageView->AddImageFiles(m_wizard->Selection, false, false);
        // A photo that is no longer chosen gives -1, which is raised to 0 and so selects the first
        // photo. If it now stands fourth, index 3 is selected and the choice survives the new
        // order.
        const int at = std::max<int>(0, int(m_wizard->Selection.indexOf(chosen)));
        if (!m_wizard->Selection.isEmpty())
            CoverPicImageView->SelectImage(at, false);
    }
    if (CoverTextEdit->text().isEmpty()) {
        // Setting the proposal would start the typing pause and draw the cover a second time. The
        // drawing at the end of this method already shows it.
        const QSignalBlocker quiet(CoverTextEdit);
        CoverTextEdit->setText(CoverTitleOrProposed(QString()));
    }
    if (m_host)
        m_host->FillCoverPage();
    UpdateCoverPreview();
}
void TPhotobookWizard3::StoreInput(TWizardPage page)
{
    if (!m_host)
        return;
    if (IBookWizardInput* input = m_host->BookInput()) {
        // TWizardPage::None stands for every page at once. Otherwise a page stores just its own
        // part, and the values of the other pages stay as they were.
        const bool all = page == TWizardPage::None;
        if (all || page == TWizardPage::Cover) {
            input->SetCoverText(WideToUtf8(StoredCoverTitle(CoverTextEdit->text())));
            const QStringList cover = CoverPicImageView->GetFileNames(false);
            // With no photo selected the list is empty and value(0) gives an empty name instead of
            // reading past the end.
            input->SetCoverPicture(cover.value(0));
        }
        if (all || page == TWizardPage::Inside) {
            // Without static layouts the mode is automatic whatever the buttons say, which matches
            // the choice hidden in SetUpPhotosPage.
            input->SetLayoutMode(LayoutOstrevoRadio->isChecked() || StaticLayoutsDisabled()
                                     ? TUserInput::AutomaticLayout
                                     : TUserInput::SpecificLayout);
            // -1 means that no size is checked, and the input then keeps its own. Passing on a
            // default here would look like a choice made by the user.
            if (const int size = ChosenPhotoSize(-1); size >= 0)
                input->SetPictureSize(size);
            // As in LayoutChosen, a book without specific layouts is not given a layout number.
            if (!m_layouts.empty())
                input->SetPageLayout(m_chosenLayout);
            // The inner pages and the cover take the chosen background.
            const QString background = ChosenBackground();
            input->SetPageBackground(background);
            input->SetCoverBackground(background);
        }
        // The photos are handed over in the final step alone, in the order the selection has then.
        if (all && m_wizard)
            input->SetPictures(m_wizard->Selection);
    }
    m_host->StoreInput(page);
}
// The finish page names the book made: its pages (not the range its format allows), and the
// price the gauge showed last.
QString TPhotobookWizard3::SizeName() const
{
    // The built page count is used when three things hold: there is one, the wizard logic exists,
    // and it stands on the finish page. On earlier pages the size still depends on the choices.
    if (const int pages = m_host ? m_host->BuiltPageCount() : 0; pages > 0 && m_wizard
        && m_wizard->CurrentPage() == TWizardPage::Finish)
        return LanguageTextOrKey("%1 pages").arg(pages);
    // A book without options cannot be measured by the display, so its size name would say
    // nothing; the host's own name is used instead.
    if (m_fillCount && !m_fillCount->Book().Options.empty())
        return m_fillCount->SizeName();
    return m_host ? m_host->SizeName() : QString();
}
QString TPhotobookWizard3::PriceText() const
{
    // The same rule as in SizeName, so size and price come from the same source except where the
    // finish page names the built pages.
    if (m_fillCount && !m_fillCount->Book().Options.empty())
        return m_fillCount->PriceText();
    return m_host ? m_host->PriceText() : QString();
}
QString TPhotobookWizard3::FormatName() const { return m_host ? m_host->FormatName() : QString(); }
void TPhotobookWizard3::CloseDialog(int modalResult)
{
    // The host is told first, while the window is still open; setting the result afterwards ends
    // the window.
    if (m_host)
        m_host->CloseDialog(modalResult);
    SetModalResult(modalResult);
}

// ---- Registration ----

namespace {

class TWizardWindowRun : public IWizardDialog {
public:
    explicit TWizardWindowRun(TPageServices services) : m_services(services) {}
    int Run(IWizardHost& host, bool force, bool& skippedFormatChoice, bool& formatChanged) override
    {
        TWOCApp* app = m_services.App();
        // The window lives on the stack for one run, so its destructor gives back the folder tree
        // and the usage group before the caller goes on.
        TPhotobookWizard3 dialog(m_services, app ? app->MainForm : nullptr, &host, force);
        const int result = ShowModalDialog(&dialog, true);
        // Read after the dialog has ended but before it is destroyed, since the wizard logic goes
        // with the window. The two flags tell the caller how the format was settled.
        skippedFormatChoice = dialog.Wizard().SkipFormatChoice();
        formatChanged = dialog.Wizard().FormatChanged();
        return result;
    }

private:
    TPageServices m_services;
};

} // namespace

void InstallPhotobookWizardDialog(TPageServices services)
{
    // A window made through the registry has no host and is forced. It can be opened and filled,
    // but steps such as BuildBook do nothing, because they test m_host.
    ShellDialogClasses().Set("TPhotobookWizard3", [services](QWidget* owner) -> QDialog* {
        return new TPhotobookWizard3(services, owner, nullptr, true);
    });
    // Offered only while the main window registers the window (the wizard version it supports).
    WizardDialogFactory() = [services]() -> std::unique_ptr<IWizardDialog> {
        // The test runs at each request and not at the installation, so a change in the registered
        // classes takes effect the next time a wizard is asked for. The caller has to expect a
        // null result.
        if (!HasShellClass(TShellClass::PhotobookWizardDialog))
            return nullptr;
        return std::make_unique<TWizardWindowRun>(services);
    };
}

} // namespace woc
