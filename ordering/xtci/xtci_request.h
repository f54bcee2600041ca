#pragma once
// The XTCI request documents: one XML document per request, posted to the lab's controller.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <!DOCTYPE login_request SYSTEM "<DTD folder>login_request.dtd">
//   <login_request>
//     <ocsid>...</ocsid>
//     ...
//   </login_request>
//
// The setters append in call order, which is the order the server's DTD fixes; the protocol
// calls them in that order. Every request but the discovery and session requests carries the
// session id first (SetOcsid). An empty value is still written (an empty element or attribute).
// Values are wide texts, encoded once, as UTF-8, when the text is posted. The DOCTYPE line names
// the DTD for the server; the client never resolves it.
//
// The two order declarations, which build the cart's order positions and prepare their
// pictures, are in xtci_order_declaration.h.
//
// A request object belongs to the thread that made it.

#include "foundation/xml/xml_doc.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace woc {

class TXTCIRequest : public TXMLDoc {
public:
    // The envelope: declaration, root element; the DOCTYPE line goes in front of the root when
    // the text is taken. `dtdBase` ends with "/".
    TXTCIRequest(const QByteArray& rootName, const QByteArray& dtdBase);

    void SetOcsid(const QString& sessionId) { AddItem("ocsid", sessionId); }

    // The text to post: declaration, DOCTYPE line, the root element indented by two blanks.
    QByteArray GetXMLText() const;
    const QByteArray& RootName() const { return m_rootName; }

    TXMLNode Root;

protected:
    void AddItem(const QByteArray& name, const QString& value);
    void AddAttr(const QByteArray& name, const QString& value);
    static QString Flag(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

private:
    QByteArray m_rootName;
    QByteArray m_dtdBase;
};

class TXTCIXtci2Request : public TXTCIRequest {
public:
    explicit TXTCIXtci2Request(const QByteArray& dtdBase) : TXTCIRequest("xtci2_request", dtdBase) {}
    void SetClientName(const QString& v) { AddItem("client_name", v); }
    void SetClientVersion(const QString& v) { AddItem("client_version", v); }
    void SetServerProtocol(const QString& v) { AddItem("server_protocol", v); }
};

class TXTCISessionRequest : public TXTCIRequest {
public:
    explicit TXTCISessionRequest(const QByteArray& dtdBase) : TXTCIRequest("session_request", dtdBase) {}
    void SetKeyaccId(const QString& v) { AddItem("keyacc_id", v); }
    void SetClientName(const QString& v) { AddItem("client_name", v); }
    void SetClientVersion(const QString& v) { AddItem("client_version", v); }
    void SetClientId(int32_t v) { AddItem("client_id", QString::number(v)); }
    void SetServerProtocol(const QString& v) { AddItem("server_protocol", v); }
    // Both go into the one "statistics" element, made by the first of them.
    void SetSoftwareSource(const QString& v) { AddStatistics("software_source", v); }
    void SetDistributionChannel(const QString& v) { AddStatistics("distribution_channel", v); }

private:
    void AddStatistics(const QByteArray& name, const QString& value);
};

class TXTCIEndSessionRequest : public TXTCIRequest {
public:
    explicit TXTCIEndSessionRequest(const QByteArray& dtdBase) : TXTCIRequest("endsession_request", dtdBase) {}
    // "normal" or "abort".
    void SetMode(bool normal) { AddAttr("mode", normal ? QStringLiteral("normal") : QStringLiteral("abort")); }
};

class TXTCILoginRequest : public TXTCIRequest {
public:
    explicit TXTCILoginRequest(const QByteArray& dtdBase) : TXTCIRequest("login_request", dtdBase) {}
    void SetLogin(const QString& v) { AddItem("login", v); }
    void SetPwd(const QString& v) { AddItem("pwd", v); }
};

// The registration writes every element; the change request (same items, same order) only the
// non-empty ones, and the newsletter flag always.
class TXTCIUseraddRequest : public TXTCIRequest {
public:
    explicit TXTCIUseraddRequest(const QByteArray& dtdBase) : TXTCIUseraddRequest("useradd_request", dtdBase) {}
    void SetEmail(const QString& v) { AddUserItem("email", v); }
    void SetPwd(const QString& v) { AddUserItem("pwd", v); }
    void SetSecQuestion(const QString& v) { AddUserItem("sec_question", v); }
    void SetSecAnswer(const QString& v) { AddUserItem("sec_answer", v); }
    void SetSalutation(const QString& v) { AddUserItem("salutation", v); }
    void SetTitle(const QString& v) { AddUserItem("title", v); }
    void SetFirstname(const QString& v) { AddUserItem("firstname", v); }
    void SetLastname(const QString& v) { AddUserItem("lastname", v); }
    void SetStreet(const QString& v) { AddUserItem("street", v); }
    void SetZip(const QString& v) { AddUserItem("zip", v); }
    void SetCity(const QString& v) { AddUserItem("city", v); }
    void SetCityPart(const QString& v) { AddUserItem("city_part", v); }
    void SetCountry(const QString& v) { AddUserItem("country", v); }
    void SetIsoCountry(const QString& v) { AddUserItem("iso_country", v); }
    void SetPhone(const QString& v) { AddUserItem("phone", v); }
    void SetCellularphone(const QString& v) { AddUserItem("cellularphone", v); }
    void SetCompanyName(const QString& v) { AddUserItem("company_name", v); }
    void SetStateProvince(const QString& v) { AddUserItem("state_province", v); }
    void SetCustomerCard(const QString& v) { AddUserItem("customer_card", v); }
    void SetFax(const QString& v) { AddUserItem("fax", v); }
    void SetImei(const QString& v) { AddUserItem("imei", v); }
    void SetFavoriteLocId(const QString& v) { AddUserItem("favorite_loc_id", v); }
    void SetAcceptNewsLetter(bool v) { AddItem("accept_news_letter", Flag(v)); }

protected:
    TXTCIUseraddRequest(const QByteArray& rootName, const QByteArray& dtdBase, bool skipEmpty = false)
        : TXTCIRequest(rootName, dtdBase), m_skipEmpty(skipEmpty)
    {
    }

private:
    void AddUserItem(const QByteArray& name, const QString& value)
    {
        if (!m_skipEmpty || !value.isEmpty())
            AddItem(name, value);
    }
    bool m_skipEmpty = false;
};

class TXTCIUserchangeRequest : public TXTCIUseraddRequest {
public:
    explicit TXTCIUserchangeRequest(const QByteArray& dtdBase)
        : TXTCIUseraddRequest("userchange_request", dtdBase, true)
    {
    }
};

class TXTCIUserInfoRequest : public TXTCIRequest {
public:
    explicit TXTCIUserInfoRequest(const QByteArray& dtdBase) : TXTCIRequest("userinfo_request", dtdBase) {}
    void SetOrderTxt(bool v) { AddAttr("ordertxt", Flag(v)); }
};

class TXTCIAddressInfoRequest : public TXTCIRequest {
public:
    explicit TXTCIAddressInfoRequest(const QByteArray& dtdBase) : TXTCIRequest("addressinfo_request", dtdBase) {}
    // "shipping" or "billing".
    void SetType(bool shipping) { AddAttr("type", shipping ? QStringLiteral("shipping") : QStringLiteral("billing")); }
};

class TXTCIArticleListRequest : public TXTCIRequest {
public:
    explicit TXTCIArticleListRequest(const QByteArray& dtdBase) : TXTCIRequest("articlelist_request", dtdBase) {}
    void SetOrderTxt(bool v) { AddAttr("ordertxt", Flag(v)); }
    void SetAdvanced(bool v) { AddAttr("advanced", Flag(v)); }
    void SetNonPrint(bool v) { AddAttr("nonprint", Flag(v)); }
};

class TXTCITransferListRequest : public TXTCIRequest {
public:
    explicit TXTCITransferListRequest(const QByteArray& dtdBase) : TXTCIRequest("transferlist_request", dtdBase) {}
    void SetOrderTxt(bool v) { AddAttr("ordertxt", Flag(v)); }
    void SetDiscountWanted(bool v) { AddAttr("discountWanted", Flag(v)); }
};

class TXTCICountryListRequest : public TXTCIRequest {
public:
    explicit TXTCICountryListRequest(const QByteArray& dtdBase) : TXTCIRequest("countrylist_request", dtdBase) {}
};

// One of zip, city or "all": the protocol sets only one.
class TXTCILocationListRequest : public TXTCIRequest {
public:
    explicit TXTCILocationListRequest(const QByteArray& dtdBase) : TXTCIRequest("locationlist_request", dtdBase) {}
    void SetZip(const QString& v) { AddItem("zip", v); }
    void SetCity(const QString& v) { AddItem("city", v); }
    void SetAll(bool v) { AddAttr("all", Flag(v)); }
};

class TXTCIMailorderlocationRequest : public TXTCIRequest {
public:
    explicit TXTCIMailorderlocationRequest(const QByteArray& dtdBase)
        : TXTCIRequest("mailorderlocation_request", dtdBase)
    {
    }
};

class TXTCIPaymentinfoRequest : public TXTCIRequest {
public:
    explicit TXTCIPaymentinfoRequest(const QByteArray& dtdBase) : TXTCIRequest("paymentinfo_request", dtdBase) {}
};

class TXTCICreditcardsRequest : public TXTCIRequest {
public:
    explicit TXTCICreditcardsRequest(const QByteArray& dtdBase) : TXTCIRequest("creditcards_request", dtdBase) {}
};

class TXTCICouponcheckRequest : public TXTCIRequest {
public:
    explicit TXTCICouponcheckRequest(const QByteArray& dtdBase) : TXTCIRequest("couponcheck_request", dtdBase) {}
    void SetCouponId(const QString& v) { AddItem("couponid", v); }
    void SetCondition(bool v) { AddAttr("condition", Flag(v)); }
};

class TXTCIUploadctrlRequest : public TXTCIRequest {
public:
    explicit TXTCIUploadctrlRequest(const QByteArray& dtdBase) : TXTCIRequest("uploadctrl_request", dtdBase) {}
    void SetActionStart() { AddAttr("action", QStringLiteral("start")); }
};

class TXTCIOrderfinishRequest : public TXTCIRequest {
public:
    explicit TXTCIOrderfinishRequest(const QByteArray& dtdBase) : TXTCIRequest("orderfinish_request", dtdBase) {}
    void SetModeNormal() { AddAttr("mode", QStringLiteral("normal")); }
};

class TXTCISecQuestionRequest : public TXTCIRequest {
public:
    explicit TXTCISecQuestionRequest(const QByteArray& dtdBase) : TXTCIRequest("secquestion_request", dtdBase) {}
    void SetLogin(const QString& v) { AddItem("login", v); }
};

class TXTCISecAnswerRequest : public TXTCIRequest {
public:
    explicit TXTCISecAnswerRequest(const QByteArray& dtdBase) : TXTCIRequest("secanswer_request", dtdBase) {}
    void SetLogin(const QString& v) { AddItem("login", v); }
    void SetSecAnswer(const QString& v) { AddItem("sec_answer", v); }
};

} // namespace woc
