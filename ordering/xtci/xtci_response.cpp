/*
 * Turns a lab server's XML answer into the program's own records. A factory parses the bytes or
 * takes over a finished document and caches its document element in Root, from which the readers
 * start. The readers for content do not look at the head, so a caller that wants a server error
 * reported has to call CheckError itself before them. Most of them go through Content, which
 * raises when that element is missing, then convert texts to UTF-8 and cents to currency units.
 * Reading does not change the document, so one answer can be read by several readers in turn.
 */
#include "ordering/xtci/xtci_response.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/shared/lab_price_check.h"

#include <QHash>

#include <cmath>
#include <stdexcept>

namespace woc {

namespace {

// The source name put into error records built from a server's error head.
const char kResponseTag[] = "XTCI.TXTCIResponse";

// The element test comes first, so text and comment nodes never match; case is ignored, so "Line"
// counts as "line".
bool IsNamed(const TXMLNode& node, const char* name)
{
    return node.IsElement() && node.NodeName().compare(name, Qt::CaseInsensitive) == 0;
}

// Line breaks and indentation between tags can be text nodes of their own. Dropping them here lets
// callers treat the result as pure rows, for instance by taking the first one.
QList<TXMLNode> ChildElements(const TXMLNode& node)
{
    QList<TXMLNode> elements;
    for (const TXMLNode& child : node.ChildNodes())
        if (child.IsElement())
            elements << child;
    return elements;
}

// The server sends prices as whole cents: 1299 becomes 12.99. The result is a float and so only
// approximates most amounts; exact comparisons belong on the integer.
float Cents(int32_t cents)
{
    return static_cast<float>(cents) / 100.0f;
}

// A row of an article's prices; a price outside the valid range refuses the list (naming the
// article).
TXTCIArtPriceInfo ReadPriceRow(const TXTCIResponse& response, const TXMLNode& row, const QString& article)
{
    // The check gets the raw cents, before the conversion to float, and runs before any field is
    // filled. A missing price attribute is checked as 0.
    CheckLabPrice(response.GetAttributeInt(row, "price", 0), article, "XTCI.TXTCIResponse.ReadPriceRow");
    TXTCIArtPriceInfo info;
    info.InputSource = response.GetAttributeInt(row, "input_source", 0);
    info.DeliveryType = response.GetAttributeInt(row, "delivery_type", 0);
    info.DiscountLevel = response.GetAttributeInt(row, "discount_level", 0);
    info.ArticleId = response.GetAttributeInt(row, "art_id", 0);
    info.Price = Cents(response.GetAttributeInt(row, "price", 0));
    info.ArticleNo = response.GetAttributeInt(row, "art_no", 0);
    return info;
}

// The XML layer hands out wide text while most record fields hold UTF-8 bytes; this is the one
// place where the readers convert.
QByteArray Bytes(const QString& text)
{
    return WideToUtf8(text);
}

} // namespace

// Only 0 maps to 0, so a server error can't turn into success by being unknown. The mapping is not
// reversible: 70 and 71 both give 109.
int32_t MapXTCIErrorCode(int32_t serverCode)
{
    static const QHash<int32_t, int32_t> map{
        {0, 0},     {1, 116},    {2, 103},   {3, 1},     {5, 113},   {13, 105},  {14, 106},
        {15, 107},  {16, 108},   {49, 119},  {53, 102},  {68, 104},  {70, 109},  {71, 109},
        {72, 115},  {74, 120},   {80, 111},  {81, 110},  {87, 101},  {88, 114},  {121, 112},
        {531, 179}, {601, 133},  {613, 132}, {614, 130}, {617, 131}, {1008, 100}, {5555, 8888},
    };
    // Codes outside the table fall back to the general communication error.
    return map.value(serverCode, kErrorServerCommunication);
}

std::unique_ptr<TXTCIResponse> TXTCIResponse::CreateFromStream(const QByteArray& data)
{
    if (data.isEmpty())
        throw EWOCException::CreateCode(kErrorGeneral, "TXTCIResponse.Create");
    return CreateFromDocument(TXMLDocument::Parse(data));
}

// A null document is accepted here and leaves Root null. The failure then shows up later, when
// CheckError or a reader that needs the content is called.
std::unique_ptr<TXTCIResponse> TXTCIResponse::CreateFromDocument(std::unique_ptr<TXMLDocument> document)
{
    auto response = std::make_unique<TXTCIResponse>();
    response->Document = std::move(document);
    // The parameter has been moved from by now, so the test and the root lookup must use the
    // member.
    if (response->Document)
        response->Root = response->Document->DocumentElement();
    return response;
}

bool TXTCIResponse::IsServerError() const
{
    return !Root.IsNull() && Root.NodeName().compare("server_error", Qt::CaseInsensitive) == 0;
}

// A missing head leaves the code text empty, and the conversion raises on that just as on a
// foreign text. An answer without a readable code therefore never passes as success.
void TXTCIResponse::ReadErrorRecord(TWOCError& error) const
{
    const TXMLNode head = Root.IsNull() ? TXMLNode() : Root.FindChild("head");
    const QString codeText = head.IsNull() ? QString() : GetChildText(head, "errorcode");
    const int32_t serverCode = StrToInt32(codeText.trimmed()); // raises on a missing or foreign code
    // Success resets the whole record, so an error left in it by an earlier call does not survive;
    // any errortext sent along with code 0 is dropped.
    if (serverCode == 0) {
        error = TWOCError{};
        return;
    }
    // The record keeps both codes: server code 53 is stored as 102, with "53" kept as text beside
    // the server's own message.
    error = MakeWOCError(MapXTCIErrorCode(serverCode), kResponseTag, QByteArray::number(serverCode),
                         GetChildText(head, "errortext"));
}

// Testing the mapped code is enough, because no server code other than 0 maps to 0.
void TXTCIResponse::CheckError() const
{
    TWOCError error;
    ReadErrorRecord(error);
    if (error.Code != 0)
        throw EWOCException::CreateFromError(error);
}

// Raises a plain runtime_error rather than an EWOCException, so callers that handle only the
// latter will not catch a malformed answer.
TXMLNode TXTCIResponse::Content() const
{
    const TXMLNode content = Root.IsNull() ? TXMLNode() : Root.FindChild("content");
    if (content.IsNull())
        throw std::runtime_error("XTCI answer without content");
    return content;
}

TXMLNode TXTCIResponse::RequiredContentChild(const QByteArray& name) const
{
    const TXMLNode child = Content().FindChild(name);
    if (child.IsNull())
        throw std::runtime_error(QByteArray("XTCI answer without " + name).toStdString());
    return child;
}

QByteArray TXTCIResponse::ContentText(const QByteArray& name) const
{
    return Bytes(GetChildText(Content(), name));
}

void TXTCIResponse::ReadServerInfo(TXTCIServer& server) const
{
    const TXMLNode content = Content();
    server = MakeXTCIServer(Bytes(GetChildText(content, "url")), Bytes(GetChildText(content, "dtd_url")));
}

// The list is built aside and assigned at the end: it replaces the caller's entries, and an
// exception on the way leaves them as they were.
void TXTCIResponse::ReadServerList(TXTCIServerList& servers) const
{
    const TXMLNode list = RequiredContentChild("xtci_servers");
    TXTCIServerList result;
    for (const TXMLNode& child : ChildElements(list))
        result.push_back(MakeXTCIServer(Bytes(GetChildText(child, "url")), Bytes(GetChildText(child, "dtd_url"))));
    servers = result;
}

QByteArray TXTCIResponse::ReadOcsid() const
{
    return ContentText("ocsid");
}

// Each element under content is taken as an article, whatever its name. An exception in any of
// them, such as a refused price, discards the articles read so far, so the caller gets the full
// list or none.
std::vector<std::unique_ptr<TXTCIArticle>> TXTCIResponse::ReadArticles() const
{
    std::vector<std::unique_ptr<TXTCIArticle>> articles;
    for (const TXMLNode& element : ChildElements(Content())) {
        auto article = std::make_unique<TXTCIArticle>();
        article->VisibleName = Bytes(GetAttributeDef(element, "visible_name", {}));
        article->ArticleDescription = Bytes(GetAttributeDef(element, "art_description", {}));
        article->FormatId = GetAttributeInt(element, "format_id", 0);
        const TXMLNode size = element.FindChild("size");
        // Size, prices, text lines and plumevar_info are optional; without them the article keeps
        // its defaults for those fields.
        if (!size.IsNull()) {
            article->Width = static_cast<float>(GetAttributeInt(size, "width", 0));
            article->Height = static_cast<float>(GetAttributeInt(size, "height", 0));
            article->DotsPerMM = static_cast<float>(GetAttributeInt(size, "dots_per_mm", 0));
        }
        const TXMLNode prices = element.FindChild("prices");
        if (!prices.IsNull())
            for (const TXMLNode& row : ChildElements(prices))
                article->AddPriceInfo(ReadPriceRow(*this, row, GetAttributeDef(element, "visible_name", {})));
        const TXMLNode lines = element.FindChild("order_txt_lines");
        if (!lines.IsNull()) {
            article->OrderTxtInfo.Head = Bytes(GetAttributeDef(lines, "head", {}));
            // Other elements among the lines are skipped. The line texts stay wide, unlike the
            // head, which is stored as UTF-8.
            for (const TXMLNode& line : ChildElements(lines))
                if (IsNamed(line, "line"))
                    article->OrderTxtInfo.Lines << line.Text();
        }
        const TXMLNode plumevar = element.FindChild("plumevar_info");
        if (!plumevar.IsNull())
            article->PlumevarInfo.Type = Bytes(GetAttributeDef(plumevar, "type", {}));
        articles.push_back(std::move(article));
    }
    return articles;
}

// All transfer rows end up as price rows of one article. The article's description comes from the
// first row; the others' descriptions serve only to name the row if its price is refused.
std::unique_ptr<TXTCIArticle> TXTCIResponse::ReadTransferArticle() const
{
    const TXMLNode transfers = RequiredContentChild("transfers");
    auto article = std::make_unique<TXTCIArticle>();
    const QList<TXMLNode> rows = ChildElements(transfers);
    // An empty list has no first row; the result is then an article without description or prices.
    if (!rows.isEmpty())
        article->ArticleDescription = Bytes(GetAttributeDef(rows.first(), "art_description", {}));
    for (const TXMLNode& row : rows)
        article->AddPriceInfo(ReadPriceRow(*this, row, GetAttributeDef(row, "art_description", {})));
    return article;
}

bool TXTCIResponse::ReadTransferDiscounted() const
{
    const TXMLNode transfers = Content().FindChild("transfers");
    if (transfers.IsNull())
        return false;
    return GetAttributeDef(transfers, "discounted", QStringLiteral("no")).compare(QLatin1String("yes"),
                                                                                   Qt::CaseInsensitive)
           == 0;
}

// A missing or blank threshold means 0, but a text that is no integer still raises. "2500" gives
// 25.0.
float TXTCIResponse::ReadThreshold() const
{
    const QString text = GetChildText(Content(), "threshold").trimmed();
    if (text.isEmpty())
        return 0;
    return Cents(StrToInt32(text));
}

// The level is an attribute and the quantity the element's text, so level="2" with text 10 yields
// Level 2, MinQuantity 10. Entries are appended, and those read before a bad number stay in the
// list.
void TXTCIResponse::ReadHomogMinList(TXTCIHomogMinList& levels) const
{
    for (const TXMLNode& child : ChildElements(Content())) {
        if (!IsNamed(child, "homog_min"))
            continue;
        TXTCIHomogMin level;
        level.Level = GetAttributeInt(child, "level", 0);
        level.MinQuantity = StrToInt32(child.Text().trimmed());
        levels.push_back(level);
    }
}

// Appends without clearing, so a list that is passed in twice holds the countries twice.
void TXTCIResponse::ReadCountryList(TWOCCountryList& countries) const
{
    for (const TXMLNode& child : ChildElements(Content()))
        countries.push_back(TWOCCountry{Bytes(GetChildText(child, "name")), Bytes(GetChildText(child, "iso_code"))});
}

void TXTCIResponse::ReadPickupStoreList(TWOCPickupStoreList& stores) const
{
    for (const TXMLNode& child : ChildElements(Content())) {
        TWOCPickupStore store;
        store.locationID = Bytes(GetChildText(child, "loc_id"));
        store.locationName = Bytes(GetChildText(child, "name"));
        store.street = Bytes(GetChildText(child, "street"));
        store.zipCode = Bytes(GetChildText(child, "zip"));
        store.city = Bytes(GetChildText(child, "city"));
        store.phoneNumber = Bytes(GetChildText(child, "phone"));
        store.faxNumber = Bytes(GetChildText(child, "fax"));
        stores.push_back(store);
    }
}

// Without a location the store is left untouched; otherwise just these three fields are
// overwritten and the address fields keep their values.
void TXTCIResponse::ReadMailOrderLocation(TWOCPickupStore& store) const
{
    const TXMLNode location = Content().FindChild("location");
    if (location.IsNull())
        return;
    store.locationID = Bytes(GetChildText(location, "loc_id"));
    store.locationName = Bytes(GetChildText(location, "name"));
    store.merchantID = Bytes(GetChildText(location, "customer_id"));
}

void TXTCIResponse::ReadPaymentInfoList(TWOCPaymentInfoList& payments) const
{
    const TXMLNode list = RequiredContentChild("paymentlist");
    for (const TXMLNode& child : ChildElements(list)) {
        TWOCPaymentInfo info;
        info.Id = Bytes(GetChildText(child, "id"));
        info.Name = Bytes(GetChildText(child, "name"));
        info.PaymentType = GetCommonPaymentType(info.Id);
        // The delivery type is derived from the payment type, not read from the answer: 1 to 3 go
        // by post, 4 is picked up at the store, any other is marked unknown.
        if (info.PaymentType >= 1 && info.PaymentType <= 3)
            info.DeliveryTypes = {dtPostalDelivery};
        else if (info.PaymentType == 4)
            info.DeliveryTypes = {dtPickupAtStore};
        else
            info.DeliveryTypes = {dtUnknown};
        payments.push_back(info);
    }
}

void TXTCIResponse::ReadCreditCardTypeList(TWOCCreditCardTypeList& cardTypes) const
{
    for (const TXMLNode& child : ChildElements(Content()))
        cardTypes.push_back(
            TWOCCreditCardType{Bytes(GetChildText(child, "brand")), Bytes(GetChildText(child, "display_string"))});
}

std::unique_ptr<TXTCIArticle> TXTCIResponse::ReadCoupons() const
{
    const TXMLNode coupons = RequiredContentChild("coupons");
    auto article = std::make_unique<TXTCIArticle>();
    for (const TXMLNode& coupon : ChildElements(coupons)) {
        TXTCIArtPriceInfo row;
        row.CampaignNo = GetAttributeInt(coupon, "campaign_no", 0);
        row.Price = Cents(GetAttributeInt(coupon, "price", 0));
        const uint8_t type = GetCouponType(GetAttributeDef(coupon, "type", QStringLiteral("value")));
        const QList<TXMLNode> children = ChildElements(coupon);
        bool hasConditions = false;
        // Looked up before the properties are built, because a single condition is enough to
        // require them, even for a plain value coupon.
        for (const TXMLNode& child : children)
            hasConditions = hasConditions || IsNamed(child, "condition");
        if (type != kCouponTypeValue || hasConditions) {
            auto properties = std::make_unique<TExtendedCouponProperties>();
            // The default of -1 keeps a missing quantity distinct from a sent 0.
            properties->MinimumQuantity = GetAttributeInt(coupon, "minimum_quantity", -1);
            properties->FreeQuantity = GetAttributeInt(coupon, "free_quantity", -1);
            properties->CouponKind = type;
            if (hasConditions) {
                // Created as soon as a condition element exists, so conditions without an art_id
                // give an empty list, not a null pointer.
                properties->Conditions = std::make_unique<QStringList>();
                for (const TXMLNode& child : children) {
                    if (!IsNamed(child, "condition"))
                        continue;
                    const QString id = GetAttributeDef(child, "art_id", {});
                    if (!id.isEmpty())
                        *properties->Conditions << id;
                }
            }
            article->CouponProperties = std::move(properties);
        }
        article->AddPriceInfo(row);
    }
    return article;
}

QByteArray TXTCIResponse::ReadOrderId() const
{
    return ContentText("ord_id");
}

QByteArray TXTCIResponse::ReadPaymentNumber() const
{
    return ContentText("pay_no");
}

// The order text is optional to the caller: a missing content element, which makes Content raise,
// is turned into an empty list like a missing ordertxt.
QStringList TXTCIResponse::ReadOrderTxt() const
{
    try {
        const TXMLNode element = Content().FindChild("ordertxt");
        if (element.IsNull() || element.ChildCount() > 1)
            return {};
        // Blank lines inside the text are kept as empty entries, so line positions stay as sent.
        return element.NodeValue().split(QLatin1Char('\n'));
    } catch (const std::exception&) {
        return {};
    }
}

// The fields are written one by one; if a byte count is no integer, the exception leaves the id,
// URL and file name already changed.
void TXTCIResponse::ReadUploadInfo(TXTCIUploadctrlResponseInfo& info) const
{
    const TXMLNode upload = RequiredContentChild("upload");
    info.UploadId = Bytes(GetChildText(upload, "uplid"));
    info.UploadURL = Bytes(GetChildText(upload, "uplurl"));
    info.FileName = Bytes(GetChildText(upload, "filename"));
    info.SubmittedBytes = StrToInt32(GetChildText(upload, "submitted_bytes").trimmed());
    info.TotalBytes = StrToInt32(GetChildText(upload, "total_bytes").trimmed());
}

QByteArray TXTCIResponse::ReadSecurityQuestion() const
{
    return ContentText("question");
}

QByteArray TXTCIResponse::ReadUserText(const QByteArray& name) const
{
    return ContentText(name);
}

bool TXTCIResponse::ReadUserAcceptNewsLetter() const
{
    return GetChildBool(Content(), "accept_news_letter");
}

// Walks down from Root itself instead of using Content, which would raise; each step passes a null
// node on, so a gap at any level ends in the empty result.
QByteArray TXTCIResponse::ReadAddressText(const QByteArray& name) const
{
    const TXMLNode content = Root.IsNull() ? TXMLNode() : Root.FindChild("content");
    const TXMLNode addresses = content.IsNull() ? TXMLNode() : content.FindChild("addresses");
    const TXMLNode address = addresses.IsNull() ? TXMLNode() : addresses.FindChild("address");
    const TXMLNode data = address.IsNull() ? TXMLNode() : address.FindChild("address_data");
    if (data.IsNull())
        return {};
    return Bytes(GetAttributeDef(data, name, {}));
}

} // namespace woc
