#pragma once
// A print cart item orders one photo as a paper print of one product format. Its document is
// the smallest there is: one page holding one print area (a backend picture unit) holding one
// picture frame with the photo. The item decides how the photo meets the paper (the lab fits
// it, borders are added, the photo is cut, or the paper is cut to the photo's length), sizes
// frame and photo from that, may switch itself to another format of the same kind that suits
// the photo better, rates the print quality and keeps a shared working copy of the picture
// file alive. Its preview draws the print area on white paper with a drop shadow.
//
// Main thread.

#include "app/cart/cart_item_data.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace woc {

class TFileWrapper;
class TPictureDef;
class TPrintDef;
class TProductItem;
class TXMLNode;

enum TPrintFittingOption : uint8_t { pfoBackend = 0, pfoAddBorders = 1, pfoCut = 2, pfoCutPaper = 3 };

// "pfoBackend", "pfoAddBorders", "pfoCut", "pfoCutPaper"; any other value "pfoBackend".
QByteArray GetPrintFittingOptionName(int mode);

// A working copy of a picture file shared by the print items made from it. Counted by hand:
// made with count 0, each user adds one, and the release that takes the count from 1 frees the
// counter and with it the working copy.
class TFileWrapperCounter {
public:
    // The caller hands the counter to its users (SetFileCounter); it frees itself.
    static TFileWrapperCounter* Create(const QString& fileName);
    // The wrapper's file; raises EWOCException code 1 tagged "WOCProdCls_2_0.TFWC_GFN" without one.
    QString GetFileName() const;
    void AddRef() { ++Count; }
    void Release();

    std::unique_ptr<TFileWrapper> Wrapper;
    int32_t Count = 0;

private:
    explicit TFileWrapperCounter(const QString& fileName);
    ~TFileWrapperCounter();
};

class TPrintCartItemData : public TCartItemData {
public:
    TPrintCartItemData();
    ~TPrintCartItemData() override;

    // A new item with a copy of the source's document and its product (without SetProduct, so
    // ProductFullId and DisplayName stay empty), quantity, price, album choice, fitting and
    // target ratio. The working copy is handed over separately (SetFileCounter).
    static std::unique_ptr<TPrintCartItemData> CreateCopy(const TPrintCartItemData& source);

    // ---- Overrides ----
    int32_t GetPageCount() override;
    bool RenderPreview() override;
    bool IsAreaTransferredWhole(const TAreaDef& area) override;
    void Validate() override;
    // ---- Added ----
    // The picture frame; in extended editing mode the print area of the first page.
    virtual TAreaDef* GetPictureDef();

    // The frame of the first print area of the first page; none in extended editing mode.
    TPictureDef* GetFirstPictureDef() const;
    TPrintDef* GetPrintArea() const;
    int32_t GetPictureCount() const { return 1; }
    // pfoCutPaper in extended editing mode, else FittingMode.
    TPrintFittingOption GetFittingMode() const;

    void SetFitting(TPrintFittingOption mode);
    void SetFittingKeepProduct(TPrintFittingOption mode);
    void ApplyFittingLayout();
    void AutoSelectFitting();
    void SetTargetRatio(float value) { TargetRatio = value; }

    // The same format path under each child of the top-level group, filtered by kind; the
    // list refers to catalogue products.
    std::vector<TProductItem*> GetCompatibleFormats() const;
    TProductItem* FindFormatForRatio(const std::vector<TProductItem*>& list) const;
    bool GroupHasVariableLengthFormats() const;

    bool HasRatioMismatch() const;
    int32_t GetQualityLevel(int32_t levels) const;
    bool HasLowQuality() const { return GetQualityLevel(5) > 2; }

    QString GetPictureFileName() const;
    void SetTransferFileName(const QString& text) { TransferFileName = text; }
    void SetFileCounter(TFileWrapperCounter* counter);
    TFileWrapperCounter* GetFileCounter() const { return FileCounter; }

    // The item's own part of its cart-file node. Failures raise EWOCException tagged
    // "WOCProdCls_2_0.TPrintCartItemData.SaveTo" / ".LoadFrom".
    void SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags, uint8_t furtherFlag,
                int64_t& sizeTotal);
    bool LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags, int64_t fileVersion);

    // ---- Preview with paper and shadow ----
    // Draws into PreviewBitmap (the rectangle's size); false without document or page.
    bool DrawPreview(const QRect& rect, uint32_t backgroundColor, bool paper, bool shadow);
    // The piece (0..7) cut from "Images/printeditor_shadow.png"; null when the picture is
    // missing or unreadable.
    static QImage GetShadowPiece(int piece);
    // The eight pieces around the area rectangle (X, Y, W, H), missing ones skipped.
    static void DrawShadow(QPainter& painter, int x, int h, int w, int y);

    // ---- Fields ----
    TPrintFittingOption FittingMode = pfoBackend;
    float TargetRatio = 0;
    bool WizardFlags[2] = {false, false};
    bool AllowFormatSwitch = true;
    QString TransferFileName;
    TFileWrapperCounter* FileCounter = nullptr;
    QByteArray CartDisplayName;
};

} // namespace woc
