#pragma once
// The order file of a WIPE order that leaves the program as files (a disc, a memory card, a
// folder): one "order.xml" per order sequence, describing the customer, the delivery, the payment
// and one `article` per cart item with the files that belong to it. While it walks the cart the
// generator also makes those files in the sequence folder: the print and product pictures
// (through the protocol's picture preparation), the product and calendar definition files, the
// saved multi-page documents with their picture folders, and a DVD show's play-order file. Every
// listed file that exists carries its CRC-32.
//
// A generator serves one order sequence in two passes: a counting pass (write false) that only
// finds the progress total, then the writing pass that writes order.xml. Both passes make the
// same names (the file, photo book and calendar numbers start anew in each pass).
//
// Threads: the thread that runs the order operation; it reaches the main window only through
// posted progress messages, and the customer's cancel through the protocol's Cancelled mark.

#include "app/order/order_records.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace woc {

class TCartItemData;
class TPageDef;
class TPhotoBookRefCartItemData;
class TPrintCartItemData;
class TProductCartItemData;
class TProductItem;
class ISettingsSource;
class TProtocol;
class TXMLDocument;
class TXMLNode;
struct TCalculatePictureParams;

// The standard CRC-32 (reflected polynomial 0xEDB88320, as zlib computes it) folded over the
// bytes; start with 0.
uint32_t UpdateCRC32(uint32_t crc, const char* bytes, int64_t count);
// The CRC-32 of the file's content, read in blocks of 8192 bytes. Raises std::runtime_error when
// the file cannot be opened or read.
uint32_t FileCRC32(const QString& fileName);

// "2/3" when the shorter side over the longer lies within 0.001 of 2:3, else "3/4" within 0.001
// of 3:4, else "var" (also when a side is 0: the size could not be read).
QString PictureRatioText(int32_t width, int32_t height);
// The processor's `product`: the software name, then "_" and the affiliate id when there is one,
// then "_" and the store's external branch id when there is one.
QByteArray OrderXMLProductText(const QByteArray& software, const QByteArray& affiliateID,
                               const QByteArray& externalBranchID);
// The folder that holds the order.xml of a sequence, with a trailing '/': the order folder's
// subfolder "CD-order<i>" unless multisession writing is off and there is only one sequence,
// then the order folder itself.
QString OrderSequenceFolder(const QString& orderFolder, int32_t sequenceIndex, int32_t sequenceCount,
                            bool allowMultisession);
// The same by the order's cart and the setting `cd_burn_allow_multisession` (default true).
QString OrderSequenceFolder(const ISettingsSource& settings, const TWOCOrder& order, int32_t sequenceIndex);

// Where the store location's external branch id comes from; without a source it is the order
// workflow's store location (ShopIni.dat), and without a workflow "-1", the id of no store.
void SetOrderXMLStoreBranchSource(std::function<QByteArray()> source);

class TOrderXMLGenerator {
public:
    // The protocol prepares the pictures and carries the customer's cancel.
    TOrderXMLGenerator(int32_t operatorId, TProtocol& protocol);
    ~TOrderXMLGenerator();
    TOrderXMLGenerator(const TOrderXMLGenerator&) = delete;
    TOrderXMLGenerator& operator=(const TOrderXMLGenerator&) = delete;

    // One pass over the order's current sequence (SequenceIndex). The counting pass leaves the
    // counter's final value in Total; the writing pass saves <sequence folder>/order.xml. Every
    // failure leaves as an exception and no order.xml is written in that pass; files already
    // made stay. The sequence folder is made when missing; a folder that cannot be made fails
    // at once (code 1, "Can't Create Dir"), as does an order whose user has no address.
    void Generate(TWOCOrder& order, float& progressCounter, bool writingCD, bool write);

    // The `items` element and its articles (on a copy of the order record).
    void GenerateOrderXML(const TWOCOrder& order, float& progressCounter, const QString& folder, bool write);
    void GenerateOrderXMLPrint(TWOCOrder& order, TPrintCartItemData& item, const QString& folder, bool write,
                               float& progressCounter, int32_t& fileNumber, const TXMLNode& items);
    void GenerateOrderXMLProduct(TWOCOrder& order, TProductCartItemData& item, const QString& folder, bool write,
                                 float& progressCounter, int32_t& fileNumber, const TXMLNode& items);
    void GenerateOrderXMLCalendar(TWOCOrder& order, TProductCartItemData& item, const QString& folder, bool write,
                                  float& progressCounter, int32_t& fileNumber, const TXMLNode& items);
    void GenerateOrderXMLDocument(TWOCOrder& order, TCartItemData& item, const QString& folder, bool write,
                                  float& progressCounter, int32_t& fileNumber, const TXMLNode& items);
    // One `file` element; the name's backslashes become "/".
    void AddFileElement(const TXMLNode& article, const QString& fullPath, bool skipOriginalName, bool storeInAlbum,
                        bool backendOptimisation, bool definition, const QString& originalName, const QString& name);
    // The customer cancelled: the next picture preparation fails with code 112.
    void CancelCallback(QObject* sender);

    // ---- Fields ----
    float Total = 0;
    std::unique_ptr<TXMLDocument> Document;
    int32_t PhotoBookNumber = 0;
    int32_t CalendarNumber = 0;
    int32_t OperatorId = 0;

private:
    struct TCalendarPass;
    // The preparation values every picture of a product shares: its fit mode, sizes and
    // resolution, the customer's cancel and the progress.
    TCalculatePictureParams ProductPictureParams(const TProductItem& product, uint8_t renderChoice,
                                                 uint8_t defaultFitMode, bool optimize, bool write,
                                                 float progressCounter);
    void AddCalendarPageFiles(TWOCOrder& order, TProductCartItemData& item, TPageDef& page, TCalendarPass& pass,
                              bool write, float& progressCounter, const TXMLNode& article);

    TProtocol& m_protocol;
};

} // namespace woc
