#pragma once
// The XTCI order declarations: one document describing the whole cart (delivery, payment, the
// separate delivery address, one order position per cart item with the files that make it),
// posted before the upload; the CD order's declaration is the same document under another root
// with the attribute "ordertxt".
//
//   <orderdeclaration_request external_storage="TCOMMUNITY">
//     <ocsid>S-1</ocsid> <input_source>0</input_source> <delivery_type>1</delivery_type>
//     <loc_id>0</loc_id> <transfer_id>9101</transfer_id> <transfer_discount>0</transfer_discount>
//     <payment_id>3</payment_id> <title/>
//     <orderposition quantity="3" archive="0" ignore_image_size="1" art_id="10100" discount_level="0"
//                    pos="0" optimize="0" paper_type="1">
//       <parts><part order_part_id="0" type="file" filename="File_1.jpg" filesize="5120" text="IMG_1.jpg"/></parts>
//     </orderposition>
//   </orderdeclaration_request>
//
// While the document is built, every picture the lab needs is prepared (CalculatePicture) into
// "File_<n>.jpg" (".jp2" for JPEG 2000 orders) in the order folder, n counting from 1; the
// upload sends them afterwards. With progress the cart is built twice: first into a scratch
// document to count the work, then into the request; both builds hand out the same names.
//
// Card and account data go into the document as the server needs them; the protocol log masks
// them.

#include "ordering/xtci/xtci_request.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace woc {

class TAreaDef;
class TCartItemData;
class TImageDVDCartItemData;
class TLabelDef;
class TPictureDef;
class TPrintCartItemData;
class TProductCartItemData;
class TProtocol;
class TXMLNode;
struct TWOCOrder;

// What a picture part reports of its rendering.
struct TXTCIPicturePart {
    QString FileName; // without folder
    double LeftMM = 0;
    double TopMM = 0;
    double WidthMM = 0;
};

class TXTCIOrderdeclarationRequest : public TXTCIRequest {
public:
    // `protocol` is the one the order runs on: its abort flag stops the picture preparation.
    TXTCIOrderdeclarationRequest(const QByteArray& dtdBase, TProtocol& protocol);
    ~TXTCIOrderdeclarationRequest() override;

    // Fills the whole document from the order (after SetOcsid). Raises EWOCException tagged
    // "XTCI.TXTCIOrderdeclarationRequest.SetOrderData" on every failure.
    void SetOrderData(TWOCOrder& order, bool withProgress);

    // The amount of work of the cart, counted by the scratch build.
    float ProgressTotal = 0;

protected:
    TXTCIOrderdeclarationRequest(const QByteArray& rootName, const QByteArray& dtdBase, TProtocol& protocol);

private:
    struct TBuild;
    void CreateCartOrder(TXMLNode parent, TWOCOrder& order, bool reportProgress, float& counter);
    TXMLNode CreateOrderPosition(TBuild& build, TXMLNode parent, bool saveInAlbum, TCartItemData& item);
    void CreatePrintOrder(TBuild& build, TXMLNode parent, TPrintCartItemData& item);
    void CreateProductOrder(TBuild& build, TXMLNode parent, TProductCartItemData& item);
    void CreateProductPartsData(TBuild& build, TXMLNode position, TProductCartItemData& item, bool calendar);
    void CreateCalendarOrderData(TBuild& build, TXMLNode position, TCartItemData& item);
    void CreatePbRefOrder(TBuild& build, TXMLNode parent, TCartItemData& item);
    void CreateImageDVDOrder(TBuild& build, TXMLNode parent, TImageDVDCartItemData& item);
    // The next transfer file of the order folder (full path).
    QString NextTransferFile(TBuild& build);
    // Renders an element into the next transfer file; false (the number given back) when it
    // rendered nothing.
    bool RenderPart(TBuild& build, TAreaDef& element, uint8_t renderChoice, TXTCIPicturePart& part);

    TProtocol& m_protocol;
};

class TXTCICDOrderdeclarationRequest : public TXTCIOrderdeclarationRequest {
public:
    TXTCICDOrderdeclarationRequest(const QByteArray& dtdBase, TProtocol& protocol);
    void SetOrderTxt(bool value) { AddAttr("ordertxt", Flag(value)); }
};

// Text height of a label of `lines` lines at `points` points, in whole millimetres: the line
// height is the size times 0.376, rounded up.
int32_t XTCILabelTextHeight(int32_t lines, double points);

} // namespace woc
