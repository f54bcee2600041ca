/*
 * Turns a TWOCOrderResume into a small XML file in the order folder and back. Both directions
 * share the two code tables and the locale's decimal separator, so what Save writes can be read by
 * CreateFromFolder under the same locale. Reading checks the version first, then that the three
 * parts exist, and only then converts the values. An error on the way is thrown, so no half-filled
 * object reaches the caller. InUse is not part of the file.
 */
#include "app/order/order_resume.h"

#include "foundation/log/debug_config.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <utility>

namespace woc {

namespace {

// File code : payment type. The first ten are the codes the program always wrote; "10" to "12"
// give the payment types the lists can name besides (none, 6 and 12) a code of their own, so
// saving the resume file of such an order no longer fails its upload.
constexpr std::array<std::pair<const char*, uint8_t>, 13> kPaymentCodes = {{
    {"0", 4},
    {"1", 1},
    {"2", 2},
    {"3", 3},
    {"4", 5},
    {"5", 7},
    {"6", 8},
    {"7", 9},
    {"8", 10},
    {"9", 11},
    {"10", 0},
    {"11", 6},
    {"12", 12},
}};

// File code : delivery type.
constexpr std::array<std::pair<const char*, TDeliveryType>, 6> kDeliveryCodes = {{
    {"0", dtPostalDelivery},
    {"1", dtPickupAtStore},
    {"2", dtDHL},
    {"3", dtDHLExpress},
    {"4", dtUndefined},
    {"5", dtUnknown},
}};

// The shortest text that reads back as the same float, with the system's decimal separator.
QString FloatToSystemText(float value)
{
    char buffer[64];
    // to_chars adds no terminating zero, so the length must come from result.ptr. It writes a
    // point whatever the locale: 23.5 gives "23.5", and the replacement below makes it "23,5"
    // where the locale uses a comma.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

float SystemTextToFloat(const QString& text, const char* name)
{
    bool ok = false;
    // An empty text fails here as well, so a price without digits raises an error and never counts
    // as 0.
    const float value = QLocale().toFloat(text, &ok);
    if (!ok)
        throw std::runtime_error(std::string("'") + text.toStdString() + "' is not a valid floating point value ("
                                 + name + ")");
    return value;
}

int32_t AttributeInt(const TXMLNode& node, const char* name)
{
    return GetAttrIntDef(node, name, 0);
}

TXMLNode RequiredChild(const TXMLNode& root, const char* name)
{
    const TXMLNode child = root.FindChild(name);
    if (!child)
        throw std::runtime_error(std::string("resume file without \"") + name + "\"");
    return child;
}

} // namespace

uint8_t PaymentTypeFromResumeCode(const QByteArray& code)
{
    // The whole text must match: "4" gives type 5, while "04" is unknown and throws.
    for (const auto& [text, type] : kPaymentCodes)
        if (code == text)
            return type;
    throw std::runtime_error("unknown ResumePayment: " + code.toStdString());
}

QByteArray PaymentTypeToResumeCode(uint8_t paymentType)
{
    // Codes and type numbers differ, so a raw type number must not go into the file: type 5 is
    // written as "4", type 4 as "0".
    for (const auto& [text, type] : kPaymentCodes)
        if (type == paymentType)
            return text;
    throw std::runtime_error("unknown PaymentType");
}

TDeliveryType DeliveryTypeFromResumeCode(const QByteArray& code)
{
    for (const auto& [text, type] : kDeliveryCodes)
        if (code == text)
            return type;
    throw std::runtime_error("unknown ResumeDelivery: " + code.toStdString());
}

QByteArray DeliveryTypeToResumeCode(TDeliveryType deliveryType)
{
    // dtUndefined and dtUnknown have codes too, so an order without a chosen delivery type can be
    // saved.
    for (const auto& [text, type] : kDeliveryCodes)
        if (type == deliveryType)
            return text;
    throw std::runtime_error("unknown DeliveryType");
}

TWOCOrderResume TWOCOrderResume::CreateFromFolder(const QString& folder)
{
    TWOCOrderResume resume;
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(folder + QLatin1String(kResumeFileName));
    // Kept so that a later Save replaces the same file.
    resume.Folder = folder;

    TXMLNode root;
    try {
        // Taking the last child steps over nodes that stand before the root. A null document gives
        // an empty node, which then counts as a missing version.
        root = document ? document->DocumentNode().LastChild() : TXMLNode();
        const std::optional<QString> version = root ? root.Attribute("version") : std::nullopt;
        if (!version || version->compare(QLatin1String("1.0"), Qt::CaseInsensitive) != 0)
            throw EIncompatibleResumeFile();
    } catch (const EIncompatibleResumeFile&) {
        // Passed on unchanged. The handler below turns other exceptions from reading the root or
        // version into the same type. Errors of the file reader arise before this try block and
        // keep their own type.
        throw;
    } catch (...) {
        throw EIncompatibleResumeFile();
    }

    // A file without one of its parts is damaged: resuming it would continue the upload with an
    // order of no value, payment or session.
    const TXMLNode session = RequiredChild(root, "session");
    const TXMLNode files = RequiredChild(root, "files");
    const TXMLNode order = RequiredChild(root, "order");
    resume.SessionId = WideToUtf8(session.GetAttribute("id"));
    resume.TotalQuantity = AttributeInt(files, "total_qnty");
    resume.DoneQuantity = AttributeInt(files, "done_qnty");
    resume.LastName = files.GetAttribute("last_name");
    resume.Date = WideToUtf8(order.GetAttribute("date"));
    resume.TotalPrice = SystemTextToFloat(order.GetAttribute("total_price"), "total_price");
    resume.ItemQuantity = AttributeInt(order, "item_qnty");
    // An empty or unknown code throws here, so a damaged payment entry stops the resume.
    resume.PaymentType = PaymentTypeFromResumeCode(order.GetAttribute("payment_type").toLatin1());
    resume.DeliveryType = DeliveryTypeFromResumeCode(order.GetAttribute("delivery_type").toLatin1());
    resume.ShippingFee = SystemTextToFloat(order.GetAttribute("shipping_fee"), "shipping_fee");
    return resume;
}

void TWOCOrderResume::Save() const
{
    // The codes first: a type without one leaves the previous file as it was.
    const QByteArray paymentCode = PaymentTypeToResumeCode(PaymentType);
    const QByteArray deliveryCode = DeliveryTypeToResumeCode(DeliveryType);

    TXMLDocument document;
    document.SetEncoding("UTF-8");
    TXMLNode root = document.AddChild("order_resume");
    root.SetAttribute("version", QStringLiteral("1.0"));
    TXMLNode session = root.AddChild("session");
    session.SetAttribute("id", Utf8ToWide(SessionId));
    TXMLNode files = root.AddChild("files");
    files.SetAttribute("total_qnty", QString::number(TotalQuantity));
    files.SetAttribute("done_qnty", QString::number(DoneQuantity));
    // The trip through ANSI and back means that a character the code page lacks is already
    // replaced in the file, not first on reading.
    files.SetAttribute("last_name", AnsiToWide(WideToAnsi(LastName)));
    TXMLNode order = root.AddChild("order");
    order.SetAttribute("date", Utf8ToWide(Date));
    // SystemTextToFloat expects exactly this separator, so a change of the number format has to be
    // made on both sides.
    order.SetAttribute("total_price", FloatToSystemText(TotalPrice));
    order.SetAttribute("item_qnty", QString::number(ItemQuantity));
    order.SetAttribute("payment_type", QString::fromLatin1(paymentCode));
    order.SetAttribute("delivery_type", QString::fromLatin1(deliveryCode));
    order.SetAttribute("shipping_fee", FloatToSystemText(ShippingFee));

    // Scrambling is decided when writing; CreateFromFolder passes its reader no such flag.
    SaveXMLDocument(document, Folder + QLatin1String(kResumeFileName), !IsEncryptingDisabled(), true, false);
}

} // namespace woc
