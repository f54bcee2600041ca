#pragma once
// The controller of the editor that designs photo books, calendars and the other designed
// products: it owns the edited document's undo buffer, the auto-save timer and the pictures the
// editor paints, binds the active product's document (Init), shows its pages one at a time in
// the designer or in a page editor, and answers what is edited (editor_state.cpp).
//
// One controller per process: whoever needs it (the photo book page, the application object when
// it generates a book, the main window dispatching an editor action) takes the current one or
// makes it (EnsurePhotoBookBase) and, when it made it, owns it. The current controller is the
// application's photo book editor (TWOCApp::PhotoBookEditor and the editor hooks of its
// services). Every control reference may be none: a controller made outside the photo book page
// has no views. What later work supplies (loading the document, reading the definition files,
// setting up the views, the size list) comes in through Hooks; an empty hook does nothing.
//
// Main thread.

#include "app/catalogue/photobook_generation.h"
#include "editor/commands/designer_commands.h"
#include "editor/photobook/editor_state.h"
#include "editor/photobook/page_editor.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;
class QWidget;

namespace woc {

class TAreaThumbView;
class TFileUsageDB;
class TMultiPageDef;
class TPageAreaDecorator;
class TPhotoBookDef;
class TPictureMask;
class TPictureMaskList;
class TProductDesigner;
class TProductItem;
class TUndoBuffer;
class TWOCApp;
class TWOCMessage;

// The view state stored with every command of the editor.
class TPhotoBookEditingContext : public TProductDesignerEditingContext {
public:
    bool Modified = false;
    TProductItem* Product = nullptr;
    TGraphicDef* Element = nullptr;
    int32_t AreaIndex = -1;
};

class TPhotoBookBase : public QObject, public IPhotoBookEditor {
public:
    // The creation steps; a missing "Images/warning_small.png" raises.
    explicit TPhotoBookBase(QObject* owner = nullptr);
    ~TPhotoBookBase() override;
    TPhotoBookBase(const TPhotoBookBase&) = delete;
    TPhotoBookBase& operator=(const TPhotoBookBase&) = delete;

    // ---- Binding and pages ----
    // Binds the active product: raises 701 tagged "PBBInit" for a layout library older than
    // 1.36; loads the document when asked; sets up the views when asked.
    void Init(bool showView, bool loadDocument);
    TPageEditor* GetPageEditor(TPageDef* page);
    void ShowPageEditor(int pageIndex);
    int32_t CalcThumbWidth() const;
    void DocumentChanged();
    void ExchangeOldShapes(TMultiPageDef* document);
    void RemoveInvalidBackgrounds();

    // ---- Kind of document and product (editor_state.cpp) ----
    bool IsPhotoBook() const;
    TPhotoBookDef* GetPhotoBookDef() const;
    bool IsDesignedProduct() const;
    bool IsPrintProduct() const;
    bool IsMultiPageDesignedProduct() const;
    bool IsDesignedCalendar() const;
    bool IsMultiPageProduct() const;
    bool IsCustomMultiPageDocument() const;
    bool IsCoverEditable() const override;
    int32_t GetMaxPagesForPageCount(int32_t pageCount) const;

    // ---- Page state ----
    int32_t GetCurrentPageIndex() const { return FCurrentPageIndex; }
    void SetCurrentPageIndex(int32_t index);
    bool GetModified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool IsCurrentEmpty(bool areaOnly) const;
    bool IsLinkedCoverPictureSelected() const;
    float GetPageWidthPixels() const;
    float GetPageHeightPixels() const;

    // ---- Editing contexts ----
    std::unique_ptr<TPhotoBookEditingContext> CreateEditingContext() const;
    void StoreEditingContext();
    void RestoreEditingContext(TUndoBuffer* buffer, TEditingContext* context);

    // ---- The document-change bracket ----
    bool BeginDocumentChange() override;
    void EndDocumentChange(bool rebuildThumbs);
    void EndDocumentChange() override { EndDocumentChange(true); }
    void FinishDocumentChange();

    // ---- Saved copy ----
    void SaveCopyOfPhotoBook(const TPhotoBookDef* book);
    void RestoreSavedPhotoBook();
    bool HasSavedCopy() const { return FSavedBook != nullptr; }

    // ---- File usage ----
    void SetFileUsageGroup();
    int32_t GetPageUsageNumber(const TPageDef* page) const;
    // Registers the photos of every page with the registry (the answer to its update request).
    void WMFileUsageListUpdate(TFileUsageDB* registry);

    // ---- The application's view ----
    // Becomes the application's photo book editor and answers its two editor hooks.
    void InstallInApplication(TWOCApp& app);

    // IPhotoBookEditor (the book generation)
    void InitActiveProduct(const QByteArray& fullId) override;
    void EnsureDataModule() override {}
    bool AutoWizardSwitch() const override { return FWizardAutoStart; }
    void SetAutoWizardSwitch(bool on) override { FWizardAutoStart = on; }
    bool HasPictureMaskList() const override { return FMasks != nullptr; }
    QStringList PictureMaskNames() const override;
    QString CurrentMaskName() const override;
    void SetCurrentMask(const QString& name) override;
    QList<QByteArray> CoverPageColorIds() const override;
    QList<int32_t> PageLayoutNumbers() const override;
    std::unique_ptr<IBookWizardInput> NewWizardInput() override;
    void FinishGeneratedBook() override;

    // ---- Links and hooks ----
    // The designer and page strip the bracket works on (none: the bracket does nothing).
    void SetDesignerLink(std::unique_ptr<IEditorDesigner> link) { m_designer = std::move(link); }
    void SetPageThumbsLink(std::unique_ptr<IEditorPageThumbs> link) { m_thumbs = std::move(link); }
    IEditorDesigner* DesignerLink() const { return m_designer.get(); }
    IEditorPageThumbs* PageThumbsLink() const { return m_thumbs.get(); }

    struct THooks {
        // The layout library's version (major.minor, -1 when it cannot be loaded).
        std::function<double()> LayoutLibraryVersion;
        // Loads the active product's document into FDocument.
        std::function<void(TPhotoBookBase&)> LoadDocument;
        // Reads the product's definition files; returns the page count the book had before its
        // page-count check.
        std::function<int(TPhotoBookBase&)> LoadPhotoBookSettings;
        std::function<void(TPhotoBookBase&)> SetupView;
        std::function<void(TPhotoBookBase&)> DisconnectViews;
        std::function<void(TPhotoBookBase&)> UpdateUndoRedoActions;
        std::function<void(TPhotoBookBase&)> AutoSave;
        std::function<void(TPhotoBookBase&)> UpdateAllPageThumbStates;
        std::function<void(TPhotoBookBase&)> RefreshPriceDisplay;
        // Stops the layout library's running calculations.
        std::function<void()> StopAllCalculations;
        // Stores the edited book into its cart item.
        std::function<void(TPhotoBookBase&)> StoreEditedPhotobook;
        // The photo book page's messages it forwards (may the page be left, put the product into
        // the cart before the cart page, a page editor was made, a photo file changed): the
        // handler sets the message's result; true when it took the message.
        std::function<bool(TPhotoBookBase&, TWOCMessage& message)> ForwardedMessage;
    } Hooks;

    // ---- State (the fields the photo book page and later units read and set) ----
    std::unique_ptr<TMultiPageDef> FDocument;
    // A designed product's document belongs to its cart item; then FDocument is released, not freed.
    bool FDocumentOwnedByCartItem = false;
    std::unique_ptr<TUndoBuffer> FUndoBuffer;
    QTimer* FAutoSaveTimer = nullptr;
    QImage FWarningPng;
    QImage FPageThumbWarning;
    QImage FCutAreaLegend;
    int32_t FWarningImageIndex = -1;
    std::unique_ptr<TPageAreaDecorator> FDecorator;
    std::unique_ptr<TPictureMaskList> FMasks;
    std::shared_ptr<TPictureMask> FDefaultDeco;
    std::vector<std::unique_ptr<TPageDef>> FCoverBackgrounds;
    std::vector<std::unique_ptr<TPrintDef>> FLayouts;
    // The product's format has no cover colours: the cover is freely editable.
    bool FFreeCover = false;
    int32_t FCurrentPageIndex = -1;
    int32_t FDecoGroupIndex = -1;
    int32_t FSelectedPrintAreaIndex = 0;
    bool FDesignerAttached = false;
    bool FChangeLocked = false;
    bool FPageChangePending = false;
    bool FModified = false;
    bool FAskToSave = true;
    bool FFirstShow = true;
    bool FInitialized = false;
    bool FSizeListStale = true;
    bool FPageCopied = false;
    int32_t FPriceModel = 0;
    bool FWizardAutoStart = false;
    bool FCanOptimizeEmptyPages = true;
    bool FCopyPasteContent = false;
    bool FOwnPicturesAsBackgrounds = false;
    double FLastSaveTime = 0;
    int32_t FPictureFitting = 6;
    // The page count of the book before its definition check (Init's notice).
    int32_t FOldPageCount = 0;
    int32_t FThumbWidth = 0;
    int32_t FThumbHeight = 40;
    int32_t FCellWidth = 177;
    int32_t FThumbOffsetX = 2;
    int32_t FThumbOffsetY = 1;
    int32_t FThumbMarginRight = 2;
    int32_t FThumbMarginBottom = 2;
    int32_t FLayoutFilterMax = 8;
    QString FDesignerStyle;

    // Controls of the photo book page (none when another creator made the controller).
    TProductDesigner* ProductDesigner = nullptr;
    TAreaThumbView* PageThumbView = nullptr;
    QWidget* FScrollBox = nullptr;
    QWidget* FFrame = nullptr;
    QWidget* BKImageView = nullptr;
    QWidget* CoverBkImageView = nullptr;
    QWidget* MyPicImageView = nullptr;
    QWidget* ImportImageView = nullptr;

    // Callbacks of the photo book page.
    std::function<void(int)> OnPageChanged;
    // Makes the visual frame of a new page editor inside the given parent.
    std::function<void(TPageEditor* editor, const QByteArray& className, QWidget*& frame)> OnPageEditorCreated;

    // The page editors made so far, by class name; the shown one (none while the designer shows).
    TPageEditor* FPageEditor = nullptr;
    TPageEditor* FindPageEditor(const QByteArray& className) const;
    int PageEditorCount() const { return int(m_pageEditors.size()); }

protected:
    bool event(QEvent* e) override;

private:
    void ApplyDesignerStyle();
    TPageEditor* MakePageEditor(const QByteArray& className, TPageDef* page, bool withData, bool hidden);

    std::unique_ptr<IEditorDesigner> m_designer;
    std::unique_ptr<IEditorPageThumbs> m_thumbs;
    std::vector<std::pair<QByteArray, std::unique_ptr<TPageEditor>>> m_pageEditors;
    std::unique_ptr<TPhotoBookDef> FSavedBook;
    int32_t FRememberedAreaIndex = -1;
    TWOCApp* m_installedIn = nullptr;
};

// The overlay style of the cut area from the setting `pb_cutarea_style` (any letter case):
// "forwarddiagonal" 1, "backwarddiagonal" 2, "downwarddiagonal" 3, "upwarddiagonal" 4, else 0
// (solid).
int CutAreaHatchStyle(const QByteArray& setting);

// The process-wide current controller, none until one is made.
TPhotoBookBase* CurrentPhotoBookBase();
// The current controller; made with `owner` as its Qt owner when there is none (the owner, or
// the caller when it passes none, frees it). `made` tells whether it was made now.
TPhotoBookBase* EnsurePhotoBookBase(QObject* owner, bool* made = nullptr);

} // namespace woc
