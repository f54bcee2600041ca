/*
 * Builds the order declaration for an XTCI server and renders the picture files it names.
 * SetOrderData writes the delivery, payment and address items and then walks the cart, with
 * progress twice: once into a scratch document to count the work, once into the request. Each
 * declared item becomes an orderposition with parts, most of them naming files rendered into the
 * order folder; a TBuild record carries the numbering and progress through one walk. Image DVDs
 * are declared last because they refer to files the prints left behind. An abort ends the walk
 * without an exception.
 */
#include "ordering/xtci/xtci_order_declaration.h"

#include "app/cart/cart.h"
#include "app/cart/document_files.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/settings_source.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/base/protocol.h"
#include "ordering/shared/html_price_list_generator.h"
#include "ordering/xtci/xtci_article.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>

namespace woc {

namespace {

constexpr char kTag[] = "XTCI.TXTCIOrderdeclarationRequest.";
constexpr char kStockBackgroundsPath[] = "data/images/backgrounds";
constexpr uint8_t kAppProgressOrderShow = 6; // shows the progress display without a caption

QString Num(int64_t value)
{
    return QString::number(value);
}

// Whole millimetres, halves to even.
QString Mm(double value)
{
    // nearbyint follows the rounding mode, by default to the nearest even number: 2.5 gives 2 and
    // 3.5 gives 4.
    return QString::number(static_cast<int64_t>(std::nearbyint(value)));
}

QString FileNameOnly(const QString& path)
{
    // Backslashes are turned first because QFileInfo takes them for separators on Windows only:
    // "C:\a\b.jpg" gives "b.jpg" on every platform.
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(normalized).fileName();
}

// The file the photo was made from, without folder.
// The start month the product itself names (0 when none does): a product is a calendar when it
// names one.
int32_t OwnStartMonth(const TProductItem* product)
{
    // Climbs from the product to its ancestors and takes the nearest month that is set. The range
    // is not checked here; CreateCalendarOrderData refuses months above 12.
    for (const TProductItem* node = product; node != nullptr; node = node->Parent)
        if (node->CalStartMonth != 0)
            return node->CalStartMonth;
    return 0;
}

QString SourceNameOf(const TPhotoDef* photo)
{
    if (!photo)
        return {};
    // The recorded source goes first; File is used when no source was recorded.
    return FileNameOnly(photo->SourceFileName.isEmpty() ? photo->File : photo->SourceFileName);
}

const TXTCIArticle* XtciArticleOf(const TProductItem* product)
{
    // Null for no product and for an article of another kind. CreateOrderPosition then leaves out
    // the article attributes.
    return product ? dynamic_cast<const TXTCIArticle*>(&product->GetXchg()) : nullptr;
}

// The paper of a print: the product node chosen among its group's paper types.
QByteArray PaperOf(const TProductItem* product)
{
    // A product counts as a paper only as a child of a "PaperType" group, and its own Id then
    // names the paper.
    if (!product || !product->Parent || product->Parent->SubgroupName != QLatin1String("PaperType"))
        return {};
    return product->Id;
}

bool IsStockBackground(const TPhotoDef& photo)
{
    // Recognised by the folder in its path, with either kind of slash and in any letter case. For
    // such a background CreatePbRefOrder sends an id instead of a rendered file.
    QString path = photo.File;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.contains(QLatin1String(kStockBackgroundsPath), Qt::CaseInsensitive);
}

QString FontStyleText(TFontStyles style)
{
    // The letters keep the order b, i, u, so bold and underlined gives "bu". A plain font gives an
    // empty text, and font_style is then left out.
    QString text;
    if (style & fsBold)
        text += QLatin1Char('b');
    if (style & fsItalic)
        text += QLatin1Char('i');
    if (style & fsUnderline)
        text += QLatin1Char('u');
    return text;
}

QString AlignmentText(uint8_t alignment)
{
    // TAlignment: 0 left, 1 right, 2 centre.
    switch (alignment) {
    case 1:
        return QStringLiteral("right");
    case 2:
        return QStringLiteral("center");
    // Values outside the three known ones are sent as left.
    default:
        return QStringLiteral("left");
    }
}

QStringList LabelLines(const TLabelDef& label)
{
    QStringList lines;
    if (label.Text)
        for (int i = 0; i < label.Text->Count(); ++i)
            lines << label.Text->GetWide(i);
    return lines;
}

void SetFileSize(TXMLNode part, const QString& path)
{
    const QFileInfo info(path);
    // A file that does not exist gets no filesize attribute rather than a size of 0.
    if (info.exists())
        part.SetAttribute("filesize", Num(info.size()));
}

} // namespace

int32_t XTCILabelTextHeight(int32_t lines, double points)
{
    // The height of one line is rounded up before it is multiplied: 12 points give 4.512, so 5 per
    // line and 15 for three lines. The tiny subtraction keeps a product that should be whole, such
    // as 125 points giving 47, from being rounded up to 48 by floating-point error.
    const int32_t lineHeight = static_cast<int32_t>(std::ceil(points * 0.376 - 1e-9));
    return lines * lineHeight;
}

// The state of one build of the cart order.
struct TXTCIOrderdeclarationRequest::TBuild {
    TWOCOrder& Order;
    bool ReportProgress = false;
    // Refers to the caller's counter, so the work counted in a walk remains with SetOrderData
    // after the build record is gone.
    float& Counter;
    // The last number given to a picture file. It starts at 0 in each walk, which is why both
    // walks produce the same names.
    int32_t FileNumber = 0;
    int32_t PositionNumber = 0;
    QString Folder; // with a trailing separator
    TCalculatePictureParams Params;
    // RenderPart takes the product size from here, so it has to be set before an item's first
    // picture; otherwise the size of the previous item would be used.
    const TProductItem* Product = nullptr; // of the item being declared
};

TXTCIOrderdeclarationRequest::TXTCIOrderdeclarationRequest(const QByteArray& dtdBase, TProtocol& protocol)
    : TXTCIOrderdeclarationRequest("orderdeclaration_request", dtdBase, protocol)
{
}

TXTCIOrderdeclarationRequest::TXTCIOrderdeclarationRequest(const QByteArray& rootName, const QByteArray& dtdBase,
                                                           TProtocol& protocol)
    : TXTCIRequest(rootName, dtdBase), m_protocol(protocol)
{
}

TXTCIOrderdeclarationRequest::~TXTCIOrderdeclarationRequest() = default;

// The content is that of the online declaration; just the root element has another name.
TXTCICDOrderdeclarationRequest::TXTCICDOrderdeclarationRequest(const QByteArray& dtdBase, TProtocol& protocol)
    : TXTCIOrderdeclarationRequest("cdorderdeclaration_request", dtdBase, protocol)
{
}

void TXTCIOrderdeclarationRequest::SetOrderData(TWOCOrder& order, bool withProgress)
{
    try {
        AddItem("input_source", order.OnlineOrder ? QStringLiteral("0") : QStringLiteral("1"));
        const TDeliveryType delivery = order.ShippingCharges.DeliveryType;
        AddItem("delivery_type", Num(DeliveryTypeToXtci(delivery)));
        // A pickup names its store and a postal delivery sends 0. Another kind of delivery raises
        // here, before a picture has been rendered.
        if (delivery == dtPickupAtStore)
            AddItem("loc_id", Utf8ToWide(order.PickupStore.locationID));
        else if (delivery == dtPostalDelivery)
            AddItem("loc_id", QStringLiteral("0"));
        else
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "SetOrderData",
                                            "XTCI Orderdeclaration: Unknown delivery type.");
        const auto* shipping = dynamic_cast<const TXTCIArticle*>(order.ShippingCharges.Article);
        // The transfer id and its discount come from this article's price row, so an order whose
        // shipping charge has no XTCI article cannot be declared.
        if (!shipping)
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "SetOrderData",
                                            "XTCI Orderdeclaration: ShippingCharges not defined.");
        TXTCIArtPriceInfo row;
        shipping->SelectPriceInfo(order, row);
        AddItem("transfer_id", Num(row.ArticleId));
        AddItem("transfer_discount", Num(row.DiscountLevel));
        if (!order.Coupon.Code.isEmpty()) {
            AddItem("couponid", Utf8ToWide(order.Coupon.Code));
            const auto* coupon = dynamic_cast<const TXTCIArticle*>(order.Coupon.Article);
            // A coupon without an XTCI article is still sent, with campaign number 0.
            AddItem("campaign_no", Num(coupon ? coupon->CurrentPriceInfo.CampaignNo : 0));
        }
        AddItem("payment_id", Utf8ToWide(GetXtciPaymentID(order.PaymentInfo.PaymentType)));
        const TCart* cart = order.Cart;
        AddItem("title", cart && cart->IndexPrint ? Utf8ToWide(cart->IndexPrintText) : QString());
        if (order.User.SeparateShippingAddress && m_protocol.UsesShippingAddress(order)) {
            // The shipping address is the second one of the user. When there is no second, an
            // empty record is used, which sends empty attributes instead of reading past the end
            // of the list.
            const TWOCUserAddress a = order.User.Addresses.size() > 1 ? order.User.Addresses[1] : TWOCUserAddress{};
            TXMLNode address = Root.AddChild("shipping_address");
            const std::pair<const char*, QByteArray> values[] = {
                {"description", {}},        {"salutation", a.Salutation},   {"title", a.Title},
                {"firstname", a.FirstName}, {"lastname", a.LastName},       {"street", a.Street},
                {"zip", a.ZipCode},         {"city", a.City},               {"city_part", a.CityPart},
                {"country", a.Country},     {"iso_country", a.CountryIsoCode}, {"phone", a.Phone},
                {"cellularphone", a.MobilePhone}, {"company_name", a.CompanyName},
                {"state_province", a.StateProvince}, {"fax", a.Fax},        {"imei", {}},
            };
            for (const auto& [name, value] : values)
                address.SetAttribute(name, Utf8ToWide(value));
        }
        if (!order.IndexTitle.isEmpty())
            AddItem("title", order.IndexTitle);
        if (order.OnlineOrder && cart && cart->SaveInAlbum)
            AddAttr("external_storage", QStringLiteral("TCOMMUNITY"));

        TProtocol* protocol = &m_protocol;
        // The handler captures the protocol and not this request, so it does not depend on the
        // request's lifetime. It merely sets the flag, which the walk asks between items and print
        // areas.
        PostAppProgress(kAppProgressOrderShow, {}, [protocol](QObject*) { protocol->Aborted.store(true); }, 0);
        ProgressTotal = 0.001f;
        if (withProgress) {
            // The scratch build counts the work; both builds hand out the same file names.
            TXMLDocument scratch;
            TXMLNode test = scratch.AddChild("test");
            // ProgressTotal serves as the counter of the first walk: each picture adds 1, so 12
            // pictures leave 12.001, which the second walk rounds to a total of 12. The elements
            // in the scratch document are thrown away.
            CreateCartOrder(test, order, false, ProgressTotal);
            float counter = 0.001f;
            CreateCartOrder(Root, order, true, counter);
        } else {
            float counter = 0.001f;
            CreateCartOrder(Root, order, false, counter);
        }

        const uint8_t payment = order.PaymentInfo.PaymentType;
        // The details of a card or an account are added for the matching payment type only; other
        // payments send neither element.
        if (payment == kPaymentCreditCard) {
            const TWOCCreditCardData& c = order.CreditCardData;
            TXMLNode info = Root.AddChild("cc_info");
            AddElement(info, "cc_brand", c.Brand);
            AddElement(info, "cc_holder", c.Holder);
            AddElement(info, "cc_number", c.Number);
            AddElement(info, "cc_valid_month", c.ValidMonth);
            AddElement(info, "cc_valid_year", c.ValidYear);
            AddElement(info, "cc_validation_code", c.ValidationCode);
            AddElement(info, "birth_date", c.BirthDate);
        } else if (payment == kPaymentDebit) {
            const TWOCDebitData& d = order.DebitData;
            TXMLNode info = Root.AddChild("debit_info");
            AddElement(info, "debit_holder", d.Holder);
            AddElement(info, "debit_bankname", d.BankName);
            AddElement(info, "debit_bankcode", d.BankCode);
            AddElement(info, "debit_account_number", d.AccountNumber);
        }
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "SetOrderData");
    }
}

void TXTCIOrderdeclarationRequest::CreateCartOrder(TXMLNode parent, TWOCOrder& order, bool reportProgress,
                                                   float& counter)
{
    try {
        if (!order.Cart)
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "CreateCartOrder", "no cart");
        TBuild build{order, reportProgress, counter, 0, 0, QString(), TCalculatePictureParams{}, nullptr};
        // File names are appended to the folder directly, so it must end with a slash: "orders/7"
        // becomes "orders/7/".
        build.Folder = QDir::fromNativeSeparators(order.OrderFolder);
        if (!build.Folder.endsWith(QLatin1Char('/')))
            build.Folder += QLatin1Char('/');
        TProtocol* protocol = &m_protocol;
        build.Params.OnCancel = [protocol](QObject*) { protocol->Aborted.store(true); };
        build.Params.ReportProgress = reportProgress;
        // The total is at least 1. In the counting walk ProgressTotal is still 0.001, which rounds
        // to 0 and is raised.
        build.Params.ProgressTotal = std::max(1, static_cast<int32_t>(std::lround(ProgressTotal)));

        const std::vector<TCartItemData*> items = order.Cart->Items();
        for (TCartItemData* item : items) {
            // Returns without raising and leaves the elements built so far in the parent.
            if (m_protocol.IsAborted())
                return;
            // The first matching type decides. An item of none of these types gets no position in
            // this pass.
            if (auto* print = dynamic_cast<TPrintCartItemData*>(item))
                CreatePrintOrder(build, parent, *print);
            else if (auto* product = dynamic_cast<TProductCartItemData*>(item))
                CreateProductOrder(build, parent, *product);
            else if (dynamic_cast<TPhotoBookRefCartItemData*>(item))
                CreatePbRefOrder(build, parent, *item);
        }
        // A second pass once the prints are done: CreateImageDVDOrder needs the file name
        // CreatePrintOrder leaves on each print. In a single pass, a DVD standing before its
        // prints in the cart would find none.
        for (TCartItemData* item : items)
            if (auto* dvd = dynamic_cast<TImageDVDCartItemData*>(item))
                CreateImageDVDOrder(build, parent, *dvd);
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "CreateCartOrder");
    }
}

QString TXTCIOrderdeclarationRequest::NextTransferFile(TBuild& build)
{
    // Raised before use, so the first picture is File_1.jpg, or File_1.jp2 for a JPEG 2000 order.
    // The numbers run on across the items of one walk.
    ++build.FileNumber;
    return build.Folder + QStringLiteral("File_") + Num(build.FileNumber)
           + (build.Order.Jpeg2000Transfer ? QStringLiteral(".jp2") : QStringLiteral(".jpg"));
}

// Renders one element to the next free name and tells the caller whether there is something to
// declare. On false `part` stays untouched and no part element should be written for it.
bool TXTCIOrderdeclarationRequest::RenderPart(TBuild& build, TAreaDef& element, uint8_t renderChoice,
                                              TXTCIPicturePart& part)
{
    const QString target = NextTransferFile(build);
    const TProductItem* product = build.Product;
    // Works on a copy, because Result is set to a local variable below; build.Params must not keep
    // that pointer beyond this call.
    TCalculatePictureParams params = build.Params;
    params.RenderChoice = renderChoice;
    if (product) {
        // The height goes into the first size and the width into the second. Without a product
        // both keep their defaults.
        params.Size1MM = product->GetHeightMM();
        params.Size2MM = product->GetWidthMM();
    }
    params.ProgressCounter = static_cast<int32_t>(build.Counter);
    TPictureResult result;
    params.Result = &result;
    TWOCError error;
    CalculatePicture(m_protocol, build.Order, element, target, error, params);
    // Counted also when nothing is drawn, so that the counting walk and the real one arrive at the
    // same total.
    build.Counter += 1;
    if (result.WidthMM == 0) {
        --build.FileNumber; // nothing drawn: the name goes to the next picture
        return false;
    }
    // The picture calculation can report another file than the one asked for; the declaration then
    // has to name the reported one.
    part.FileName = FileNameOnly(result.FileName.isEmpty() ? target : result.FileName);
    part.LeftMM = result.LeftMM;
    part.TopMM = result.TopMM;
    part.WidthMM = result.WidthMM;
    return true;
}

TXMLNode TXTCIOrderdeclarationRequest::CreateOrderPosition(TBuild& build, TXMLNode parent, bool saveInAlbum,
                                                           TCartItemData& item)
{
    TXMLNode position = parent.AddChild("orderposition");
    position.SetAttribute("quantity", Num(item.Quantity));
    // The archive flag belongs to online orders; other orders leave the attribute out.
    if (build.Order.OnlineOrder)
        position.SetAttribute("archive", Utf8ToWide(BoolToDigit(saveInAlbum)));
    position.SetAttribute("ignore_image_size", QStringLiteral("1"));
    if (const TXTCIArticle* article = XtciArticleOf(item.GetProduct())) {
        TXTCIArtPriceInfo row;
        // The row depends on the order, so article id and discount level are chosen here and not
        // stored with the product.
        article->SelectPriceInfo(build.Order, row);
        position.SetAttribute("art_id", Num(row.ArticleId));
        position.SetAttribute("discount_level", Num(row.DiscountLevel));
    }
    // Positions count from 0 in the order they are created, across all kinds of items. Image DVDs
    // therefore get the highest numbers, wherever they stand in the cart.
    position.SetAttribute("pos", Num(build.PositionNumber++));
    return position;
}

void TXTCIOrderdeclarationRequest::CreatePrintOrder(TBuild& build, TXMLNode parent, TPrintCartItemData& item)
{
    try {
        TAreaDef* picture = item.GetPictureDef();
        if (!picture)
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "CreatePrintOrder", "print without picture");
        const TProductItem* product = item.GetProduct();
        build.Product = product;
        const QString target = NextTransferFile(build);
        // Prints do not go through RenderPart because they need further parameters: the product's
        // optimisation value, the host's optimisation switch and the flag for added borders.
        TCalculatePictureParams params = build.Params;
        params.RenderChoice = kPictureRenderAsArea;
        if (product) {
            params.Size1MM = product->GetHeightMM();
            params.Size2MM = product->GetWidthMM();
            params.Value = product->BackendImageOptimization;
        }
        const IProtocolHost* host = m_protocol.Host();
        // Without a host the transfer is not optimised.
        params.Optimize = host && host->IsPrintTransferOptimized();
        params.Flag = item.GetFittingMode() == pfoAddBorders;
        params.ProgressCounter = static_cast<int32_t>(build.Counter);
        TPictureResult result;
        params.Result = &result;
        TWOCError error;
        CalculatePicture(m_protocol, build.Order, *picture, target, error, params);
        build.Counter += 1;
        const QString rendered = result.FileName.isEmpty() ? target : result.FileName;
        const QString fileName = FileNameOnly(rendered);
        // Stored with its folder because CreateImageDVDOrder takes both the name and the file size
        // from it.
        item.SetTransferFileName(rendered);

        TXMLNode position = CreateOrderPosition(build, parent, item.SaveInAlbum, item);
        // This attribute follows the photo's own setting and is independent of params.Optimize,
        // which follows the host.
        const bool optimize = picture->Photo && picture->Photo->GetBackendImageOptimization();
        position.SetAttribute("optimize", optimize ? QStringLiteral("1") : QStringLiteral("0"));
        TXMLNode part = position.AddChild("parts").AddChild("part");
        part.SetAttribute("order_part_id", QStringLiteral("0"));
        part.SetAttribute("type", QStringLiteral("file"));
        part.SetAttribute("filename", fileName);
        const QByteArray paper = PaperTypeCode(PaperOf(product));
        if (!paper.isEmpty())
            position.SetAttribute("paper_type", QString::fromLatin1(paper));
        SetFileSize(part, rendered);
        part.SetAttribute("text", SourceNameOf(picture->Photo.get()));
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "CreatePrintOrder");
    }
}

void TXTCIOrderdeclarationRequest::CreateProductOrder(TBuild& build, TXMLNode parent, TProductCartItemData& item)
{
    try {
        const TProductItem* product = item.GetProduct();
        build.Product = product;
        // A calendar with a document of its own is declared the way a book is. A product that
        // merely names a start month stays here and gets its calendar data after the parts.
        if (product && product->GetDocumentClass() == TDocumentClass::CalendarDocument) {
            CreatePbRefOrder(build, parent, item);
            return;
        }
        TXMLNode position = CreateOrderPosition(build, parent, false, item);
        const bool calendar = OwnStartMonth(product) > 0;
        CreateProductPartsData(build, position, item, calendar);
        if (calendar)
            CreateCalendarOrderData(build, position, item);
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "CreateProductOrder");
    }
}

void TXTCIOrderdeclarationRequest::CreateProductPartsData(TBuild& build, TXMLNode position,
                                                          TProductCartItemData& item, bool calendar)
{
    try {
        TXMLNode parts = position.AddChild("parts");
        int32_t partId = 0;
        std::vector<TPageDef*> pages;
        const TProductItem* product = item.GetProduct();
        // A product whose document defines its own pages sends them all, another just its first
        // page. Without any page the parts element stays empty.
        if (product && product->DocumentDefinesOwnPages() && item.Document) {
            for (int i = 0; i < item.Document->Pages.Count(); ++i)
                pages.push_back(item.Document->Pages.GetItem(i));
        } else if (TPageDef* first = item.GetFirstPage()) {
            pages.push_back(first);
        }
        // Adds a part for one element and returns whether it did. The part id grows only for a
        // rendered element, so the ids have no gaps.
        auto addPart = [&](TAreaDef& element, bool whole, int32_t pageValue, const QString& text) {
            TXTCIPicturePart rendered;
            if (!RenderPart(build, element, whole ? kPictureRender : kPictureRenderAsArea, rendered))
                return false;
            TXMLNode part = parts.AddChild("part");
            part.SetAttribute("order_part_id", Num(partId++));
            part.SetAttribute("type", QStringLiteral("file"));
            // The values 0 to 11 are sent as pages 1 to 12, and 12 or more as page 0.
            if (calendar)
                part.SetAttribute("position_page", Num(pageValue < 12 ? pageValue + 1 : 0));
            part.SetAttribute("filename", rendered.FileName);
            SetFileSize(part, build.Folder + rendered.FileName);
            part.SetAttribute("text", text);
            return true;
        };
        for (TPageDef* page : pages) {
            int32_t pageCounter = 0;
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                if (m_protocol.IsAborted())
                    return;
                TPrintDef* area = page->PrintDefs.GetItem(a);
                if (item.IsAreaTransferredWhole(*area)) {
                    // An area sent whole passes its own index as the page value, not the counter
                    // used for frames, and no source name.
                    addPart(*area, true, a, QString());
                    continue;
                }
                bool added = false;
                for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                    TPictureDef* frame = area->PictureDefs.GetItem(f);
                    // A frame lying wholly outside the print area would contribute nothing to the
                    // print, so it takes neither a file nor a part.
                    if (!frame->IntersectsPrintArea())
                        continue;
                    // addPart has to stand before `|| added`: the other way round, the
                    // short-circuit would skip the remaining frames as soon as one had been added.
                    added = addPart(*frame, false, pageCounter, SourceNameOf(frame->Photo.get())) || added;
                }
                // Counts just the areas that gave a part. If the second of three areas is empty,
                // the frames of the first and third get the values 0 and 1, which a calendar sends
                // as pages 1 and 2.
                if (added)
                    ++pageCounter;
            }
        }
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "CreateProductPartsData");
    }
}

void TXTCIOrderdeclarationRequest::CreateCalendarOrderData(TBuild& build, TXMLNode position, TCartItemData& item)
{
    try {
        const TProductItem* product = item.GetProduct();
        const int32_t month = OwnStartMonth(product);
        // CreateProductOrder calls this for months above 0, so from there the check catches 13 and
        // more. A missing product gives month 0 and raises too, which is why `product` can be used
        // below.
        if (month < 1 || month > 12)
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "CreateCalendarOrderData",
                                            "Wrong Start-Month");
        TXMLNode plumevar = position.AddChild("plumevar");
        plumevar.SetAttribute("start_year", Num(product->GetCalStartYear()));
        plumevar.SetAttribute("start_month", Num(month));
        plumevar.SetAttribute("language", Utf8ToWide(build.Order.PlumevarLanguage));
        plumevar.SetAttribute("montage", QStringLiteral("1"));
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "CreateCalendarOrderData");
    }
}

namespace {

// The text parts of a print area's own labels (template copies and empty texts have none).
void AddLabelParts(TXMLNode parts, int32_t& partId, const QString& pageText, const TPrintDef& area, bool canRotate)
{
    for (int l = 0; l < area.LabelDefs.Count(); ++l) {
        const TLabelDef* label = area.LabelDefs.GetItem(l);
        if (label->TemplateCopy)
            continue;
        const QStringList lines = LabelLines(*label);
        const QString text = JoinLabelLines(lines);
        if (text.isEmpty())
            continue;
        // A label without a font is still sent, with size and height 0, an empty family, colour
        // value 0 and no style.
        const double points = label->Font ? label->Font->GetSize() : 0;
        const int32_t textHeight = XTCILabelTextHeight(static_cast<int32_t>(lines.size()), points);
        TXMLNode part = parts.AddChild("part");
        // The counter is shared with the picture parts, so an id is used once within a position.
        part.SetAttribute("order_part_id", Num(partId++));
        part.SetAttribute("type", QStringLiteral("text"));
        part.SetAttribute("position_page", pageText);
        part.SetAttribute("position_x", Mm(label->GetHCenter()));
        part.SetAttribute("width", Mm(label->GetHSize()));
        // The label's centre is moved to the centre of the text block, which lies at the side of
        // the box with the smaller y: centre 100, box height 40 and text height 10 give 100 - 15 =
        // 85.
        part.SetAttribute("position_y", Mm(label->GetVCenter() - (label->GetVSize() - textHeight) / 2));
        part.SetAttribute("height", Num(textHeight));
        if (canRotate)
            part.SetAttribute("rotation", Mm(RadiansToDegrees360(0, label->Angle)));
        part.SetAttribute("text", text);
        part.SetAttribute("font_family", label->Font ? Utf8ToWide(label->Font->GetName()).trimmed() : QString());
        part.SetAttribute("font_height", Mm(points));
        const QString style = label->Font ? FontStyleText(label->Font->GetStyle()) : QString();
        if (!style.isEmpty())
            part.SetAttribute("font_style", style);
        part.SetAttribute("font_color",
                          QString::fromLatin1(ColorToHexRGB(label->Font ? label->Font->GetColor() : 0)));
        part.SetAttribute("alignment", AlignmentText(label->Alignment));
    }
}

// The book's own values in its position: cover colour, page count, page numbers, content,
// calendar start, the positioning kind and the title's place.
void WriteBookPlumevar(TXMLNode plumevar, TMultiPageDef& document, const TPhotoBookDef* book,
                       const TCalendarDocument* calendar, int32_t colorValue, const QString& positioning)
{
    const TPageDef* first = document.Pages.GetItem(0);
    const TPrintDef* firstArea = first ? first->PrintDefs.GetItem(0) : nullptr;
    // Hexadecimal, padded to six digits: 255 becomes 0000FF, where the bare number would give just
    // FF. Written for a book with a cover colour or when the first area is fixed.
    if ((book && book->HasCoverColor) || (firstArea && firstArea->Fixed))
        plumevar.SetAttribute("color", QString::number(static_cast<uint32_t>(colorValue), 16).toUpper().rightJustified(6, QLatin1Char('0')));
    // Runs after the skipped pages have been removed, so these are not counted. A cover that
    // counts as pages adds two: 24 pages give 26.
    plumevar.SetAttribute("max_page", Num(document.Pages.Count() + (book && book->CountCoverAsPages ? 2 : 0)));
    plumevar.SetAttribute("show_page_no", Utf8ToWide(BoolToDigit(document.HasPageNumbers)));
    plumevar.SetAttribute("show_shadow", QStringLiteral("0"));
    if (!document.ContentId.isEmpty())
        plumevar.SetAttribute("content_id", Utf8ToWide(document.ContentId));
    if (calendar) {
        plumevar.SetAttribute("start_year", Num(calendar->StartYear));
        plumevar.SetAttribute("start_month", Num(calendar->StartMonth));
    }
    plumevar.SetAttribute("positioning", positioning);
    if (firstArea && firstArea->LabelDefs.Count() > 0) {
        // The first label's Tag is held within 1 and 2: 0 is sent as 1, and 5 as 2.
        const int32_t flags = std::clamp(firstArea->LabelDefs.GetItem(0)->Tag, 1, 2);
        plumevar.SetAttribute("title_position", Num(flags));
    }
}

} // namespace

void TXTCIOrderdeclarationRequest::CreatePbRefOrder(TBuild& build, TXMLNode parent, TCartItemData& item)
{
    try {
        const TProductItem* product = item.GetProduct();
        build.Product = product;
        // The document is loaded from its file anew for each walk and dropped at the end, so the
        // pages removed and the mode set below do not touch the file. An item without a file name
        // leaves it null and raises like an empty book.
        std::unique_ptr<TMultiPageDef> document;
        if (!item.DocumentFileName.isEmpty())
            document = LoadMultiPageDef(item.DocumentFileName, TXMLNode(),
                                        product ? product->GetDocumentClass() : TDocumentClass::PhotoBookDef, -1, 0,
                                        false);
        if (!document || document->Pages.Count() == 0)
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "CreatePbRefOrder", "Photobook invalid");
        QStringList missing;
        // Asked before the first picture is rendered, so the error can name all the missing files
        // at once.
        if (document->CollectMissingFiles(&missing))
            throw EWOCException::CreateCode(kErrorMissingPicture, "X.OTG.GOTP", WideToUtf8(missing.join(u", ")));

        auto* book = dynamic_cast<TPhotoBookDef*>(document.get());
        auto* calendar = dynamic_cast<TCalendarDocument*>(document.get());
        bool firstOmitted = true;
        if (book) {
            // Mode 1 is set when the cover backgrounds file is missing. The first page's
            // background can then go out as a picture instead of an id, and the positioning stays
            // at 2.
            book->ConversionMode = IsCoverBackgroundsFileMissing(product ? product->ResourceFolder : QString()) ? 1 : 0;
            firstOmitted = book->IsFirstPageOmitted();
        }
        TPageDef* firstPage = document->Pages.GetItem(0);
        // Read before the removal below, which can take away the very page that carries the
        // colour.
        const int32_t colorValue = firstPage && firstPage->Photo ? firstPage->Photo->Tag : 0;
        document->RemovePagesSkippedOnTransfer();
        const bool coverAsPicture = book ? book->ConversionMode == 1 : true;
        if (document->Pages.Count() == 0)
            throw EWOCException::CreateCode(kErrorGeneral, QByteArray(kTag) + "CreatePbRefOrder", "Photobook invalid");
        const TPageDef* loadedFirst = document->Pages.GetItem(0);
        // Tells whether the page loaded first is still at the front. After the removal firstPage
        // may point at a page that is gone, so it is compared here and not dereferenced.
        const bool firstLoadedKept = loadedFirst == firstPage;

        TXMLNode position = CreateOrderPosition(build, parent, false, item);
        TXMLNode parts = position.AddChild("parts");
        int32_t partId = 0;
        int32_t positionPage = 0;
        const bool canRotate = PhotoBookCanRotate();

        for (int i = 0; i < document->Pages.Count(); ++i) {
            TPageDef* page = document->Pages.GetItem(i);
            const bool isLoadedFirst = firstLoadedKept && i == 0;
            for (int j = 0; j < page->PrintDefs.Count(); ++j) {
                if (m_protocol.IsAborted())
                    return;
                TPrintDef* area = page->PrintDefs.GetItem(j);
                if (book) {
                    // A page holds a left and a right side, counted from the page after the first:
                    // i = 1 gives 0 and 1, the right side of i = 3 gives 5. The first page would
                    // come out negative and is held at 0.
                    positionPage = std::max(0, 2 * (i - 1) + (area->IsRightPage() ? 1 : 0));
                    // An editable inner front cover takes up two numbers, so the pages behind it
                    // move on by two: the right side of i = 1 becomes 3.
                    if (book->CountCoverAsPages && book->EditableInnerCoverFront && !isLoadedFirst)
                        positionPage += 2;
                } else if (calendar) {
                    // Calendars count print areas from 1, including areas that yield no part.
                    ++positionPage;
                }
                const QString pageText = Num(positionPage);

                // Declares one picture of the page, either an area's background or a frame.
                // Elements without a photo file, or for which nothing was drawn, leave no part and
                // use up no id.
                auto pictureParts = [&](TAreaDef& element, bool isFrame) {
                    if (!element.Photo || element.Photo->File.isEmpty())
                        return;
                    TXTCIPicturePart rendered;
                    if (!RenderPart(build, element, isFrame ? kPictureRenderAsArea : kPictureExtract, rendered))
                        return;
                    TXMLNode part = parts.AddChild("part");
                    part.SetAttribute("order_part_id", Num(partId++));
                    part.SetAttribute("type", QStringLiteral("file"));
                    part.SetAttribute("filename", rendered.FileName);
                    SetFileSize(part, build.Folder + rendered.FileName);
                    const QString source = SourceNameOf(element.Photo.get());
                    if (!source.isEmpty())
                        part.SetAttribute("text", source);
                    part.SetAttribute("position_page", pageText);
                    // A frame's result is measured from the frame, so the frame's own place is
                    // added: left 20 with an offset of 5 gives 25. The result of a whole area is
                    // used as it is.
                    const double left = isFrame ? element.GetLeft() + rendered.LeftMM : rendered.LeftMM;
                    const double top = isFrame ? element.GetTop() + rendered.TopMM : rendered.TopMM;
                    part.SetAttribute("position_x", Mm(left));
                    part.SetAttribute("position_y", Mm(top));
                    part.SetAttribute("width", Mm(rendered.WidthMM));
                    if (canRotate && isFrame)
                        if (const auto* graphic = dynamic_cast<const TGraphicDef*>(&element))
                            part.SetAttribute("rotation", Mm(RadiansToDegrees360(0, graphic->Angle)));
                };

                // The customer's own background goes out as a rendered file, a stock one as an id.
                // The page loaded first takes the file branch only if coverAsPicture is set;
                // otherwise it gets an id when firstOmitted holds and no background part when it
                // does not.
                if ((!isLoadedFirst || coverAsPicture) && area->Photo && !area->Photo->File.isEmpty()
                    && !IsStockBackground(*area->Photo)) {
                    pictureParts(*area, false);
                } else if ((i > 0 || firstOmitted) && area->Photo && !area->Photo->File.isEmpty()) {
                    TXMLNode part = parts.AddChild("part");
                    part.SetAttribute("order_part_id", Num(partId++));
                    part.SetAttribute("type", QStringLiteral("bg"));
                    part.SetAttribute("position_page", pageText);
                    part.SetAttribute("background_id",
                                      QString::fromLatin1(BackgroundIdOf(true, area->Photo->File,
                                                                         static_cast<float>(area->Photo->GetHCenter()),
                                                                         static_cast<float>(area->GetHSize()))));
                }
                // The layer's file is named but not rendered here, so it takes no number from the
                // file counter and gets no filesize.
                if (area->VectorPanel) {
                    TXMLNode part = parts.AddChild("part");
                    part.SetAttribute("order_part_id", Num(partId++));
                    part.SetAttribute("position_page", pageText);
                    part.SetAttribute("type", QStringLiteral("layer"));
                    part.SetAttribute("filename", area->VectorPanel->TransferName);
                }
                for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                    TPictureDef* frame = area->PictureDefs.GetItem(f);
                    // Template copies among the frames are passed over, as AddLabelParts does with
                    // labels.
                    if (frame->IntersectsPrintArea() && !frame->TemplateCopy)
                        pictureParts(*frame, true);
                }
                AddLabelParts(parts, partId, pageText, *area, canRotate);
            }
        }

        // Stays 2 for calendars and for books in mode 1. For other books it depends on the program
        // version: from the version in the setting on it is 2, before that 1. Without the setting
        // the limit is "1000".
        QString positioning = QStringLiteral("2");
        if (book && book->ConversionMode != 1) {
            const IProtocolHost* host = m_protocol.Host();
            QByteArray since = m_protocol.Settings().SettingValue("xtci_all_books_with_cut_areas_since_version");
            if (since.isEmpty())
                since = "1000";
            const QByteArray version = host ? host->FileVersion() : QByteArray();
            positioning = CompareVersionStrings(version, since) >= 0 ? QStringLiteral("2") : QStringLiteral("1");
        }
        WriteBookPlumevar(position.AddChild("plumevar"), *document, book, calendar, colorValue, positioning);
    } catch (...) {
        ReraiseTagged(QByteArray(kTag) + "CreatePbRefOrder");
    }
}

void TXTCIOrderdeclarationRequest::CreateImageDVDOrder(TBuild& build, TXMLNode parent,
                                                       TImageDVDCartItemData& item)
{
    try {
        TXMLNode position = CreateOrderPosition(build, parent, false, item);
        TXMLNode parts = position.AddChild("parts");
        int32_t partId = 0;
        try {
            // Nothing is rendered for a DVD: its parts name the files made for the prints, in the
            // order GetSortedPrints gives.
            for (TPrintCartItemData* print : item.GetSortedPrints(build.Order.Cart->Items())) {
                TXMLNode part = parts.AddChild("part");
                part.SetAttribute("order_part_id", Num(partId++));
                part.SetAttribute("type", QStringLiteral("cdfile"));
                part.SetAttribute("filename", FileNameOnly(print->TransferFileName));
                part.SetAttribute("duration", Num(item.GetSecondsPerPicture()));
                // Needs the stored path with its folder, while the filename attribute above takes
                // just the name.
                SetFileSize(part, print->TransferFileName);
            }
        } catch (...) {
            ReraiseTagged("XTCI.ODR.CCFD");
        }
        // The music track follows the pictures and continues their ids: after ten prints with ids
        // 0 to 9 it gets 10. Its filename is the theme, and it has no size or duration.
        TXMLNode track = parts.AddChild("part");
        track.SetAttribute("order_part_id", Num(partId++));
        track.SetAttribute("type", QStringLiteral("track"));
        track.SetAttribute("filename", item.GetTheme());
        TXMLNode plumevar = position.AddChild("plumevar");
        plumevar.SetAttribute("title", item.Title);
        plumevar.SetAttribute("style", QStringLiteral("1"));
    } catch (...) {
        ReraiseTagged("XTCI.ODR.CIDO");
    }
}

} // namespace woc
