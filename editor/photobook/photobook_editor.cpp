/*
 * Creates, binds and tears down the controller of the photo book editor; the first one made
 * becomes the current one and is installed in the application. The constructor reads pictures and
 * settings and wires the undo buffer and the auto-save timer, and Init then binds the active
 * product's document: it is loaded first, then settings, decorations and clean-up steps work on
 * it, and the view comes last. Special pages have editors of their own, made on demand, kept by
 * class name and swapped with the designer; they must end before the document they point into.
 * Messages from the page arrive through event() and are passed to HandlePageMessage.
 */
#include "editor/photobook/photobook_editor.h"

#include <QScopedValueRollback>

#include "app/cart/product_mask_painter.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/stock_background.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/deco_inventory.h"
#include "editor/photobook/editor_menus.h"
#include "editor/photobook/layout_cache.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/page_area_decorator.h"
#include "editor/photobook/page_thumbs.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/progress.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/rotation/base_image_transformations.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/layout/quillmar.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace woc {

namespace {

// Set by the constructor when it is empty and cleared by the destructor of the same object. It
// does not own the controller.
TPhotoBookBase* g_current = nullptr;

// A bitmap of the design drawn on magenta: magenta is its transparent colour.
QImage KeyOutMagenta(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    // The format gives one 32-bit QRgb per pixel, which the cast below needs, and an alpha channel
    // to make pixels transparent in.
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        // The mask drops alpha before the comparison: 0xFFFF00FF becomes 0xFF00FF and the pixel is
        // set to 0, fully transparent. The match is exact, so a nearly magenta pixel such as
        // 0xFFFE00FF stays visible.
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                line[x] = 0;
    }
    return keyed;
}

// A design picture; raises when the resource is missing and `required`.
QImage DesignPicture(const IEditorApplication* app, const QString& name, bool required)
{
    if (app == nullptr || app->Resources() == nullptr) {
        if (required)
            throw EResourceNotFoundException(name);
        return {};
    }
    if (required)
        return app->Resources()->GetGPBitmap(name);
    // An optional picture that fails to load gives an empty image, so callers get a null picture
    // instead of an exception.
    try {
        return app->Resources()->GetGPBitmap(name);
    } catch (const std::exception&) {
        return {};
    }
}

// These are the class names a page carries in PageEditor; they also serve as the keys of
// m_pageEditors, so they must match the registered editor classes.
constexpr char kDVDThemeEditor[] = "TDVDThemeEditor";
constexpr char kDVDContentEditor[] = "TDVDContentEditor";

} // namespace

// Turns the lab's setting into a style number, ignoring case and surrounding spaces: "
// ForwardDiagonal " gives 1. An empty or unknown name gives 0, which the constructor treats as no
// hatch.
int CutAreaHatchStyle(const QByteArray& setting)
{
    const QByteArray name = setting.trimmed().toLower();
    if (name == "forwarddiagonal")
        return 1;
    if (name == "backwarddiagonal")
        return 2;
    if (name == "downwarddiagonal")
        return 3;
    if (name == "upwarddiagonal")
        return 4;
    return 0;
}

// May be null: before the first controller is made and after the current one is destroyed.
TPhotoBookBase* CurrentPhotoBookBase()
{
    return g_current;
}

// Returns the current controller and makes one if there is none. If one exists, app and owner are
// ignored. The made flag is set before the creation, so it tells the caller whether this very call
// produced the object.
TPhotoBookBase* EnsurePhotoBookBase(TWOCApp* app, QObject* owner, bool* made)
{
    if (made)
        *made = g_current == nullptr;
    // The pointer from new is not stored here because the constructor puts the object into
    // g_current itself.
    if (g_current == nullptr) // becomes current; its owner (or the caller) frees it
        new TPhotoBookBase(app != nullptr ? std::make_unique<TEditorApplication>(*app) : nullptr, owner);
    return g_current;
}

// ---- Creation and destruction ----

TPhotoBookBase::TPhotoBookBase(std::unique_ptr<IEditorApplication> application, QObject* owner)
    : QObject(owner), m_application(std::move(application))
{
    // Taken from the member, as the constructor's parameter has already been moved from.
    const IEditorApplication* app = m_application.get();
    // This picture is required: without an application or its resources the constructor throws
    // here, before the editor is registered with the file usage database or becomes current.
    FWarningPng = DesignPicture(app, QStringLiteral("Images/warning_small.png"), true);
    FPageThumbWarning = KeyOutMagenta(DesignPicture(app, QStringLiteral("Images/PageThumbWarning.bmp"), false));
    // A hatch style for the cut area has a legend of its own.
    const int cutStyle = CutAreaHatchStyle(AppSettingDef("pb_cutarea_style", QByteArray()));
    // Both legends are optional; a design that lacks the chosen one leaves the picture empty.
    FCutAreaLegend = DesignPicture(app, cutStyle != 0 ? QStringLiteral("Images/PhotoBook/CutAreaLegendForward.png")
                                                      : QStringLiteral("Images/PhotoBook/CutAreaLegend.png"),
                                   false);

    FPriceModel = AppIntSetting("pb_pricemodel", 0);
    // Either of the two settings is enough to start the wizard automatically.
    FWizardAutoStart = AppIntSetting("pb_autostart_wizard", 0) == 1 || AppIntSetting("pb_wizardsmall_available", 0) == 1;
    FCanOptimizeEmptyPages = AppIntSetting("pb_can_optimize_empty_pages", 1) == 1;
    GetFileUsageDB()->SetPhotobook(this);
    FCopyPasteContent = AppBoolSetting("pb_copypaste_content", false);
    FOwnPicturesAsBackgrounds = AppBoolSetting("pb_ownpictures_asbackgrounds", false);
    // A new text field takes the lab's default text size.
    SetDefaultTextFontSize(AppIntSetting("default_font_size", 12));
    FMaskPainter = std::make_unique<TProductMaskPainter>();

    FUndoBuffer = std::make_unique<TUndoBuffer>(100);
    FUndoBuffer->DefaultRedoCaption = QStringLiteral("command");
    FUndoBuffer->DefaultUndoCaption = QStringLiteral("last command");
    // The buffer's callbacks capture this controller. The buffer is a member that the destructor
    // resets explicitly, so they do not outlive it.
    FUndoBuffer->OnRestoreContext = [this](TUndoBuffer* buffer, TEditingContext* context) {
        RestoreEditingContext(buffer, context);
    };
    // The editing context is stored before an undo moves the document, so the place the customer
    // was working in can be found again.
    FUndoBuffer->OnBeforeUndo = [this](TUndoBuffer*) { StoreEditingContext(); };
    FUndoBuffer->OnChange = [this](TUndoBuffer*) { UpdateUndoRedoActions(); };
    FLastSaveTime = double(QDateTime::currentMSecsSinceEpoch());

    // The interval is 15 seconds, but the constructor leaves the timer stopped. The timer is a
    // child of the controller and goes with it.
    FAutoSaveTimer = new QTimer(this);
    FAutoSaveTimer->setInterval(15000);
    FAutoSaveTimer->stop();
    connect(FAutoSaveTimer, &QTimer::timeout, this, [this] {
        // An exception must not travel from a slot into Qt's event loop, so a failed save is
        // logged and the timer keeps its rhythm.
        try {
            AutoSaveTimerTick();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Auto-save failed: ") + e.what());
        }
    });
    // Called once by hand so that the undo and redo actions match the empty buffer from the start.
    // The handler ignores its argument, so null is fine.
    FUndoBuffer->OnChange(nullptr);
    // A second controller made while one is current is neither current nor installed in the
    // application.
    if (g_current == nullptr) {
        g_current = this;
        // The current controller is the application's photo book editor.
        if (m_application)
            m_application->InstallEditor(*this);
    }
}

// The order matters: calculations stop and the views let go first, then page editors and undo
// steps end, and the document they point into goes last.
TPhotoBookBase::~TPhotoBookBase()
{
    TFileUsageDB* usage = GetFileUsageDB();
    usage->StartMultiUpdate();
    StopLayoutCalculations();
    // The cached layout pictures show this editor's layouts, which go with it.
    ClearLayoutCacheIfMade();
    DisconnectViews();
    // The page editors hold pointers to pages, so they end while the document still exists.
    m_pageEditors.clear();
    FPageEditor = nullptr;
    // The commands in the buffer were built with a raw pointer to the document and must go before
    // it.
    FUndoBuffer.reset();
    // When a cart item owns the document, the unique_ptr only gives it up; deleting it here would
    // take it away from the cart.
    if (FDocumentOwnedByCartItem)
        (void)FDocument.release();
    FDocument.reset();
    // The views may outlive the controller, so their registrations for usage messages are taken
    // back here.
    for (QWidget* view : {m_controls.BKImageView, m_controls.CoverBkImageView, m_controls.MyPicImageView})
        if (view)
            usage->RemoveListener(view);
    usage->InvalidatePhotobook();
    usage->EndMultiUpdate();
    // The application installed in may be gone before its editor (nothing hands its end to the
    // editor): only the living one forgets it.
    if (m_installedIn != nullptr && GetWOCApp() == m_installedIn && m_installedIn->PhotoBookEditor == this) {
        m_installedIn->PhotoBookEditor = nullptr;
        // The hook captures this controller, so it has to be emptied before the object is gone.
        if (auto* services = dynamic_cast<TAppServices*>(m_installedIn->Services)) {
            services->Hooks.IsEditedInPhotobookEditor = nullptr;
        }
    }
    // Only the current controller clears the pointer; the end of any other one leaves it as it is.
    if (g_current == this)
        g_current = nullptr;
}

// ---- Binding ----

void TPhotoBookBase::Init(bool showView, bool loadDocument)
{
    // The flag is put back to its former value on every way out, including an exception. An Init
    // nested in a load keeps it true even when it loads nothing itself.
    const QScopedValueRollback loading(m_loadingDocument, m_loadingDocument || loadDocument);
    FSizeListStale = true;
    const double version = LayoutLibraryVersion();
    // The tolerance allows for rounding of the version as a double: a value 0.0005 below the
    // minimum still passes, one 0.01 below is refused. The check comes before the document and the
    // cursor are touched.
    if (version < kQuillmarMinVersion - 0.001)
        throw EWOCException::CreateCode(kErrorLayoutLibraryTooOld, "PBBInit", QByteArray::number(version, 'f', 2));
    FDesignerAttached = true;
    FSelectedPrintAreaIndex = 0;

    TActiveProductInfo& active = ActiveProductInfo();
    const bool fromCart = active.IsProductCartItem();
    // Override cursors exist only with a QApplication; under a plain QCoreApplication they are
    // left out.
    const bool hasGui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (hasGui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!fromCart)
        PostAppProgress(5, "Editor is loading\r\n\r\nPlease wait a minute...", {}, -1.0f);
    FOldPageCount = 0;
    // -1 means that no settings were loaded; in that case the page count notice at the end is not
    // shown.
    int oldPageCount = -1;
    // Override cursors form a stack, so each one set needs exactly one restore. This runs once on
    // the normal path and once in the catch block, not both.
    const auto finish = [&] {
        if (hasGui)
            QApplication::restoreOverrideCursor();
        PostAppProgress(1, QByteArray(), {}, -1.0f);
    };
    try {
        if (IEditorApplication* app = Application())
            app->LoadVPStyles(true);
        // Loading comes first because the thumb width, the product sync and the later steps read
        // the document.
        if (loadDocument)
            LoadDocument();
        ApplyDesignerStyle();
        FPictureFitting = AppBoolSetting("photobook_always_adapt_picture_to_photo", false) ? 9 : 6;
        // For a calendar product the setting about adapting frames to photos has no effect; it
        // gets the same value as with the setting off.
        if (IsDesignedProduct() && active.Product && active.Product->IsCalendarDocument())
            FPictureFitting = 6;
        if (m_controls.PageThumbView != nullptr)
            m_controls.PageThumbView->DragAutomatic = !PageThumbDragDisabled();
        FThumbWidth = CalcThumbWidth();
        if (FDocument)
            active.SyncWithDocument(*FDocument);
        // The setting defaults to true, so the usage database is switched off here unless the
        // setting says otherwise.
        if (AppBoolSetting("deactivate_file_usage_support", true))
            GetFileUsageDB()->SetEnabled(false);
        if (loadDocument)
            oldPageCount = LoadPhotoBookSettings();
        // The database path is replaced only on loading and only if the product has one; otherwise
        // the book keeps the path it came with.
        if (TPhotoBookDef* book = GetPhotoBookDef()) {
            // The book's automatic layouts come from its product's folder.
            if (const QString database = GetQuillmarLayoutDatabase(); loadDocument && !database.isEmpty())
                book->LayoutDatabasePath = database;
            active.SetPageCount(book->GetPageCount());
            // Only a new document takes the product's default optimisation; a saved one keeps its
            // own values.
            if (active.NewDocument && active.Product)
                book->SetBackendImageOptimizationForAll(active.Product->DefaultBackendImageOptimization);
        }
        // From here on, changes to the document mark it as modified, including those made by the
        // clean-up steps below.
        if (FDocument)
            FDocument->OnChange = [this](TMultiPageDef*) { DocumentChanged(); };
        RememberLinkedPictures();
        // The decorations the product may use; none without the lab's inventory.
        // The previous list stays alive: masks of the bound document may still name it.
        if (FMasks)
            m_formerMaskLists.push_back(std::move(FMasks));
        if (IEditorApplication* app = Application(); app != nullptr && app->Resources() != nullptr && active.Product != nullptr) {
            // The keywords of the product and its groups, and its own id, as for its layouts.
            const QString id = QString::fromUtf8(active.Product->Id);
            QStringList keywords;
            // Climbs from the product through its parents and collects keywords without regard to
            // case. A product with "Classic" in a group with "classic" and "Square" gives Classic
            // and Square, and its own id follows with a # in front.
            for (const TProductItem* item = active.Product; item != nullptr; item = item->Parent)
                for (const QString& keyword : item->Keywords)
                    if (!keywords.contains(keyword, Qt::CaseInsensitive))
                        keywords << keyword;
            if (!keywords.contains(QStringLiteral("#") + id, Qt::CaseInsensitive))
                keywords << QStringLiteral("#") + id;
            try {
                // The old list was moved away above, so FMasks is null if this throws, and the
                // steps below then work without decorations.
                FMasks = LoadDecoInventory(*app->Resources(), keywords, id);
            } catch (const std::exception& e) {
                // A damaged inventory leaves the editor without decorations, not without the book.
                LogMessage(QByteArray("Decoration inventory: ") + e.what());
            }
        }
        if (FMasks && FDocument)
            FDocument->SetMaskList(FMasks.get());
        RemoveInvalidBackgrounds();
        // The former default came from the previous list, so it is dropped first. It is set again
        // only if the setting is exactly "1" and a name is given that the new list can look up.
        FDefaultDeco = nullptr;
        if (FMasks && AppSettingDef("use_default_deco", "") == "1") {
            const QString name = QString::fromUtf8(AppSettingDef("default_deco", "").trimmed());
            if (!name.isEmpty())
                FDefaultDeco = FMasks->FindByName(name);
        }
        // Has to follow the loading of the decorations, as the replacement mask is looked up in
        // them.
        if (FDocument)
            ExchangeOldShapes(FDocument.get());
        FFirstShow = true;
        if (showView)
            SetupView();
        // Set after the view is ready; the hook set in InstallInApplication reports a cart item as
        // edited here only when this flag is true.
        FInitialized = true;
        // The layout and background transfers offered depend on the kind of document bound.
        RefreshTransferActionVisibility();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // The former count is published only after a successful bind; until then the field holds 0.
    FOldPageCount = oldPageCount;
    const TPhotoBookDef* book = GetPhotoBookDef();
    // Shown after the wait cursor is gone, and only for an existing book whose stored count
    // differs: 24 stored and 26 now brings the notice, while -1 or an equal count does not.
    if (!active.NewDocument && book && oldPageCount >= 0 && book->GetPageCount() != oldPageCount)
        if (IEditorApplication* app = Application())
            app->ShowMessageDialogW(OldPageCountNoticeText(oldPageCount), mlHtml, mkInformation,
                                    {TAppMsgDlgBtn::bOK}, 450, 330);
}

void TPhotoBookBase::ApplyDesignerStyle()
{
    FDesignerStyle = QStringLiteral("Standard");
    const IEditorApplication* app = Application();
    // Without an application or its resources no style exists, and the name "Standard" stays.
    const auto hasStyle = [app](const char* name) {
        return app && app->Resources() && app->Resources()->HasStyle("product_designer", name);
    };
    if (IsDesignedProduct()) {
        if (hasStyle("Product"))
            FDesignerStyle = QStringLiteral("Product");
        const TProductItem* product = ActiveProductInfo().Product;
        // Checked after the product style so that it wins for calendars, while a design without a
        // calendar style keeps the product's.
        if (product && product->IsCalendar() && hasStyle("Calendar"))
            FDesignerStyle = QStringLiteral("Calendar");
    } else if (IsPhotoBook() && hasStyle("PhotoBook")) {
        FDesignerStyle = QStringLiteral("Photobook");
    }
    // Other documents (a DVD show) take the products' look where the design has no standard one.
    if (FDesignerStyle == QLatin1String("Standard") && !hasStyle("Standard") && hasStyle("Product"))
        FDesignerStyle = QStringLiteral("Product");
}

void TPhotoBookBase::DocumentChanged()
{
    FModified = true;
}

// Scales the page's shape to the thumb height: a page of 300 by 200 at a height of 100 gives 150.
// Halves round to the even number in the default rounding mode, so 112.5 gives 112. Without pages
// or with a height of zero the thumb is square.
int32_t TPhotoBookBase::CalcThumbWidth() const
{
    if (!FDocument || FDocument->Pages.Count() == 0)
        return FThumbHeight;
    const TAreaDef* shape = nullptr;
    if (FDocument->Pages.Count() >= 2) {
        // The second page stands for the book, because the first one is the cover and may have
        // another shape.
        shape = FDocument->Pages.GetItem(1);
    } else {
        const TPageDef* page = FDocument->Pages.GetItem(0);
        shape = page;
        // The test wants every bit of the mask to be set: a Tag of 0x65 passes, 0x60 does not. The
        // first print area then gives the shape instead of the whole page.
        if ((page->Tag & 0x64) == 0x64 && page->PrintDefs.Count() > 0)
            shape = page->PrintDefs.GetItem(0);
    }
    const double height = shape->VSize;
    if (height <= 0)
        return FThumbHeight;
    return int32_t(std::nearbyint(FThumbHeight * shape->HSize / height));
}

// Converts frames that still carry the old calculated shape to a picture mask. A second run finds
// no such shape left and repeats only the reset of the image ratio.
void TPhotoBookBase::ExchangeOldShapes(TMultiPageDef* document)
{
    if (document == nullptr)
        return;
    const std::shared_ptr<TPictureMask> mask = FMasks ? FMasks->FindByName(QStringLiteral("S001")) : nullptr;
    if (!mask)
        LogMessage("Exchange mask for the old shapes NOT FOUND");
    for (int p = 0; p < document->Pages.Count(); ++p) {
        TPageDef* page = document->Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                TPictureDef* picture = area->PictureDefs.GetItem(f);
                picture->SetFixedImageRatio(0);
                if (picture->CalculatedShape == 1) {
                    // The shape is cleared even if the mask was not found; such a frame then stays
                    // without a replacement shape.
                    picture->SetCalculatedShape(0);
                    if (mask)
                        picture->SetPictureMask(mask.get());
                }
            }
        }
    }
}

// Removes stock backgrounds that the application lists as no longer valid from the bound document.
// Without a document, an application or a background list nothing is changed.
void TPhotoBookBase::RemoveInvalidBackgrounds()
{
    const IEditorApplication* app = Application();
    if (!FDocument || app == nullptr || !app->Backgrounds())
        return;
    for (int p = 0; p < FDocument->Pages.Count(); ++p) {
        TPageDef* page = FDocument->Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            if (!area->Photo || area->Photo->File.isEmpty())
                continue;
            // A file the list does not know, such as a picture of the customer's own, gives null
            // and stays in place.
            const TStockBackground* stock = app->Backgrounds()->FindByFile(area->Photo->File);
            if (stock == nullptr || stock->Valid)
                continue;
            if (IsDebugMode())
                LogWide(QStringLiteral("Found invalid background in saved photobook - removing %1").arg(area->Photo->File));
            // Done after the log line, which still reads the file name from the photo.
            area->ClearPhoto();
        }
    }
}

// ---- Page editors ----

TPageEditor* TPhotoBookBase::FindPageEditor(const QByteArray& className) const
{
    // The list holds unique_ptrs, so a returned editor stays at its address when further editors
    // are added; it becomes invalid once the list is cleared.
    for (const auto& [name, editor] : m_pageEditors)
        if (name == className)
            return editor.get();
    return nullptr;
}

// The page editors hold the pages and the document they were made for: they are saved and end
// before that document goes, with their frames (whose views call back into them).
void TPhotoBookBase::DropPageEditors()
{
    // Hiding and deleting the frames moves the focus, and a page change on the way must neither
    // show one of these editors again nor make new ones for the going document.
    const QScopedValueRollback dropping(m_droppingPageEditors, true);
    if (FPageEditor != nullptr) {
        // The document goes with its undo steps: nothing to record.
        FPageEditor->SaveToDocument(TPageEditor::TLeave::Customer);
        FPageEditor = nullptr;
    }
    for (auto& [name, editor] : m_pageEditors) {
        // The editor's pointer is emptied before the frame is deleted, so nothing called on the
        // way finds a frame that is half gone.
        if (QWidget* frame = editor->Frame) {
            editor->Frame = nullptr;
            frame->hide();
            delete frame;
        }
    }
    FPageEditor = nullptr;
    // The editors end after the loop, when their frames, which call back into them, no longer
    // exist.
    m_pageEditors.clear();
}

void TPhotoBookBase::AttachPageControls(const TPageControls& controls)
{
    // The links speak to the designer and the strip they were made for: a controller that
    // outlives its page (the wizard's) must not reach the freed ones through them.
    if (controls.ProductDesigner != m_controls.ProductDesigner)
        m_designer.reset();
    if (controls.PageThumbView != m_controls.PageThumbView)
        m_thumbs.reset();
    m_controls = controls;
    // A width of zero or less means "not given" and keeps the value in use; the thumb offset below
    // follows the same rule.
    if (controls.BackgroundCellWidth > 0)
        FBackgroundCellWidth = controls.BackgroundCellWidth;
    if (controls.ThumbOffsetY > 0)
        FThumbOffsetY = controls.ThumbOffsetY;
}

// Creates an editor by class name, puts it in the list and gives it its data and frame. The data
// comes before the frame, which may show it as soon as it is created. The list owns the editor and
// the caller gets a borrowed pointer; an unknown class name raises an error.
TPageEditor* TPhotoBookBase::MakePageEditor(const QByteArray& className, TPageDef* page, bool withData, bool hidden)
{
    const TPageEditorClass* editorClass = FindPageEditorClass(className);
    if (editorClass == nullptr || !editorClass->Create)
        throw EWOCException::CreateCode(1, "PBBGPE", "Unknown editor: " + className);
    std::unique_ptr<TPageEditor> made = editorClass->Create(page);
    // Taken before the unique_ptr moves into the list, after which made is empty.
    TPageEditor* editor = made.get();
    m_pageEditors.emplace_back(className, std::move(made));
    if (withData) {
        editor->SetData(page ? page->EditorData : nullptr);
        // A new show's page has no data yet: the editor's new one is the page's, so what the
        // customer chooses there is saved with the document.
        if (page != nullptr && !page->EditorData)
            page->EditorData = editor->Data;
    }
    if (m_page != nullptr) {
        if (QWidget* frame = m_page->CreatePageEditorFrame(editor, className)) {
            if (m_controls.ScrollBox != nullptr) {
                frame->setParent(m_controls.ScrollBox);
                frame->setGeometry(m_controls.ScrollBox->rect());
            }
            // setParent hides a widget, so a frame newly moved into the scroll box normally stays
            // hidden until ShowPageEditor shows it.
            frame->setVisible(!hidden && frame->isVisible());
            if (hidden)
                frame->hide();
        }
    }
    return editor;
}

// Editors are found by class name, not by page, so pages that name the same class share one
// editor. A page without an editor name gives null, which means the ordinary designer handles it.
TPageEditor* TPhotoBookBase::GetPageEditor(TPageDef* page)
{
    if (page == nullptr || page->PageEditor.isEmpty())
        return nullptr;
    // Comes before the theme branch, so the content editor is created only together with the first
    // theme editor.
    if (TPageEditor* known = FindPageEditor(page->PageEditor))
        return known;
    if (page->PageEditor == kDVDThemeEditor) {
        // The theme page's editor works with the content editor of the second page.
        TPageDef* second = FDocument && FDocument->Pages.Count() > 1 ? FDocument->Pages.GetItem(1) : nullptr;
        // It gets its data object (a new one unless the page has one) before its frame, which
        // then shows the page's pictures.
        if (FindPageEditor(kDVDContentEditor) == nullptr)
            MakePageEditor(kDVDContentEditor, second, true, true);
    }
    return MakePageEditor(page->PageEditor, page, true, false);
}

// Saves what the customer entered and, where possible, makes it one undoable step.
void TPhotoBookBase::LeavePageEditor(TPageEditor& editor)
{
    // While undo steps are being restored the document is already being changed by the buffer;
    // recording a new command here would interfere with that.
    if (m_restoringSteps) {
        editor.SaveToDocument(TPageEditor::TLeave::Restore);
        return;
    }
    if (!FDocument || !FUndoBuffer) {
        editor.SaveToDocument(TPageEditor::TLeave::Customer);
        return;
    }
    TMultiPageDef* document = FDocument.get();
    // SaveToDocument changes the document in place, so the copy for the undo step has to be taken
    // before the call, even if it turns out that nothing changed.
    std::unique_ptr<TMultiPageDef> before = TBookChangingCommand::CopyOf(*document);
    const bool changed = editor.SaveToDocument(TPageEditor::TLeave::Customer);
    // The editor's question may have let another document in meanwhile: that one is not changed.
    if (changed && FDocument.get() == document && FUndoBuffer)
        ExecuteCommand(std::make_unique<TBookReplacedCommand>(document, QStringLiteral("Fill label and inlay"),
                                                              std::move(before), FUndoBuffer.get(),
                                                              CreateEditingContext()));
}

// Shows the page's own editor or the designer, so that one replaces the other. The editor being
// left is saved first, even when the next page uses the same one.
void TPhotoBookBase::ShowPageEditor(int pageIndex)
{
    // Hiding frames in DropPageEditors can trigger a page change; this stops it from creating
    // editors for a document that is about to go.
    if (m_droppingPageEditors)
        return;
    TPageDef* page = FDocument && FDocument->IsValidPageIndex(pageIndex) ? FDocument->Pages.GetItem(pageIndex) : nullptr;
    TPageEditor* editor = GetPageEditor(page);
    if (FPageEditor != nullptr) {
        LeavePageEditor(*FPageEditor);
        if (FPageEditor->Frame)
            FPageEditor->Frame->hide();
        FPageEditor = nullptr;
    }
    QWidget* designer = reinterpret_cast<QWidget*>(m_controls.ProductDesigner);
    if (editor != nullptr) {
        if (designer)
            designer->hide();
        FPageEditor = editor;
        if (editor->Frame)
            editor->Frame->show();
        editor->Activate(TPageEditor::kActivatePageShown);
    } else if (designer && designer->isHidden()) {
        designer->show();
    }
}

// ---- The application's view ----

void TPhotoBookBase::InstallInApplication(TWOCApp& app)
{
    // Remembered so that the destructor can undo this installation if the same application is
    // still running.
    m_installedIn = &app;
    app.PhotoBookEditor = this;
    if (auto* services = dynamic_cast<TAppServices*>(app.Services)) {
        services->Hooks.IsEditedInPhotobookEditor = [this](const TCartItemData* item) {
            // Compares item pointers only, so the item is never read here.
            return FInitialized && item != nullptr && ActiveProductInfo().CartItem == item;
        };
    }
}

void TPhotoBookBase::InitActiveProduct(const QByteArray& fullId)
{
    ActiveProductInfo().InitWithNewProduct(fullId);
}

QStringList TPhotoBookBase::PictureMaskNames() const
{
    QStringList names;
    if (FMasks)
        for (int i = 0; i < FMasks->Count(); ++i)
            names << FMasks->GetItem(i)->Id;
    return names;
}

QString TPhotoBookBase::CurrentMaskName() const
{
    return FDefaultDeco ? FDefaultDeco->Id : QString();
}

// An empty name, or a missing decoration list, clears the choice. The mask chosen here is also the
// one BuildQuillmarLayouts passes on for automatic layouts.
void TPhotoBookBase::SetCurrentMask(const QString& name)
{
    FDefaultDeco = FMasks && !name.isEmpty() ? FMasks->FindByName(name) : nullptr;
}

// The id is the file name without folder and last extension: "covers/red.dark.png" gives
// "red.dark". Pages without a photo are skipped, so positions in the result need not match those
// in FCoverBackgrounds.
QList<QByteArray> TPhotoBookBase::CoverPageColorIds() const
{
    QList<QByteArray> ids;
    for (const auto& page : FCoverBackgrounds)
        if (page->Photo)
            ids << QFileInfo(page->Photo->File).completeBaseName().toUtf8();
    return ids;
}

// One number for each layout, in the order of FLayouts, so here the positions do match.
QList<int32_t> TPhotoBookBase::PageLayoutNumbers() const
{
    QList<int32_t> numbers;
    for (const auto& layout : FLayouts)
        numbers << layout->LayoutId;
    return numbers;
}

namespace {
// A static inside a function is created at first use, so a factory can be registered during
// start-up without depending on the order of global objects.
TWizardInputFactory& WizardInputFactory()
{
    static TWizardInputFactory factory;
    return factory;
}
} // namespace

// Replaces any factory set before; an empty one makes NewWizardInput return null again.
void SetWizardInputFactory(TWizardInputFactory factory)
{
    WizardInputFactory() = std::move(factory);
}

std::unique_ptr<IBookWizardInput> TPhotoBookBase::NewWizardInput()
{
    // The wizard comes with its own unit; without it there is no input.
    return WizardInputFactory() ? WizardInputFactory()(*this) : nullptr;
}

// Marks the wizard as done, which BookWizardDone reads, and binds the picture references of the
// generated book. For a document that is no photo book neither happens.
void TPhotoBookBase::FinishGeneratedBook()
{
    if (TPhotoBookDef* book = GetPhotoBookDef()) {
        m_wizardRan = true;
        book->BindPictureReferences();
    }
}

// Sends a message to its handler by number and returns true if the number is known. The handlers
// write their answer into the message itself, so the return value says nothing about the outcome.
bool TPhotoBookBase::HandlePageMessage(TWOCMessage& message)
{
    switch (message.Msg()) {
    case kCanLeavePageMessage:
        QueryLeave(message);
        return true;
    case kPhotoBookSavedMessage:
        DocumentSaved(message);
        return true;
    case kGoToCartQueryMessage:
        PutIntoCart(message);
        return true;
    case kPageCreatedMessage:
        PageCreated(message);
        return true;
    case kPhotoFileChangedMessage:
        // The number alone does not prove the type, so the cast is checked; a message of another
        // type is still reported as handled.
        if (auto* changed = dynamic_cast<TPhotoFileChangedMessage*>(&message))
            ReloadPhotoFile(changed->FileName);
        return true;
    default:
        return false;
    }
}

// Takes the editor's own messages out of Qt's event stream and leaves the rest to QObject.
bool TPhotoBookBase::event(QEvent* e)
{
    try {
        if (auto* message = AsWOCMessage(e, kFileUsageUpdateMessage)) {
            // WParam carries the usage database as a pointer, so the sender must keep the database
            // alive until the message is delivered.
            WMFileUsageListUpdate(reinterpret_cast<TFileUsageDB*>(message->WParam));
            return true;
        }
        if (auto* message = AsWOCMessage(e)) {
            switch (message->Msg()) {
            case kCanLeavePageMessage:
            case kPhotoBookSavedMessage:
            case kGoToCartQueryMessage:
            case kPageCreatedMessage:
            case kPhotoFileChangedMessage:
                if (HandlePageMessage(*message))
                    return true;
                break;
            default:
                break;
            }
        }
    } catch (const std::exception& ex) {
        // Exceptions must not pass through Qt's event delivery. The message counts as handled
        // after a failure, so it is not passed on to QObject.
        LogMessage(QByteArray("The photo book editor could not handle a message: ") + ex.what());
        return true;
    }
    return QObject::event(e);
}

} // namespace woc
