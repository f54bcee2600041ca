/*
 * Turns one order sequence into an order.xml with its picture and document files. Generate writes
 * the order's head and hands the cart to GenerateOrderXML, which sends each item to the print,
 * product or document method; a product may pass on to the calendar or document method.
 * AddFileElement then describes the resulting files under the item's article. The same path serves
 * two runs: one without write counts rendered pictures into Total, and a later one with write
 * reports progress against it. Counters and Document belong to the generator, so its runs must not
 * overlap.
 */
#include "ordering/wipe/order_xml_generator.h"

#include "app/cart/cart.h"
#include "app/cart/document_files.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/settings_source.h"
#include "app/order/order_workflow.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/messages/progress.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/files/image_utils.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/base/protocol.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QImageReader>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace woc {

namespace {

constexpr char kPrintTag[] = "WIPE.TOrderXMLGenerator.GenerateOrderXMLPrint";
constexpr char kProductTag[] = "WIPE.TOrderXMLGenerator.GenerateOrderXMLProduct";
constexpr char kCalendarTag[] = "WIPE.TOrderXMLGenerator.GenerateOrderXMLCalendar";
constexpr char kItemsTag[] = "WIPE.TOrderXMLGenerator.GenerateOrderXML";
constexpr char kGenerateTag[] = "WIPE.TOrderXMLGenerator.Generate";

// Kept with its macro and backslashes; GenerateOrderXMLDocument expands and converts it just
// before the transformation.
constexpr char kShowStyleSheet[] = "{Data}\\DVDSildravo\\pbf2photoshoworder.xsl";
constexpr char kSavingText[] = "Saving changes. ";

// Application progress kinds of the order file writer.
constexpr uint8_t kProgressOrderFile = 6;
constexpr uint8_t kProgressSaving = 5;

// Guards g_branchSource, which SetOrderXMLStoreBranchSource may replace while an order is being
// written.
std::mutex g_branchLock;
std::function<QByteArray()> g_branchSource;

// An installed source wins over the host, even when it returns an empty text. Without a source and
// without a host the branch is "-1".
QByteArray StoreExternalBranchID(const IProtocolHost* host)
{
    {
        std::lock_guard guard(g_branchLock);
        // The source runs with the lock held and std::mutex is not recursive, so it must not call
        // SetOrderXMLStoreBranchSource itself.
        if (g_branchSource)
            return g_branchSource();
    }
    // The store location the order workflow read from the store location file.
    return host ? host->StoreExternalBranchID() : QByteArray("-1");
}

QString FileNamePart(const QString& path)
{
    // Both kinds of slash count: "C:\pics\a.jpg" gives "a.jpg". Without any slash lastIndexOf
    // returns -1, the start becomes 0 and the whole text is returned.
    const QString normal = BackslashToSlash(path);
    return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

// Makes one folder level unless it exists; code 1 "Can't Create Dir" when that fails.
void EnsureFolder(const QString& folder, const char* tag)
{
    // The folder is looked up first because mkdir does not report success for one that exists. The
    // parent must be there already.
    if (QFileInfo(folder).isDir() || QDir().mkdir(folder))
        return;
    throw EWOCException::CreateCode(kErrorGeneral, tag, "Can't Create Dir", folder);
}

// Capitalised, for the customer's accept flags and the CoverText option. The flags of a file
// element are written in lower case by AddFileElement, so the two are not interchangeable.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// The photo holds an image (its image information could be read).
bool HoldsImage(const TPhotoDef* photo) { return photo && photo->HasContent(); }

// The picture's pixel size through the image utilities, else the header Qt reads; 0 x 0 when
// neither can tell.
void ReadPixelSize(const QString& file, int& width, int& height)
{
    width = height = 0;
    try {
        int bits = 0;
        // A reported size with a zero side counts as not told, and Qt's reader gets its turn.
        if (GetImageUtils().GetImageFileSize(file, width, height, bits) && width > 0 && height > 0)
            return;
    } catch (const std::exception&) {
        // No image utilities (or a format they refuse): Qt's reader below.
    }
    const QSize size = QImageReader(file).size();
    // Qt gives -1 x -1 for a picture it cannot read; callers rely on 0 for an unknown size.
    width = size.isValid() ? size.width() : 0;
    height = size.isValid() ? size.height() : 0;
}

QByteArray CDArticleID(const TProductItem& product)
{
    // A product whose exchange data is of another class has no CD article id and yields an empty
    // text.
    const auto* article = dynamic_cast<const TWIPEXchgArticle*>(&product.GetXchg());
    return article ? article->CDArticleID : QByteArray();
}

void AddProductOptions(const TXMLNode& article, const TProductItem& product)
{
    // CollectOptions may return nothing, in which case the article simply gets no option nodes.
    if (const std::unique_ptr<TOptionList> options = product.CollectOptions())
        AddOptionNodes(article, *options);
}

TXMLNode AddArticle(const TXMLNode& items, const TCartItemData& item)
{
    // The parameter is const, so the child is added through a copy of the node handle that stands
    // for the same element.
    TXMLNode article = TXMLNode(items).AddChild("article");
    SetAttrStr(article, "id", item.Product ? CDArticleID(*item.Product) : QByteArray());
    SetAttrInt(article, "quantity", item.Quantity);
    return article;
}

// The cover colour text of a photo: its tag, none for 0.
QString TagText(const TPhotoDef* photo)
{
    return photo && photo->Tag != 0 ? QString::number(photo->Tag) : QString();
}

} // namespace

// ---- Free functions ----

uint32_t UpdateCRC32(uint32_t crc, const char* bytes, int64_t count)
{
    // zlib takes the length as a 32-bit uInt, so the bytes go in blocks of at most 1 << 30: a
    // count of 3 GiB takes three rounds. The checksum of one block is the start of the next. A
    // count of 0 or less returns crc unchanged.
    while (count > 0) {
        const uInt block = static_cast<uInt>(std::min<int64_t>(count, 1 << 30));
        crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes), block));
        bytes += block;
        count -= block;
    }
    return crc;
}

uint32_t FileCRC32(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + fileName.toStdString());
    // 0 is the starting value for zlib's CRC-32, so an empty file has the checksum 0.
    uint32_t crc = 0;
    char buffer[8192];
    for (;;) {
        const qint64 read = file.read(buffer, sizeof(buffer));
        // A failed read raises an error instead of returning the checksum of the part read so far.
        if (read < 0)
            throw std::runtime_error("cannot read " + fileName.toStdString());
        if (read == 0)
            return crc;
        crc = UpdateCRC32(crc, buffer, read);
    }
}

QString PictureRatioText(int32_t width, int32_t height)
{
    // An unknown size, 0 x 0 from ReadPixelSize, ends here, which also keeps the division below
    // away from 0.
    if (width <= 0 || height <= 0)
        return QStringLiteral("var");
    // Short side over long side, so portrait and landscape give the same text: 1200 x 1800 and
    // 1800 x 1200 both give 0.6667.
    const double c = double(std::min(width, height)) / double(std::max(width, height));
    // The tolerance is relative, one in a thousand: 1000 x 667 gives 1.0005 and counts as 2/3,
    // while 1000 x 668 gives 1.002 and falls through to "var". 4000 x 3000 gives 1.125 here and
    // exactly 1 in the next test, so it is 3/4.
    if (std::fabs(c * 3 / 2 - 1) < 0.001)
        return QStringLiteral("2/3");
    if (std::fabs(c * 4 / 3 - 1) < 0.001)
        return QStringLiteral("3/4");
    return QStringLiteral("var");
}

QByteArray OrderXMLProductText(const QByteArray& software, const QByteArray& affiliateID,
                               const QByteArray& externalBranchID)
{
    // Empty parts drop out together with their underscore: "App", "7" and "12" give "App_7_12",
    // and without an affiliate "App_12".
    QByteArray text = software;
    if (!affiliateID.isEmpty())
        text += "_" + affiliateID;
    if (!externalBranchID.isEmpty())
        text += "_" + externalBranchID;
    return text;
}

QString OrderSequenceFolder(const QString& orderFolder, int32_t sequenceIndex, int32_t sequenceCount,
                            bool allowMultisession)
{
    const QString base = IncludeTrailingSlash(BackslashToSlash(orderFolder));
    // With multisession allowed even a single sequence gets its own folder. "C:\out" with index 2
    // of 3 gives "C:/out/CD-order2/"; one sequence without multisession gives "C:/out/". Both
    // results end in a slash, since callers append file names directly.
    if (allowMultisession || sequenceCount > 1)
        return base + QStringLiteral("CD-order%1/").arg(sequenceIndex);
    return base;
}

QString OrderSequenceFolder(const ISettingsSource& settings, const TWOCOrder& order, int32_t sequenceIndex)
{
    // An order without a cart counts as 0 sequences, so the setting alone decides. It defaults to
    // true, which means a subfolder.
    return OrderSequenceFolder(order.OrderFolder, sequenceIndex, order.Cart ? order.Cart->SequenceCount : 0,
                               settings.BoolSetting("cd_burn_allow_multisession", true));
}

void SetOrderXMLStoreBranchSource(std::function<QByteArray()> source)
{
    std::lock_guard guard(g_branchLock);
    // Setting an empty function takes the source away again, and the host's branch is used.
    g_branchSource = std::move(source);
}

// ---- TOrderXMLGenerator ----

// The pictures of one calendar item: the folder they go to, their name prefix and their count.
struct TOrderXMLGenerator::TCalendarPass {
    QString Folder; // with a trailing '/'
    QString Prefix; // "calendar<n>-files/"
    // Raised before a picture is named, so the first one is 1. One pass is shared by all pages of
    // the item, and the numbers run on from page to page.
    int32_t PictureNumber = 0;
};

// The protocol is kept by reference and must outlive the generator; settings, host and the cancel
// flag are all reached through it.
TOrderXMLGenerator::TOrderXMLGenerator(int32_t operatorId, TProtocol& protocol)
    : Document(std::make_unique<TXMLDocument>()), OperatorId(operatorId), m_protocol(protocol)
{
}

TOrderXMLGenerator::~TOrderXMLGenerator() = default;

TCalculatePictureParams TOrderXMLGenerator::ProductPictureParams(const TProductItem& product, uint8_t renderChoice,
                                                                 uint8_t defaultFitMode, bool optimize, bool write,
                                                                 float progressCounter)
{
    TCalculatePictureParams params;
    params.RenderChoice = renderChoice;
    params.Optimize = optimize;
    params.DefaultFitMode = defaultFitMode;
    params.FitMode = product.DimensionCalculationMode;
    // Size1MM takes the height and Size2MM the width, the order used in the definition writer
    // calls too. SaveMultiPageDef further down takes the width first, so the pairs must not be
    // copied from one to the other.
    params.Size1MM = product.GetHeightMM();
    params.Size2MM = product.GetWidthMM();
    // The callback holds this generator, so the parameters must not be used after it is gone.
    params.OnCancel = [this](QObject* sender) { CancelCallback(sender); };
    params.ReportProgress = write;
    // The counter is a float because the callers share it as progress; here it is cut to a whole
    // number of pictures.
    params.ProgressCounter = static_cast<int32_t>(progressCounter);
    // Comes from the counting run; Generate stores it when called without write.
    params.ProgressTotal = static_cast<int32_t>(Total);
    params.Real = product.GetDotsPerMM();
    return params;
}

void TOrderXMLGenerator::CancelCallback(QObject*)
{
    // Only marks the protocol as cancelled and throws nothing. The work in progress has to look at
    // the flag itself, as GenerateOrderXMLDocument does during and after a save.
    m_protocol.SetCancelled(true);
}

void TOrderXMLGenerator::Generate(TWOCOrder& order, float& progressCounter, bool writingCD, bool write)
{
    // Both numbers start again in each run, so the counting run and the writing run give the same
    // document the same number.
    PhotoBookNumber = 0;
    CalendarNumber = 0;
    PostAppProgress(kProgressOrderFile, {}, [this](QObject* sender) { CancelCallback(sender); }, 0);

    // The first address is read with front() further down, which needs a list that is not empty.
    if (order.User.Addresses.empty())
        throw EWOCException::CreateCode(kErrorGeneral, kGenerateTag, "The order's customer has no address");
    const ISettingsSource& settings = m_protocol.Settings();
    const QString folder = OrderSequenceFolder(settings, order, order.SequenceIndex);
    // Only the CD-order subfolder is made here. The order folder itself must exist, because
    // EnsureFolder makes a single level.
    if (folder != IncludeTrailingSlash(BackslashToSlash(order.OrderFolder)))
        EnsureFolder(folder, kGenerateTag);

    const IProtocolHost* host = m_protocol.Host();
    const QByteArray affiliateID = host ? host->AffiliateID() : QByteArray();
    const QByteArray languageISO = host ? host->LanguageISO() : QByteArray();

    // A fresh document for each run; otherwise the writing run would add a second order to the
    // tree of the counting run.
    Document = std::make_unique<TXMLDocument>();
    const TXMLNode root = Document->AddChild("order");
    SetAttrStr(root, "version", "1.3");
    SetAttrInt(root, "opId", OperatorId);
    SetAttrStr(root, "xmlns", settings.SettingValue("order_xml_ns"), true);
    SetAttrStr(root, "xmlns:xsi", settings.SettingValue("order_xml_ns_xsi"), true);
    SetAttrStr(root, "affiliateID", affiliateID, true);
    SetAttrStr(root, "id", order.OrderId, true);
    // Orders that are not sent online get a new medium id in each run, so the id of a counting run
    // differs from the one saved.
    if (!order.OnlineOrder)
        SetAttrStr(root, "mediumID", NewGUIDText());

    // Read once, so that date and time belong to the same moment even when the run passes
    // midnight.
    const QDateTime now = host ? host->Now() : QDateTime::currentDateTime();
    TXMLNode processor = TXMLNode(root).AddChild("processor");
    SetAttrStr(processor, "softwareManufacturer", "Quelmo GmbH");
    SetAttrStr(processor, "productType", "SO");
    SetAttrStr(processor, "product", OrderXMLProductText(settings.SettingValue("software"), affiliateID, StoreExternalBranchID(host)));
    SetAttrStr(processor, "locale", languageISO + "_" + (host ? host->CountryISO() : QByteArray()));
    SetAttrStr(processor, "version", GetAppInfo().FileVersion);
    SetAttrWideStr(processor, "date", now.toString(QStringLiteral("yyyy-MM-dd")));
    SetAttrWideStr(processor, "time", now.toString(QStringLiteral("hh:mm:ss")));

    const TWOCUser& user = order.User;
    const TWOCUserAddress& billing = user.Addresses.front();
    TXMLNode userNode = TXMLNode(root).AddChild("user");
    TXMLNode address = userNode.AddChild("address");
    SetAttrWideStr(address, "firstName", Utf8ToWide(billing.FirstName));
    SetAttrWideStr(address, "lastName", Utf8ToWide(billing.LastName));
    SetAttrWideStr(address, "street", Utf8ToWide(billing.Street));
    SetAttrWideStr(address, "zip", Utf8ToWide(billing.ZipCode));
    SetAttrWideStr(address, "city", Utf8ToWide(billing.City));
    SetAttrWideStr(address, "cityPart", Utf8ToWide(billing.CityPart));
    SetAttrWideStr(address, "countryCode", Utf8ToWide(billing.CountryIsoCode));
    SetAttrWideStr(address, "company", Utf8ToWide(billing.CompanyName));
    SetAttrWideStr(address, "salutation", Utf8ToWide(billing.Salutation));
    // With writingCD set the e-mail is the account's login; otherwise it is the one stored in the
    // address.
    SetAttrWideStr(userNode, "email", Utf8ToWide(writingCD ? user.Login : billing.EMail));
    SetAttrStr(userNode, "language", languageISO);
    SetAttrWideStr(userNode, "phone", Utf8ToWide(billing.Phone));
    SetAttrWideStr(userNode, "altPhone", Utf8ToWide(billing.MobilePhone));
    SetAttrStr(userNode, "acceptNewsletter", BoolText(user.AcceptNewsletter));
    SetAttrStr(userNode, "acceptPromotion", BoolText(user.AcceptPromotion));
    SetAttrWideStr(userNode, "paybackId", Utf8ToWide(user.PaybackId), true);
    SetAttrWideStr(userNode, "loyaltyId", Utf8ToWide(user.LoyaltyId), true);
    SetAttrWideStr(userNode, "customerCardId", Utf8ToWide(user.CustomerCardId), true);

    TXMLNode shipping = TXMLNode(root).AddChild("shipping");
    // Any other delivery type leaves a shipping element without attributes.
    switch (order.DeliveryType) {
    case dtPostalDelivery:
        SetAttrStr(shipping, "shippingType", "MAIL");
        break;
    case dtPickupAtStore:
        SetAttrStr(shipping, "shippingType", "SHOP");
        // The chosen store is named for an online order or with writingCD set; in the remaining
        // case the branch is "0". The condition covers both flags, since || binds tighter than the
        // question mark.
        SetAttrStr(shipping, "branchid", order.OnlineOrder || writingCD ? order.PickupStore.locationID : "0");
        break;
    case dtDHL:
        SetAttrStr(shipping, "shippingType", "MAIL_DHL");
        break;
    case dtDHLExpress:
        SetAttrStr(shipping, "shippingType", "MAIL_DHL_EXPRESS");
        break;
    default:
        break;
    }

    TXMLNode payment = TXMLNode(root).AddChild("payment");
    SetAttrWideStr(payment, "voucher", Utf8ToWide(order.Coupon.Code), true);
    // Payment types without a case of their own are written as cash. That includes kPaymentBill,
    // the type TMerloWIPE::UserLogin sets.
    switch (order.PaymentInfo.PaymentType) {
    case kPaymentCashOnDelivery:
        payment.AddChild("cod");
        break;
    case kPaymentCreditCard:
    case kPaymentDebit: {
        // Credit card and debit differ only in the element's name; both carry "0" as payment id
        // and invoice number.
        TXMLNode kind = payment.AddChild(order.PaymentInfo.PaymentType == kPaymentCreditCard ? "creditcard" : "debit");
        SetAttrStr(kind, "paymentId", "0");
        SetAttrStr(kind, "invoiceNumber", "0");
        break;
    }
    default:
        payment.AddChild("cash");
        break;
    }

    if (order.Cart && order.Cart->IndexPrint) {
        TXMLNode indexPrint = TXMLNode(root).AddChild("indexprint");
        SetAttrWideStr(indexPrint, "title", Utf8ToWide(order.Cart->IndexPrintText));
    }

    // Must come after the document element has been created, because the items are hung below it.
    GenerateOrderXML(order, progressCounter, folder, write);

    // The counting run ends without saving. The counter is not reset here, so a caller that passes
    // 3 and has 5 pictures rendered gets a Total of 8.
    if (!write) {
        Total = progressCounter;
        return;
    }
    Document->SetEncoding("utf-8");
    Document->AutoIndent = true;
    // The document is written to text, formatted and parsed again, so the formatted form is what
    // gets saved. The right side is finished before the old document is released; node handles
    // taken from the old one must not be used after this line.
    Document = TXMLDocument::Parse(FormatXMLUtf8(Document->SaveAs("utf-8", false)));
    SaveXMLDocument(*Document, folder + QStringLiteral("order.xml"), false, true, false);
}

void TOrderXMLGenerator::GenerateOrderXML(const TWOCOrder& sourceOrder, float& progressCounter, const QString& folder,
                                          bool write)
{
    // The item methods take the order by non-const reference, so they are given this copy and the
    // caller's const order is left alone.
    TWOCOrder order = sourceOrder;
    // Added before the cart is looked at: an order without a cart still has an items element, an
    // empty one.
    const TXMLNode items = Document->DocumentElement().AddChild("items");
    // Runs on over all prints and products of the sequence, because their pictures share one
    // folder and are named by this number. Calendars and documents have folders of their own and
    // do not use it.
    int32_t fileNumber = 0;
    if (!order.Cart)
        return;
    // For a cart that is split, only the items of the current sequence belong to this order.xml;
    // the others are left for the run of their own sequence.
    const bool split = order.Cart->SplitsIntoOrderSequences();
    for (TCartItemData* item : order.Cart->Items()) {
        if (split && item->OrderSequence != order.SequenceIndex)
            continue;
        try {
            // The class of the item chooses the method. An item of none of the three classes stops
            // the order instead of being left out of it.
            if (auto* print = dynamic_cast<TPrintCartItemData*>(item))
                GenerateOrderXMLPrint(order, *print, folder, write, progressCounter, fileNumber, items);
            else if (auto* product = dynamic_cast<TProductCartItemData*>(item))
                GenerateOrderXMLProduct(order, *product, folder, write, progressCounter, fileNumber, items);
            else if (dynamic_cast<TPhotoBookRefCartItemData*>(item))
                GenerateOrderXMLDocument(order, *item, folder, write, progressCounter, fileNumber, items);
            else
                throw EWOCException::CreateCode(kErrorGeneral, kItemsTag, "Product not found");
        } catch (const EWOCException& e) {
            // Only a picture that failed to load gets the longer text; other errors go on
            // unchanged.
            if (e.Code() != kErrorLoadImage)
                throw;
            // Name the picture and the product family, so the customer knows where to look.
            TWOCError error = e.Error();
            TProductItem* family = item->Product ? item->Product->GetAtLevel(1) : nullptr;
            // Fill the two places in order (the first with the picture, the second with the family).
            QString text = TranslateText("The picture %s could not be loaded correctly. Please check the product %s "
                                         "for missing pictures.");
            // The places are filled by position. A translation that lacks one keeps its text and
            // that value is dropped.
            const qsizetype first = text.indexOf(QLatin1String("%s"));
            if (first >= 0)
                text.replace(first, 2, e.Error().WideDetail);
            // The search goes on behind the inserted picture name. With a file called "50%s.jpg" a
            // search from the start would find the "%s" in the name and put the family there.
            const qsizetype second = text.indexOf(QLatin1String("%s"), first >= 0 ? first + e.Error().WideDetail.size() : 0);
            if (second >= 0)
                text.replace(second, 2, family ? family->DisplayName : QString());
            error.WideDetail = text;
            throw EWOCException::CreateFromError(error);
        }
    }
}

void TOrderXMLGenerator::GenerateOrderXMLPrint(TWOCOrder& order, TPrintCartItemData& item, const QString& folder,
                                               bool write, float& progressCounter, int32_t& fileNumber,
                                               const TXMLNode& items)
{
    RunTagged(kPrintTag, [&] {
        TProductItem* product = item.GetProduct();
        if (!product)
            throw EWOCException::CreateCode(kErrorGeneral, kPrintTag, "Product not found");
        TPictureDef* frame = item.GetFirstPictureDef();
        // The lab fits the photo: the frame takes the photo's proportions on the paper's short side.
        if (item.GetFittingMode() == pfoBackend && !item.ExtendedEditingMode && frame && frame->Photo) {
            // The short side of the paper, not below 0. On 100 x 150 mm paper a 3000 x 2000 photo
            // gets a frame 100 high and 100 * 3000 / 2000 = 150 wide; a 2000 x 3000 photo gets 100
            // wide and 150 high. A square photo takes the second branch and gets 100 x 100.
            const double side = std::max(0.0, double(std::min(product->GetWidthMM(), product->GetHeightMM())));
            const double w = frame->Photo->PixelWidth;
            const double h = frame->Photo->PixelHeight;
            if (w > 0 && h > 0) { // a photo without size has no proportions to take
                if (h < w) {
                    frame->SetVSize(side);
                    frame->SetHSize(side * w / h);
                } else {
                    frame->SetHSize(side);
                    frame->SetVSize(side * h / w);
                }
                // The photo's centre follows the new frame size, 75 and 50 in the landscape case.
                // The item's own frame is changed, but from paper and pixel sizes alone, so a
                // second run arrives at the same values.
                frame->Photo->SetHCenter(frame->GetHSize() / 2);
                frame->Photo->SetVCenter(frame->GetVSize() / 2);
            }
        }

        QString name = PictureFileName(fileNumber, order.Jpeg2000Transfer);
        TAreaDef* picture = item.GetPictureDef();
        if (!picture)
            throw EWOCException::CreateCode(kErrorGeneral, kPrintTag, "The print has no picture");
        const IProtocolHost* host = m_protocol.Host();
        TCalculatePictureParams params =
            ProductPictureParams(*product, kPictureRenderAsArea, 1, host && host->IsPrintTransferOptimized(), write,
                                 progressCounter);
        params.Flag = item.GetFittingMode() == pfoAddBorders;
        TWOCError error;
        // Where there is a frame its photo counts, even when it is none; the uses below therefore
        // test for null.
        const TPhotoDef* photo = frame ? frame->Photo.get() : picture->Photo.get();
        // The name asked for is only a proposal. WrittenPictureName returns the one to go on with,
        // and the original file goes along for the error case.
        name = WrittenPictureName(CalculatePicture(m_protocol, order, *picture, folder + name, error, params),
                                  photo ? photo->File : QString(), kPrintTag);
        const QString target = folder + name;
        // Counted in both runs, before the return below, so that Total and the progress of the
        // writing run agree.
        progressCounter += 1;

        if (!write)
            return;
        TXMLNode article = AddArticle(items, item);
        // The paper type is read off the product id, ignoring case. Products with other ids get no
        // papertype attribute.
        if (product->Id.compare("matt", Qt::CaseInsensitive) == 0)
            SetAttrStr(article, "papertype", "matt");
        else if (product->Id.compare("glossy", Qt::CaseInsensitive) == 0)
            SetAttrStr(article, "papertype", "glossy");
        AddProductOptions(article, *product);
        QByteArray crop;
        // CropFlagText tells whether the fitting mode has a crop text at all; without one the
        // option is left out.
        if (CropFlagText(item.GetFittingMode(), crop))
            AddOptionNode(article, "crop", crop);
        // In extended editing mode the original file name is held back, through the
        // skipOriginalName argument.
        AddFileElement(article, target, item.ExtendedEditingMode, item.SaveInAlbum,
                       photo && photo->GetBackendImageOptimization(), false,
                       photo ? FileNamePart(photo->OriginalFileName) : QString(), name);
        ++fileNumber;
    });
}

void TOrderXMLGenerator::GenerateOrderXMLProduct(TWOCOrder& order, TProductCartItemData& item, const QString& folder,
                                                 bool write, float& progressCounter, int32_t& fileNumber,
                                                 const TXMLNode& items)
{
    RunTagged(kProductTag, [&] {
        TProductItem* product = item.GetProduct();
        if (!product)
            throw EWOCException::CreateCode(kErrorGeneral, kProductTag, "Product not found");
        TPageDef* page = item.GetFirstPage();
        bool calendar = product->IsCalendar();
        // For a product page the page's own flag replaces the product's answer, in both
        // directions. Without a page the cast gives null and the product's answer stands.
        if (auto* productPage = dynamic_cast<TProductPageDef*>(page))
            calendar = productPage->IsCalendarPage;
        // Stands before the test for a page, since the document method works on the item's
        // document and needs no first page.
        if (DocumentClassInheritsFrom(product->GetDocumentClass(), TDocumentClass::CustomMultiPageDocument)) {
            GenerateOrderXMLDocument(order, item, folder, write, progressCounter, fileNumber, items);
            return;
        }
        // The calendar method tests for a missing page itself, under its own tag.
        if (calendar) {
            GenerateOrderXMLCalendar(order, item, folder, write, progressCounter, fileNumber, items);
            return;
        }
        if (!page)
            throw EWOCException::CreateCode(kErrorGeneral, kProductTag, "The product has no page");

        const bool complete = product->TransferCompleteDefFile;
        // Tested before the article is added and before anything is written, in the counting run
        // as well.
        if (complete && page->CollectMissingFiles(nullptr))
            throw EWOCException::CreateCode(kErrorMissingPicture, "W.OXG.GOXP");

        TXMLNode article = AddArticle(items, item);
        AddProductOptions(article, *product);

        QString pictureFolder = folder;
        QString prefix;
        // As for a calendar: the definition writer's copies go with the order, the item keeps
        // its own photos.
        std::unique_ptr<TPageDef> kept;
        // Declared after kept, so it is destroyed first and the copy is still there when the page
        // is set back. While kept is empty the guard does nothing.
        const auto restore = qScopeGuard([&] {
            if (kept)
                page->Assign(kept.get(), 3);
        });
        if (write && complete) {
            const QString definition = FreeItemConfName(folder);
            // By default the pictures go to a folder of their own beside the definition. With the
            // setting on they lie in the order folder and the prefix stays empty.
            if (!m_protocol.Settings().BoolSetting("store_product_pictures_in_common_dir_at_order", false)) {
                const QString companion = GetDocumentFilesFolder(folder + definition, true);
                EnsureFolder(companion, "TOrderXMLGenerator.GenerateOrderXMLProduct");
                pictureFolder = IncludeTrailingSlash(companion);
                // Built from the bare definition name, because order.xml names files relative to
                // its own folder, while pictureFolder is the full path used to reach them.
                prefix = GetDocumentFilesFolder(definition, true) + QLatin1Char('/');
            }
            // The copy has to be taken before WriteProductDefinition, which is given the page
            // itself and may point its photos at the copied files.
            kept = page->CreateCopy(nullptr);
            kept->Assign(page, 3);
            product->WriteProductDefinition(folder + definition, pictureFolder, 3, product->DimensionCalculationMode,
                                            product->GetHeightMM(), product->GetWidthMM(), false, true, page);
            AddFileElement(article, folder + definition, false, false, false, true, QString(), definition);
        }

        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            const TPhotoDef* own = area->Photo.get();
            // The area's own photo is listed only with a complete definition, and only when it is
            // the user's picture. Nothing is rendered for it: the file is looked for in
            // pictureFolder under the name the photo has after the definition was written.
            if (write && complete && HoldsImage(own) && own->IsUserImage()) {
                const QString name = FileNamePart(own->File);
                ++fileNumber;
                // The picture lies in the definition's picture folder: its name says so.
                AddFileElement(article, pictureFolder + name, false, item.SaveInAlbum,
                               own->GetBackendImageOptimization(), false, own->OriginalFileName, prefix + name);
            }
            // Set once an area has been rendered as a whole. An area with three filled frames then
            // gives one file; otherwise it gives one for each frame.
            bool done = false;
            for (int f = 0; f < area->PictureDefs.Count() && !done; ++f) {
                TPictureDef* frame = area->PictureDefs.GetItem(f);
                // Frames outside the printed area or without a readable image give no file and use
                // up no number.
                if (!frame->IntersectsPrintArea() || !HoldsImage(frame->Photo.get()))
                    continue;
                QString name;
                QString target;
                // With a complete definition nothing is rendered, so the progress counter stays as
                // it is and only the names are worked out.
                if (complete) {
                    name = FileNamePart(frame->Photo->File);
                    target = pictureFolder + name;
                } else {
                    name = PictureFileName(fileNumber, order.Jpeg2000Transfer);
                    target = folder + name;
                    const bool whole = item.IsAreaTransferredWhole(*area);
                    TCalculatePictureParams params =
                        ProductPictureParams(*product, whole ? kPictureRender : kPictureExtract, 3, true, write,
                                             progressCounter);
                    TWOCError error;
                    // A whole area is passed as the area, a single frame as the frame; the cast
                    // gives both sides of the choice the same base type.
                    name = WrittenPictureName(CalculatePicture(m_protocol, order,
                                                               whole ? static_cast<TAreaDef&>(*area) : *frame, target,
                                                               error, params),
                                              frame->Photo->File, kProductTag);
                    // Built again, because the written name may differ from the one asked for, and
                    // the checksum must come from the real file.
                    target = folder + name;
                    progressCounter += 1;
                    done = whole;
                }
                ++fileNumber;
                if (write)
                    AddFileElement(article, target, false, item.SaveInAlbum,
                                   frame->Photo->GetBackendImageOptimization(), false,
                                   FileNamePart(frame->Photo->OriginalFileName), (complete ? prefix : QString()) + name);
            }
        }
    });
}

// The shared file number is left unnamed here: a calendar has its own folder and numbers its
// pictures through the pass.
void TOrderXMLGenerator::GenerateOrderXMLCalendar(TWOCOrder& order, TProductCartItemData& item, const QString& folder,
                                                  bool write, float& progressCounter, int32_t&,
                                                  const TXMLNode& items)
{
    RunTagged(kCalendarTag, [&] {
        TProductItem* product = item.GetProduct();
        TPageDef* page = item.GetFirstPage();
        if (!product || !page)
            throw EWOCException::CreateCode(kErrorGeneral, kCalendarTag, "The calendar has no page");
        // This number also goes to NameDocumentForTransfer for calendar documents, so both kinds
        // of calendar draw on the same counter.
        ++CalendarNumber;
        const QString base = QStringLiteral("calendar%1").arg(CalendarNumber);
        TCalendarPass pass;
        pass.Prefix = GetDocumentFilesFolder(base, true) + QLatin1Char('/');
        const QString companion = GetDocumentFilesFolder(folder + base, true);
        // Made in the counting run too, since AddCalendarPageFiles hands paths in this folder to
        // CalculatePicture in both runs.
        EnsureFolder(companion, kCalendarTag);
        pass.Folder = IncludeTrailingSlash(companion);

        const bool complete = product->TransferCompleteDefFile;
        if (complete && page->CollectMissingFiles(nullptr))
            throw EWOCException::CreateCode(kErrorMissingPicture, "W.OXG.GOXC");

        TXMLNode article = AddArticle(items, item);
        AddProductOptions(article, *product);

        // The definition writer may switch the page's photos to their copies: the page is
        // restored afterwards, whatever happens.
        std::unique_ptr<TPageDef> kept;
        // Holds kept by reference: it is empty now and filled below, and the destructor looks at
        // it only when the lambda ends.
        struct TRestore {
            TPageDef* Page;
            std::unique_ptr<TPageDef>& Copy;
            ~TRestore()
            {
                if (Copy)
                    Page->Assign(Copy.get(), 3);
            }
        } restore{page, kept};
        // Unlike for other products, the definition is written whether or not the product
        // transfers it completely.
        if (write) {
            kept = page->CreateCopy(nullptr);
            kept->Assign(page, 3);
            const QString definition = base + QStringLiteral(".pcf");
            product->WriteCalendarDefinition(folder + definition, pass.Folder, 2, product->DimensionCalculationMode,
                                             product->GetHeightMM(), product->GetWidthMM(), false, true, page);
            AddFileElement(article, folder + definition, false, false, false, true, QString(), definition);
        }

        // A complete definition brings its own pictures, so the folder is listed instead of
        // rendering. The counting run has nothing to add here.
        if (complete) {
            if (!write)
                return;
            const QString mask = order.Jpeg2000Transfer ? QStringLiteral("*.jp2") : QStringLiteral("*.jpg");
            const QStringList files = QDir(pass.Folder).entryList({mask}, QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString& file : files) {
                // This finds a file when the page's photos point at the copies, so the loop has to
                // run before the page is restored. Files that no photo of the page uses are left
                // out.
                TPhotoDef* photo = page->FindPhotoByFileName(pass.Folder + file);
                if (!photo)
                    continue;
                AddFileElement(article, pass.Folder + file, false, item.SaveInAlbum,
                               photo->GetBackendImageOptimization(), false, FileNamePart(photo->OriginalFileName),
                               pass.Prefix + file);
            }
        } else if (product->Pages && item.Document) {
            // A calendar with several pages goes through the pages of the item's document with one
            // pass, so the numbering does not start again on each page. Otherwise only the first
            // page is used.
            for (int p = 0; p < item.Document->Pages.Count(); ++p)
                AddCalendarPageFiles(order, item, *item.Document->Pages.GetItem(p), pass, write, progressCounter,
                                     article);
        } else {
            AddCalendarPageFiles(order, item, *page, pass, write, progressCounter, article);
        }
    });
}

void TOrderXMLGenerator::AddCalendarPageFiles(TWOCOrder& order, TProductCartItemData& item, TPageDef& page,
                                              TCalendarPass& pass, bool write, float& progressCounter,
                                              const TXMLNode& article)
{
    TProductItem* product = item.GetProduct();
    for (int a = 0; a < page.PrintDefs.Count(); ++a) {
        TPrintDef* area = page.PrintDefs.GetItem(a);
        bool done = false;
        for (int f = 0; f < area->PictureDefs.Count() && !done; ++f) {
            TPictureDef* frame = area->PictureDefs.GetItem(f);
            if (!frame->IntersectsPrintArea() || !HoldsImage(frame->Photo.get()))
                continue;
            // Raised before use, and skipped frames take no number. As names, 1 to 12 stay as they
            // are, 13 turns into 0 and 14 would stay 14.
            ++pass.PictureNumber;
            // Twelve months first; the thirteenth picture (the title) is number 0.
            QString name =
                PictureFileName(pass.PictureNumber == 13 ? 0 : pass.PictureNumber, order.Jpeg2000Transfer);
            TAreaDef* object = frame;
            // In extended editing mode the whole area is rendered once, for its first usable
            // frame, and the other frames of the area are passed over. The file element still
            // names the photo of that first frame.
            if (item.ExtendedEditingMode) {
                object = area;
                done = true;
            }
            TCalculatePictureParams params =
                ProductPictureParams(*product, kPictureRenderAsArea, 2, true, write, progressCounter);
            TWOCError error;
            name = WrittenPictureName(CalculatePicture(m_protocol, order, *object, pass.Folder + name, error, params),
                                      frame->Photo->File, kCalendarTag);
            progressCounter += 1;
            if (write)
                AddFileElement(article, pass.Folder + name, false, item.SaveInAlbum,
                               frame->Photo->GetBackendImageOptimization(), false,
                               FileNamePart(frame->Photo->OriginalFileName), pass.Prefix + name);
        }
    }
}

// Order, progress counter and file number are unnamed because no single picture is rendered here;
// a document therefore adds nothing to Total.
void TOrderXMLGenerator::GenerateOrderXMLDocument(TWOCOrder&, TCartItemData& item, const QString& folder,
                                                  bool write, float&, int32_t&, const TXMLNode& items)
{
    TProductItem* product = item.GetProduct();
    if (!product)
        throw EWOCException::CreateCode(kErrorGeneral, kItemsTag, "Product not found");
    const TNotifyEvent cancel = [this](QObject* sender) { CancelCallback(sender); };
    const QByteArray savingText =
        WideToUtf8(TranslateText(kSavingText) + QStringLiteral("\r\n\r\n") + TranslateText("Please wait a moment..."));

    // The document is loaded in both runs, so an unreadable file or a missing picture already
    // shows in the counting run. Only the writing run displays progress.
    std::unique_ptr<TMultiPageDef> loaded;
    if (write) {
        PostAppProgress(kProgressSaving, savingText, cancel, 0);
        loaded = LoadMultiPageDef(item.DocumentFileName, TXMLNode(), TDocumentClass::PhotoBookDef, 0.8f, 0.0001f, false);
        PostAppProgress(kAppProgressHide, {}, cancel, 0);
    } else {
        loaded = LoadMultiPageDef(item.DocumentFileName, TXMLNode(), TDocumentClass::PhotoBookDef, -1, -1, false);
    }
    // A designed product whose document lives in the cart has no file of its own: a copy is
    // saved, so the cart's document keeps its own pictures.
    if (!loaded && item.DocumentFileName.isEmpty() && item.Document) {
        // Reached only when the item names no file. A named file that did not load is not replaced
        // by the cart's document but ends in the read error below.
        loaded = NewDocumentOfClass(product->GetDocumentClass());
        if (loaded)
            loaded->Assign(item.Document.get(), 3);
    }
    TMultiPageDef* document = loaded.get();
    if (!document)
        throw EWOCException::CreateCode(kErrorReadDocument, "W.OXG.GOXD", item.DocumentFileName.toUtf8(),
                                        item.DocumentFileName);
    if (document->CollectMissingFiles(nullptr))
        throw EWOCException::CreateCode(kErrorMissingPicture, "W.OXG.GOXP");

    // Calendar documents of product items get no book element and no cover options further down.
    const bool calendarDocument =
        dynamic_cast<TCalendarDocument*>(document) && dynamic_cast<TProductCartItemData*>(&item);
    // Has to come before the show file is named, since PhotoBookNumber is handed over here and
    // read for that name afterwards: 2 gives photoshowOrder2.xml.
    const QString name = NameDocumentForTransfer(*document, item, m_protocol.Host(), CalendarNumber, PhotoBookNumber);
    const QString documentFile = folder + name;
    const QString pictureFolder = IncludeTrailingSlash(GetDocumentFilesFolder(documentFile, true));
    // Without a trailing slash, unlike the prefix of a calendar pass; the loop at the end puts the
    // slash in.
    const QString prefix = GetDocumentFilesFolder(name, true);
    const bool show = product->IsDVDShow();
    const QString showFile = folder + QStringLiteral("photoshowOrder%1.xml").arg(PhotoBookNumber);

    if (write) {
        PostAppProgress(kProgressSaving, savingText, cancel, 0);
        // Lets a cancel reach a save that is already running: the document asks, and the answer is
        // the protocol's flag.
        document->SetOnQueryAbort([this](void*, bool& abort) { abort = m_protocol.Cancelled.load(); });
        SaveMultiPageDef(document, documentFile, TXMLNode(), product->GetDotsPerMM(),
                         [cancel](float value) { PostAppProgress(kAppProgressUpdate, {}, cancel, value); }, 1.0f,
                         0.0001f, true, false, false, true, product->GetWidthMM(), product->GetHeightMM(),
                         product->DimensionCalculationMode, 0);
        document->SetOnQueryAbort({});
        // The save may return normally after a cancel, so the flag is asked once more before the
        // show file is made and the files are described.
        if (m_protocol.Cancelled.load())
            throw EWOCException::CreateCode(kErrorCancelledByUser, "W.OXG.GOXD");
        // The show file is made from the saved document and so has to follow the save.
        if (show)
            TransformXmlFile(documentFile, BackslashToSlash(ExpandPathMacros(QString::fromLatin1(kShowStyleSheet))),
                             showFile);
        PostAppProgress(kAppProgressHide, {}, cancel, 0);
    }

    TXMLNode article = AddArticle(items, item);
    if (auto* book = dynamic_cast<TPhotoBookRefCartItemData*>(&item); book && !calendarDocument) {
        SetAttrInt(article.AddChild("book"), "pages", book->BookPageCount);
        QString coverColor;
        // The cover colour comes from the first area of the first page whose photo has a file. The
        // search ends there even if its tag is 0; an empty colour then falls back to the photo of
        // the page itself.
        if (TPageDef* first = document->Pages.GetItem(0)) {
            for (int a = 0; a < first->PrintDefs.Count(); ++a) {
                const TPhotoDef* photo = first->PrintDefs.GetItem(a)->Photo.get();
                if (photo && !photo->File.isEmpty()) {
                    coverColor = TagText(photo);
                    break;
                }
            }
            if (coverColor.isEmpty())
                coverColor = TagText(first->Photo.get());
        }
        if (!coverColor.isEmpty())
            AddOptionNode(article, "CoverColor", coverColor.toUtf8());
        AddOptionNode(article, "CoverText", BoolText(document->HasCoverTexts()));
    }
    AddProductOptions(article, *product);
    AddFileElement(article, documentFile, false, false, false, true, QString(), name);
    if (show)
        AddFileElement(article, showFile, false, false, false, true, QString(), FileNamePart(showFile));

    // Lists what lies in the picture folder, sorted by name. If the folder does not exist the list
    // is empty and no picture elements are added.
    const QStringList files =
        QDir(pictureFolder).entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (const TPhotoDef* photo = document->FindPhotoByFileName(pictureFolder + file)) {
            AddFileElement(article, pictureFolder + file, false, item.SaveInAlbum,
                           photo->GetBackendImageOptimization(), false, FileNamePart(photo->OriginalFileName),
                           prefix + QLatin1Char('/') + file);
        } else if (file == QLatin1String("CoverPreview.jpg")) {
            // The preview belongs to no photo of the document, so it is recognised by its fixed
            // name and listed without original name and outside the album. Other unknown files are
            // skipped.
            AddFileElement(article, pictureFolder + file, false, false, false, false, QString(),
                           prefix + QLatin1Char('/') + file);
        }
    }
}

void TOrderXMLGenerator::AddFileElement(const TXMLNode& article, const QString& fullPath, bool skipOriginalName,
                                        bool storeInAlbum, bool backendOptimisation, bool definition,
                                        const QString& originalName, const QString& name)
{
    TXMLNode file = TXMLNode(article).AddChild("file");
    SetAttrWideStr(file, "name", BackslashToSlash(name));
    if (!skipOriginalName && !originalName.isEmpty())
        SetAttrWideStr(file, "orgFilename", originalName);
    SetAttrStr(file, "storeInAlbum", storeInAlbum ? "true" : "false");
    // A file that is not there gets no checksum instead of an error, which matters in the counting
    // run. The value is padded to eight digits and in upper case: 0x1a2b is written as 00001A2B.
    if (QFileInfo(fullPath).isFile())
        SetAttrWideStr(file, "crc", QStringLiteral("%1").arg(FileCRC32(fullPath), 8, 16, QLatin1Char('0')).toUpper());
    // A definition is no picture, so it ends here without optimisation flag, pixel size and ratio.
    if (definition) {
        SetAttrStr(file, "usage", "definition");
        return;
    }
    SetAttrStr(file, "bio", backendOptimisation ? "true" : "false");
    int width = 0;
    int height = 0;
    ReadPixelSize(fullPath, width, height);
    // Unknown sides are 0 and leave their attribute out; the ratio is still written, as "var".
    if (width > 0)
        SetAttrInt(file, "pixelWidth", width);
    if (height > 0)
        SetAttrInt(file, "pixelHeight", height);
    SetAttrWideStr(file, "ratio", PictureRatioText(width, height));
}

} // namespace woc
