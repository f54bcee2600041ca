#pragma once
// Photos made into print items: which format a new print takes (the group's uniform format, the
// customer's standard format, the best fit to the photo's shape, a suffix group), how the photo
// meets the paper, and whether the item goes straight into the cart; which 2:3 and 3:4 formats an
// item may switch to; the prints page's list of print rows and its index print.
//
// TPrintItemFactory works over the application object's catalogue, cart and settings; the
// start-up owns the one the program uses, since it remembers which group the prints page showed
// last. Main thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TCartItemData;
class TPrintCartItemData;
class TProductItem;
class TWOCApp;

// Which standard formats an item may switch to, by their side ratios (shorter side divided by
// longer side, three decimals; 0: none).
struct TPrintFormatRatioInfo {
    double Ratio23 = 0;
    double Ratio34 = 0;
    double RangeMinRatio = 0; // a format of variable length at its shortest length
    double RangeMaxRatio = 0; // the same at its longest length
    uint8_t Kind = 5;         // the item's own product: 1 the 2:3 format, 0 the 3:4 format, 5 neither
    bool ChangeAllowed = false;
};

// A change the prints page asks of its print items. InitUpdateCartData puts it into the state
// that changes nothing; callers then set what they change.
struct TUpdateCartData {
    int32_t Quantity = -1;            // -1 leaves the quantity
    TProductItem* Product = nullptr;  // none leaves the format
    uint8_t SaveInAlbum = 255;        // 255 leaves the mark, else 0 or 1
    uint8_t FurtherChoice1 = 255;
    uint8_t FurtherChoice2 = 255;
    QString Text;
    bool Flag1 = false;
    bool Flag2 = false;
};

// The prints set-up page's preference for new prints: store them in the online album as well.
struct TGlobalCartPref {
    bool SaveInAlbum = false;
};
TGlobalCartPref& GlobalCartPref();

// The prints page's list of print rows (a virtual scroll box): rows are made for cart items and
// laid out once when the update ends.
class IPrintItemsBox {
public:
    virtual ~IPrintItemsBox() = default;
    virtual void BeginElementUpdate() = 0;
    virtual void EndElementUpdate() = 0;
    virtual void ClearElements() = 0;
    // A new row for the item, appended.
    virtual void AddElement(TCartItemData* item) = 0;
    // A new row for the item at the index; an index outside the rows appends.
    virtual void InsertElement(TCartItemData* item, int index)
    {
        (void)index;
        AddElement(item);
    }
    // The row that shows the item, -1 for none.
    virtual int IndexOfItemData(const TCartItemData* item) const
    {
        (void)item;
        return -1;
    }
    virtual int ElementCount() const { return 0; }
    virtual TCartItemData* ElementItem(int index) const
    {
        (void)index;
        return nullptr;
    }
    // The row's own control (a print row), nullptr while it has none or a placeholder.
    virtual QObject* ElementRealControl(int index) const
    {
        (void)index;
        return nullptr;
    }
};

class TPrintItemFactory {
public:
    explicit TPrintItemFactory(TWOCApp& app) : m_app(app) {}
    virtual ~TPrintItemFactory() = default;
    TPrintItemFactory(const TPrintItemFactory&) = delete;
    TPrintItemFactory& operator=(const TPrintItemFactory&) = delete;

    // Fills the print item of the photo; with `addToCart` it joins the cart. Raises when the
    // product data gives no format.
    virtual bool CreatePrintItem(std::unique_ptr<TPrintCartItemData>& item, const QString& pictureFile,
                         const QByteArray& suffix, bool addToCart, bool searchBestFormat,
                         const TPrintCartItemData* sourceItem, bool temporaryFile);
    TProductItem* GetDefaultPrintProduct() const;
    void ChooseBestPrintFormat(TPrintCartItemData& item, const QString& pictureFile);
    bool CheckPrintFormatRatio(const TPrintCartItemData& item, TPrintFormatRatioInfo& info) const;
    void InitUpdateCartData(TUpdateCartData& data) const;
    void CancelAddingPrints();
    bool IsAddingPrintsCancelled() const { return m_addingPrintsCancelled; }
    void ClearAddingPrintsCancelled() { m_addingPrintsCancelled = false; }
    // The cart's index print.
    void SetIndexPrintText(const QByteArray& text);
    QByteArray GetIndexPrintValue() const;
    void SetIndexPrintOrdered(bool flag);
    bool IsIndexPrintOrdered() const;
    // The box's rows for the group's print items; false when neither the group nor the cart
    // changed since the last fill (the rows stand).
    bool FillPrintItemsBox(IPrintItemsBox& box, TProductItem* group, bool silent);
    // The next fill makes the rows again (the catalogue or its pictures went).
    void ForgetFilledGroup() { m_lastFilledGroup = nullptr; }
    const TProductItem* LastFilledGroup() const { return m_lastFilledGroup; }

private:
    TWOCApp& m_app;
    TProductItem* m_lastFilledGroup = nullptr;
    bool m_addingPrintsCancelled = false;
};

// The factory the program's pages make prints with (the start-up's); nullptr while none.
TPrintItemFactory* GetPrintItemFactory();
void SetPrintItemFactory(TPrintItemFactory* factory);

// One step of the choice of the best format for a photo of side ratio `ratio`: a fixed-length
// candidate wins when its side ratio is strictly closer; a variable-length candidate when the
// ratio lies within its range and the current format is more than 0.03 away.
TProductItem* PickCloserFormat(TProductItem* current, TProductItem* candidate, double ratio);

// A product carries an exchange article, or one of its ancestors does.
bool HasExchangeArticle(const TProductItem* product);

} // namespace woc
