#pragma once
// The product panel of a designed product (collage, poster, calendar and the other multi-page
// products): the cart item being edited, a chain of combo boxes choosing the product variant
// level by level, the start month of a calendar, the quantity, and the designer sized to the
// product's page. One process-wide module (ProductPanel()); the product pages attach their
// controls when they show the panel and detach them when they leave. It is the application's
// product panel document editor (a saved product file opened for editing comes here). The item is
// opened in the editor through the module's application (IEditorApplication::EditCartItem): the
// one it was made with, else the program's over the process's application object.
//
// Main thread.

#include "app/cart/product_file_modules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QWidget;

namespace woc {

class TCartItemData;
class IEditorApplication;
class TECComboBox;
class TECLabel;
class TECPanel;
class TMultiPageDef;
class TPageDef;
class TParamChoiceList;
class TParamDeclaration;
class TPhotoBookBase;
class TProductCartItemData;
class TProductDesigner;
class TProductItem;

// ---- Rules without windows ----

// The quantities offered: the product's minimum count (1 when not above 0) up to the maximum.
QList<int> QuantityChoices(int minCount, int maxQuantity);
// The entry holding the quantity; the first entry when none does.
int QuantityChoiceIndex(const QList<int>& choices, int quantity);

// The designer's place in a scroll box of the given client size for a page of hSize x vSize:
// the page's height filling the box (or its width, whichever is larger), kept within the box and
// within the page's view widths when it has a maximum (0: none); centred when smaller than the
// box, at the top left otherwise.
QRect FitDesignerRect(QSize box, double hSize, double vSize, int maxViewWidth, int minViewWidth, bool maxViewFitted);

// The month the calendar starts in, counted from the product's first month (1 the first).
struct TCalendarStart {
    int MonthIndex = -1;
    int Year = -1;
};
// The start picked in the start-month list (entry `choice`) of a product whose calendar starts in
// `productMonth`/`productYear` (its CalMonth and CalYear): the index continues past December
// into the next year. A choice below 0 keeps the product's start.
TCalendarStart CalendarStartFromChoice(int choice, int productStartMonth, int productStartYear);
// The product's month (1-12) and year of a start.
std::pair<int, int> CalendarMonthYear(const TCalendarStart& start);

// The picture names of a calendar's pages: in each non-empty pattern "Month" becomes the page's
// month and "Year" its year (any letter case). Page 0 (the cover) takes the start month; its
// "Year" is the year followed by the next year when the calendar does not start in January.
// Page 1 shows the start month, each further page the next month, wrapping into January of the
// next year. `wildCards` are (mask wild card, id) pairs replaced afterwards, ignoring case.
QStringList CalendarPageNames(const QStringList& patterns, const TCalendarStart& start,
                              const std::vector<std::pair<QByteArray, QByteArray>>& wildCards = {});

// ---- The module ----

class TBaseProducts : public QObject, public IProductPanelDocumentEditor {
public:
    explicit TBaseProducts(std::unique_ptr<IEditorApplication> application = nullptr);
    ~TBaseProducts() override;
    TBaseProducts(const TBaseProducts&) = delete;
    TBaseProducts& operator=(const TBaseProducts&) = delete;

    // ---- Panel ----
    // Keeps the controls (any may be none) and hooks the quantity combo box.
    void AttachPanel(TECPanel* firstPanel, TECLabel* firstLabel, TECComboBox* firstCombo, TProductDesigner* designer,
                     QComboBox* quantityCombo, TPhotoBookBase* editor);
    // Unhooks the quantity combo box, drops the extra panels and forgets the controls.
    void DetachPanel();
    // Panels 0 .. count-1 (below 0 counts as 0): panel 0 is the attached one, each further one a
    // "CustomizerPanel<i>" right of the previous one whose combo box's tag is the previous one's
    // + 1. Panels from count on are freed (panel 0 only hidden). The index of the last panel.
    int SetParameterPanelCount(int count);
    void FreeExtraPanels();
    int PanelCount() const { return int(ParamPanels.size()); }

    // ---- Variants and calendar start ----
    // The variant combo boxes from `level` down to the product's level, or the start month of a
    // calendar offering "startmonth".
    void FillProductCombos(TProductItem* product, int level);
    // A start-month choice: the calendar starts there and its pages take their month pictures.
    void StartMonthChanged(QComboBox* combo);
    // The calendar's start (from the start-month combo box when it is that one) set on the
    // product and the month pictures of the item's pages named after it; the mask wild cards of
    // any product's page pictures replaced; then the chosen variant applied. Only with an editor
    // attached; `refresh` ends the editor's document change.
    void ApplyCalendarStart(QComboBox* combo, bool refresh);
    // The chosen variant (the combo box's entry, else the item's product) becomes the product of
    // the page shown (of every page, for a choice valid for the whole document) when the pages
    // keep their own products, and fills the combo boxes from `level` on and the quantity list.
    void UpdateCartItemProduct(QComboBox* combo, int level);
    // The editor shows another page: the variant choices follow that page's own product, the
    // page's parameters follow the page.
    void SelectedPageChanged();

    // ---- Document parameters ----
    // One panel per visible parameter declaration of the document, after the variant panels:
    // its label the declaration's name, its combo box the values of the document (of the page
    // shown, for a page's parameter) with the current one selected. The combo box's tag and the
    // declaration's id are its number from 1.
    void FillParameterCombos(TMultiPageDef* document);
    // The parameter combo boxes of the edited document made again (the page shown changed).
    void RefillParameterCombos();
    // The combo boxes of the page's parameters follow the page shown: filled and enabled when
    // the page declares the parameter, else emptied and disabled with their labels.
    void UpdateParamComboBoxes();
    // Fills the combo box with the choices (captions expanded as display text), selecting the
    // one whose value is `current` (none when no choice has it).
    void FillParamCombo(QComboBox* combo, std::unique_ptr<TParamChoiceList> values, const QString& current);
    // A parameter choice: the value is set on the edited document (on the page shown, for a
    // page's parameter) and the editor shows the change. Any other combo box chooses a product.
    void ParamComboChanged(QComboBox* combo);

    // ---- Quantity ----
    void FillQuantityCombo(TProductItem* product, int quantity);
    void SetQuantityComboIndex(int quantity);
    // The typed or chosen quantity, within the product's order limits, becomes the item's; the
    // cart is told, and QuantityCallback runs after it.
    void QuantityChanged();
    std::function<void()> QuantityCallback;

    // ---- Actions of the panel ----
    // "Order": the cart page.
    void GoToCartExecute();
    // "Next product": the navigation page the products are chosen on.
    void AddProductExecute();

    // ---- Designer ----
    // Sizes and places the designer in its scroll box for the product's first template page.
    void FitDesigner(TProductItem* product, bool resetScroll);

    // ---- Editing ----
    void NewProductItem(TProductItem* product, const QString& fileName, bool fixedLayout,
                        std::unique_ptr<TMultiPageDef> document);
    // Item opened in the editor (mode 1: a new document) and the designer fitted to the product.
    void OpenInEditor(TProductItem* product, int mode);
    // The product page for a product: the cart item the cart remembered for editing when there
    // is one (unless a product below the top is added, action 3), else a new item of the product.
    void EditProduct(int mode, TProductItem* product);
    // Takes the maximum quantity, a saved copy of the item's document (and its product), the
    // quantity list and the parameter combo boxes.
    void BeginEdit();
    // Puts the saved copy back into the item's document, and the product it had; nothing without
    // a copy taken of this item.
    void RestoreDocument();
    // A copy of the item's document is kept to go back to.
    bool CanRestoreDocument() const { return SavedDocument && Item != nullptr && Item == m_savedItem; }
    bool DocumentRestored() const { return m_documentRestored; }
    // The page that shows the item took the restored document.
    void ForgetDocumentRestored() { m_documentRestored = false; }

    // The module's own new item when it is the edited one (`edited`) and passes the add-to-cart
    // check: handed over (it stays Item, now the taker's); none otherwise, the item kept.
    std::unique_ptr<TCartItemData> TakeCartItem(const TCartItemData* edited);

    // IProductPanelDocumentEditor
    void OpenProductDocument(TProductItem* product, const QString& fileName,
                             std::unique_ptr<TMultiPageDef> document) override;

    // ---- State ----
    QPointer<QWidget> PageControl;
    TProductCartItemData* Item = nullptr;
    // The item NewProductItem made (freed with the module unless taken).
    std::unique_ptr<TProductCartItemData> OwnedItem;
    std::vector<QPointer<TECPanel>> ParamPanels;
    std::vector<QPointer<TECLabel>> ParamLabels;
    std::vector<QPointer<TECComboBox>> ParamCombos;
    QPointer<TECPanel> FirstPanel;
    QPointer<TECLabel> FirstLabel;
    QPointer<TECComboBox> FirstCombo;
    QPointer<TProductDesigner> Designer;
    QPointer<QComboBox> QuantityCombo;
    TPhotoBookBase* Editor = nullptr;
    bool Started = false;
    int SelectedPage = 0;
    int StartMonthTag = 0;
    int StartMonthIndex = -1;
    int StartYear = -1;
    int MaxQuantity = 99;
    std::unique_ptr<TMultiPageDef> SavedDocument;

private:
    void ProductComboChanged(QComboBox* combo);
    void UpdatePageProductIds(TProductItem& node);
    // The item's document holds what the editor edits before the product changes it; the editor
    // (and its page strip) edit the item's document afterwards.
    void PutEditedDocumentIntoItem();
    void GiveItemDocumentToEditor();
    // The stock backgrounds of the background view filtered again for the item's product.
    void RefilterBackgrounds();
    QPointer<QComboBox> m_startMonthCombo;
    // The product the variant combo boxes were filled for.
    const TProductItem* m_comboProduct = nullptr;
    // The parameter combo boxes with their declarations and the choices of their entries.
    struct TParamCombo {
        QPointer<TECComboBox> Combo;
        QPointer<TECLabel> Label;
        QByteArray Name;
        int Target = 0;
        std::unique_ptr<TParamChoiceList> Choices;
    };
    std::vector<TParamCombo> m_paramCombos;
    TMultiPageDef* EditedDocument() const;
    TPageDef* ShownPage() const;
    QList<int> m_quantities;
    TProductItem* m_quantityProduct = nullptr;
    QMetaObject::Connection m_quantityConnection;
    QMetaObject::Connection m_firstComboConnection;
    bool m_documentRestored = false;
    // The item SavedDocument was taken of, and its product then.
    const TProductCartItemData* m_savedItem = nullptr;
    TProductItem* m_savedProduct = nullptr;
    std::unique_ptr<IEditorApplication> m_application;
    // Items a newer one replaced while the editor still showed their document: kept until the
    // editor edits another (their document is the editor's, its pages the designer's).
    std::vector<std::unique_ptr<TProductCartItemData>> m_replacedItems;
    void ReleaseReplacedItems();
};

// The process-wide module, made on first use.
TBaseProducts& ProductPanel();

} // namespace woc
