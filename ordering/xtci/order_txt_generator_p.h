#pragma once
// The state of one run of TOrderTXTGenerator, shared by its units (the frame and the print,
// product and image DVD sections; the photo book and calendar sections). Not for other callers.

#include "ordering/xtci/order_txt_generator.h"
#include "foundation/messages/progress.h"
#include "ordering/xtci/order_txt_lines.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TAreaDef;
class TCartItemData;
class TProductItem;
class TProtocol;
class TXTCIArticle;

class TOrderTXTGenerator::TPrivate {
public:
    TPrivate(TOrderTXTGenerator& owner, TProtocol& protocol) : Owner(owner), Protocol(protocol) {}

    // ---- The run ----
    TOrderTXTGenerator& Owner;
    TProtocol& Protocol;
    TWOCOrder* Order = nullptr;
    std::unique_ptr<TOrderTxtLines> Lines;
    int32_t* ProgressCounter = nullptr;
    bool ReportProgress = false;
    bool Utf8 = false;
    // Image files named so far in this run (shared by all items).
    int32_t FileCounter = 0;

    // ---- Sections ----
    void WriteHeader();
    void WriteProductHeader(TCartItemData& item);
    void WritePrint(TCartItemData& item);
    void WriteProduct(TCartItemData& item);
    void WriteImageDVD(TCartItemData& item);
    // Photo book references and calendar documents (order_txt_photo_book.cpp).
    void WritePhotoBook(TCartItemData& item);
    class TAlSection;

    // The cancel callback handed to the progress display and the picture preparation.
    TNotifyEvent CancelHandler() const;

    // ---- Pictures ----
    struct TPicture {
        QString FileName; // without folder: the name written, else the name planned
        QString Path;     // in the order folder
        bool Written = false; // a file is there and the preparation drew something
    };
    // Names the next image file and prepares the element into it (CalculatePicture). The
    // progress counter grows by one per picture.
    TPicture PreparePicture(TAreaDef& element, const TProductItem& product, uint8_t renderChoice, bool optimize,
                            uint8_t fitMode, bool flag);
    // The exchange article of the item's product; raises when the product has no XTCI article.
    static const TXTCIArticle& ArticleOf(const TCartItemData& item);
    static const TProductItem& ProductOf(const TCartItemData& item);
};

} // namespace woc
