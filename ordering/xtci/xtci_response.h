#pragma once
// The XTCI answer documents: the frame every answer has (head with errorcode and errortext,
// then content), the map from the server's error codes to the program's, and one reader per
// kind of content. The same class reads the cached article and transfer lists.
//
//   <session_response>
//     <head><errorcode>0</errorcode><errortext/></head>
//     <content><ocsid>...</ocsid></content>
//   </session_response>
//
// Answers come from the network: every reader checks what it reads. Integers present but not
// integers raise EConvertError; a reader whose element is missing raises unless it names a
// fallback. The DOCTYPE of an answer is never resolved. Readers return new objects the caller
// owns; the response stays the caller's.

#include "app/order/order_records.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "ordering/xtci/xtci_article.h"
#include "ordering/xtci/xtci_config.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

struct TXTCIUploadctrlResponseInfo {
    QByteArray UploadId;
    QByteArray UploadURL;
    QByteArray FileName;
    int32_t SubmittedBytes = 0;
    int32_t TotalBytes = 0;
};

// The program's error code for a server error code (0 for 0, 118 for a code it does not know).
int32_t MapXTCIErrorCode(int32_t serverCode);

class TXTCIResponse : public TXMLDoc {
public:
    // Parses an answer; an empty one raises EWOCException 1 "TXTCIResponse.Create", one that
    // is no XML raises EXMLParseError.
    static std::unique_ptr<TXTCIResponse> CreateFromStream(const QByteArray& data);
    // Takes over a parsed document (the cached lists).
    static std::unique_ptr<TXTCIResponse> CreateFromDocument(std::unique_ptr<TXMLDocument> document);

    // The head as an error record (empty for code 0). Raises EConvertError on a missing or
    // non-numeric code.
    void ReadErrorRecord(TWOCError& error) const;
    // Raises EWOCException with the record when its code is not 0.
    void CheckError() const;
    // The root element is "server_error" (any case).
    bool IsServerError() const;

    void ReadServerInfo(TXTCIServer& server) const;
    void ReadServerList(TXTCIServerList& servers) const;
    QByteArray ReadOcsid() const;
    std::vector<std::unique_ptr<TXTCIArticle>> ReadArticles() const;
    std::unique_ptr<TXTCIArticle> ReadTransferArticle() const;
    bool ReadTransferDiscounted() const;
    float ReadThreshold() const;
    void ReadHomogMinList(TXTCIHomogMinList& levels) const;
    void ReadCountryList(TWOCCountryList& countries) const;
    void ReadPickupStoreList(TWOCPickupStoreList& stores) const;
    void ReadMailOrderLocation(TWOCPickupStore& store) const;
    // Raises "GetCommonPaymentType(): unknown XtciPaymentType: <id>" for an id it does not know.
    void ReadPaymentInfoList(TWOCPaymentInfoList& payments) const;
    void ReadCreditCardTypeList(TWOCCreditCardTypeList& cardTypes) const;
    std::unique_ptr<TXTCIArticle> ReadCoupons() const;
    QByteArray ReadOrderId() const;
    QByteArray ReadPaymentNumber() const;
    // Empty on any failure.
    QStringList ReadOrderTxt() const;
    void ReadUploadInfo(TXTCIUploadctrlResponseInfo& info) const;
    QByteArray ReadSecurityQuestion() const;
    // A child text of the user data answer ("email", "firstname", ...).
    QByteArray ReadUserText(const QByteArray& name) const;
    bool ReadUserAcceptNewsLetter() const;
    // An attribute of addresses/address/address_data; empty when any of them is missing.
    QByteArray ReadAddressText(const QByteArray& name) const;

    TXMLNode Root;

private:
    TXMLNode Content() const; // raises when missing
    TXMLNode RequiredContentChild(const QByteArray& name) const;
    QByteArray ContentText(const QByteArray& name) const;
};

// The cached lists are read through the same readers.
using TXTCIArticleListResponse = TXTCIResponse;
using TXTCITransferListResponse = TXTCIResponse;

} // namespace woc
