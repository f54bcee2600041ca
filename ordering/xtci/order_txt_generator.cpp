/*
 * Turns an order into the lines of its text file, rendering the picture files into the order
 * folder on the way. GenerateOrderTXT resets the state of the run, writes the header sections and
 * hands each cart item to the writer for its kind. Prints and products go through PreparePicture,
 * which numbers the files across the whole order. Image DVDs are written last, because they list
 * the transfer files that the prints have set. EncodeOrderText and SaveOrderTextFile then bring
 * finished lines to disk, and InstallXTCIOrderTextGenerator makes the generator available to the
 * protocol.
 */
#include "ordering/xtci/order_txt_generator.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/price_texts.h"
#include "app/order/order_records.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/progress.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/app_info.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/base/protocol.h"
#include "ordering/xtci/order_txt_generator_p.h"
#include "ordering/xtci/xtci_article.h"
#include "ordering/xtci/xtci_protocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

const QByteArray kTagGenerate = "XTCI.TOrderTXTGenerator.GenerateOrderTXT";
const QByteArray kTagHeader = "XTCI.TOrderTXTGenerator.GenerateOrderTXTHeader";
const QByteArray kTagProductHeader = "XTCI.TOrderTXTGenerator.GenerateOrderTXTProductHeader";
const QByteArray kTagPrint = "XTCI.TOrderTXTGenerator.GenerateOrderTXTPrint";
const QByteArray kTagProduct = "XTCI.TOrderTXTGenerator.GenerateOrderTXTProduct";
const QByteArray kTagCalendar = "XTCI.TOrderTXTGenerator.GenerateOrderTXTPhotoProductCalendar";
const QByteArray kTagPictures = "XTCI.TOrderTXTGenerator.GenerateOrderTXTPhotoProductPictures";
const QByteArray kTagImageDVD = "XTCI.OTG.GIDV";
const QByteArray kTagImageDVDFiles = "XTCI.OTG.GIVD.CCFD";

constexpr uint8_t kAppProgressOrderText = 6;

QString Text(const QByteArray& text)
{
    return Utf8ToWide(text);
}

// "<ClientId>.<file version>-<program file date>".
QString SoftwareId(int32_t clientId)
{
    // The time stamp is the program file's last modification, not the current time. Client 12 with
    // file version 3.4 gives "12.3.4-" followed by fourteen digits.
    const QDateTime date = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    return QStringLiteral("%1.%2-%3")
        .arg(clientId)
        .arg(Text(GetAppInfo().FileVersion), date.toString(QStringLiteral("yyyyMMddhhmmss")));
}

// The paper of a print: the id of its product when the product is one of the paper type
// choices (the children of a node whose subgroup is "PaperType").
QByteArray ItemPaperTypeText(const TProductItem& product)
{
    // Only the direct parent counts: a product without a parent, or one deeper below the
    // "PaperType" node, gives an empty id.
    if (product.Parent && product.Parent->SubgroupName == QLatin1String("PaperType"))
        return product.Id;
    return {};
}

} // namespace

// ---- TOrderTXTGenerator ----

TOrderTXTGenerator::TOrderTXTGenerator(TProtocol& protocol) : d(std::make_unique<TPrivate>(*this, protocol)) {}

// Defaulted here and not in the class, because deleting the private part through its unique_ptr
// needs the complete type.
TOrderTXTGenerator::~TOrderTXTGenerator() = default;

void TOrderTXTGenerator::CancelCallback(QObject*)
{
    d->Protocol.SetCancelled(true);
}

// The private part keeps pointers to order and progressCounter for the writers, so both must stay
// alive for the whole run. The lines are cleared first, so a second run for the same order starts
// afresh instead of appending.
void TOrderTXTGenerator::GenerateOrderTXT(TWOCOrder& order, int32_t& progressCounter, bool utf8, bool reportProgress,
                                          float total)
{
    Total = total;
    order.OrderTextLines.clear();
    d->Order = &order;
    d->Lines = std::make_unique<TOrderTxtLines>(order.OrderTextLines);
    d->ProgressCounter = &progressCounter;
    d->ReportProgress = reportProgress;
    d->Utf8 = utf8;
    // File numbers restart with each run, so its first picture is File_1.jpg. The progress
    // counter, in contrast, goes on from the value the caller passes in.
    d->FileCounter = 0;
    TOrderTxtLines& lines = *d->Lines;

    RunTagged(kTagGenerate, [&] {
        if (!order.Cart)
            throw EWOCException::CreateCode(kErrorGeneral, kTagGenerate, {}, QStringLiteral("ShoppingList not Found"));
        d->WriteHeader();

        lines.AddEmpty();
        lines.Add(QStringLiteral("[PRODUCT]"));
        lines.AddEmpty();
        lines.Add(QStringLiteral("[PHOTOINDEX]"));
        lines.Add(QStringLiteral("SUBJECTLINE"), Text(order.Cart->IndexPrintText));
        lines.AddEmpty();
        lines.Add(QStringLiteral("[CUSTSHIP]"));
        lines.Add(QStringLiteral("METHOD=0"));
        lines.Add(QStringLiteral("TRANSFERDESCRIPTION="));

        PostAppProgress(kAppProgressOrderText, {}, d->CancelHandler(), 0);

        const std::vector<TCartItemData*> items = order.Cart->Items();
        for (TCartItemData* item : items) {
            // The tests run from top to bottom and the first cast that fits decides, so their
            // order matters for a class that derives from another one tested here. A new item kind
            // that derives from none of them ends in the exception below until it gets a branch.
            if (dynamic_cast<TPrintCartItemData*>(item)) {
                d->WritePrint(*item);
            } else if (dynamic_cast<TImageDVDCartItemData*>(item)) {
                // after all other items
            } else if (dynamic_cast<TPhotoBookRefCartItemData*>(item)) {
                d->WritePhotoBook(*item);
            } else if (dynamic_cast<TProductCartItemData*>(item)) {
                // Calendars laid out as documents take the photo book path. An item without a
                // product goes to WriteProduct, where ProductOf raises the error.
                if (item->Product && item->Product->IsCalendarDocument())
                    d->WritePhotoBook(*item);
                else
                    d->WriteProduct(*item);
            } else {
                throw EWOCException::CreateCode(kErrorGeneral, kTagGenerate, {}, QStringLiteral("Product not found"));
            }
        }
        // This needs a pass of its own: WriteImageDVD reads the transfer file names that
        // WritePrint sets. In cart order, a DVD standing before its prints would read them too
        // early.
        for (TCartItemData* item : items)
            if (dynamic_cast<TImageDVDCartItemData*>(item))
                d->WriteImageDVD(*item);
    });
}

TNotifyEvent TOrderTXTGenerator::TPrivate::CancelHandler() const
{
    // Bound to the protocol, not to the generator: the progress display keeps the handler after
    // the run, and the protocol outlives it.
    TProtocol* protocol = &Protocol;
    return [protocol](QObject*) { protocol->SetCancelled(true); };
}

// ---- Header sections ----

void TOrderTXTGenerator::TPrivate::WriteHeader()
{
    RunTagged(kTagHeader, [&] {
        const TWOCOrder& order = *Order;
        TOrderTxtLines& lines = *Lines;
        // With a protocol of another class the configuration is null: MASTERKEYACCID is then left
        // out and SOFTWAREID starts with client 0.
        const auto* xtci = dynamic_cast<const TXTCI*>(&Protocol);
        const TXTCIProtocolConfig* config = xtci ? xtci->XtciConfig.get() : nullptr;
        const IProtocolHost* host = Protocol.Host();
        const QByteArray affiliateID = host ? host->AffiliateID() : QByteArray();

        // [MAIN]
        lines.Add(QStringLiteral("[MAIN]"));
        // The delivery type gives the prefix and an online order adds its location: postal
        // delivery with the location "17" gives "CM17", an offline pickup gives just "CC". Any
        // other delivery type stops the order here.
        QString customer;
        if (order.DeliveryType == dtPostalDelivery)
            customer = QStringLiteral("CM");
        else if (order.DeliveryType == dtPickupAtStore)
            customer = QStringLiteral("CC");
        else
            throw EWOCException::CreateCode(kErrorGeneral, kTagHeader, "Unsupported Deliverytype for CD-Order");
        if (order.OnlineOrder)
            customer += Text(order.MailOrderLocation);
        lines.Add(QStringLiteral("CUSTOMERID"), customer);
        // The cast also gives null when there is no shipping article at all, so both cases pass an
        // empty account id on.
        const auto* shipping = dynamic_cast<const TXTCIArticle*>(order.ShippingCharges.Article);
        lines.Add(QStringLiteral("KEYACCOUNTID"), shipping ? Text(shipping->KeyAccountId) : QString());
        if (config && config->MasterKeyAccountId > 0)
            lines.Add(QStringLiteral("MASTERKEYACCID"), QString::number(config->MasterKeyAccountId));
        lines.Add(QStringLiteral("SOFTWAREID"), SoftwareId(config ? config->ClientId : 0));
        lines.Add(QStringLiteral("OTXTVERSION=04.00.33"));
        // The flag only announces the encoding. The bytes are made later by EncodeOrderText, which
        // gets its own utf8 argument, so both must be given the same value or the file contradicts
        // this line.
        lines.Add(Utf8 ? QStringLiteral("CHARACTERSET=2") : QStringLiteral("CHARACTERSET=1"));
        lines.Add(QStringLiteral("LANGUAGE"), Text(order.PlumevarLanguage));
        lines.Add(QStringLiteral("ORDERID="));
        lines.Add(QStringLiteral("DATETIME"),
                  DaysToDateTime(order.OrderDate).toString(QStringLiteral("yyyyMMddhhmmss")));
        lines.Add(QStringLiteral("IP="));
        if (!affiliateID.isEmpty()) {
            lines.Add(QStringLiteral("SOFTWARESOURCE=DL"));
            lines.Add(QStringLiteral("DISTRIBUTIONCHANNEL"), Text(affiliateID));
        }
        lines.Add(QStringLiteral("SOFTWARENAME=quelmo QRW"));
        lines.AddEmpty();

        // [CUSTOMER], from the billing address
        const TWOCUserAddress address = order.User.Addresses.empty() ? TWOCUserAddress() : order.User.Addresses[0];
        // Adds a key only if some text is left after the line breaks are stripped, so a value made
        // of nothing but line breaks writes no line. Keys passed straight to lines.Add, such as
        // NAME or ZIP, do not go through this test.
        auto optional = [&](const char* key, const QByteArray& value) {
            const QString text = StripLineBreaks(Text(value));
            if (!text.isEmpty())
                lines.Add(QLatin1String(key), text);
        };
        lines.Add(QStringLiteral("[CUSTOMER]"));
        lines.Add(QStringLiteral("(CUSTOMERA)"));
        // "00" stands for postal delivery alone, since the choice of the customer id above has
        // already raised for types other than these two.
        lines.Add(order.DeliveryType == dtPickupAtStore ? QStringLiteral("DELIVERY=10")
                                                        : QStringLiteral("DELIVERY=00"));
        optional("SALUTATION", address.Salutation);
        optional("TITLE", address.Title);
        lines.Add(QStringLiteral("NAME"), Text(address.LastName));
        lines.Add(QStringLiteral("SURNAME"), Text(address.FirstName));
        optional("COMPANYNAME", address.CompanyName);
        optional("PHONE", address.Phone);
        optional("MOBILENO", address.MobilePhone);
        optional("FAX", address.Fax);
        optional("EMAIL", address.EMail);
        optional("CUSTOMERCARD", order.User.CustomerCardId);
        lines.Add(QStringLiteral("STREET"), Text(address.Street));
        lines.Add(QStringLiteral("ZIP"), Text(address.ZipCode));
        optional("CITYPART", address.CityPart);
        lines.Add(QStringLiteral("CITY"), Text(address.City));
        optional("STATEPROVINCE", address.StateProvince);
        lines.Add(QStringLiteral("COUNTRY"), Text(address.Country));
        lines.Add(QStringLiteral("ISOCOUNTRY"), Text(address.CountryIsoCode));
        lines.Add(QStringLiteral("USERNO"), Text(order.User.UserId));
        lines.AddEmpty();

        // [PAYMENT]
        lines.Add(QStringLiteral("[PAYMENT]"));
        // Ids "0" and "3" share METHOD=RE and differ only in the status, which is 10 for "3" and
        // 00 for every other id. An id outside these four gets a STATUS line but no METHOD line.
        const QByteArray& id = order.PaymentInfo.Id;
        if (id == "0" || id == "3")
            lines.Add(QStringLiteral("METHOD=RE"));
        else if (id == "1")
            lines.Add(QStringLiteral("METHOD=CC"));
        else if (id == "2")
            lines.Add(QStringLiteral("METHOD=LE"));
        lines.Add(id == "3" ? QStringLiteral("STATUS=10") : QStringLiteral("STATUS=00"));
        lines.Add(QStringLiteral("PAYNO"), Text(order.PaymentNumber));
        // A voucher needs both an article and a code. Its price starts as the coupon's own value;
        // if the article is an XTCI article, the price row that SelectPriceInfo picks for this
        // order replaces it.
        if (order.Coupon.Article && !order.Coupon.Code.isEmpty()) {
            lines.Add(QStringLiteral("(VOUCHER)"));
            lines.Add(QStringLiteral("VOUCHERID"), Text(order.Coupon.Code));
            float price = static_cast<float>(order.Coupon.Value);
            if (const auto* article = dynamic_cast<const TXTCIArticle*>(order.Coupon.Article)) {
                TXTCIArtPriceInfo row;
                article->SelectPriceInfo(order, row);
                price = row.Price;
            }
            lines.Add(QStringLiteral("VOUCHERPRICE"), FormatPrice(false, false, price));
        }
    });
}

// Gives the writers a reference they can use without a null check. The error carries the tag of
// the whole run, whichever writer asked.
const TProductItem& TOrderTXTGenerator::TPrivate::ProductOf(const TCartItemData& item)
{
    if (!item.Product)
        throw EWOCException::CreateCode(kErrorGeneral, kTagGenerate, {}, QStringLiteral("Product not found"));
    return *item.Product;
}

// Raises for a product whose exchange article is of another type and names the product's full id
// in the message. The reference points at the product's own article, so it must not be kept longer
// than that.
const TXTCIArticle& TOrderTXTGenerator::TPrivate::ArticleOf(const TCartItemData& item)
{
    const auto* article = dynamic_cast<const TXTCIArticle*>(&ProductOf(item).GetXchg());
    if (!article)
        throw EWOCException::CreateCode(kErrorGeneral, kTagProductHeader,
                                        "no XTCI article for " + ProductOf(item).GetFullId());
    return *article;
}

// Opens the section of an item with the head and the fixed lines configured at its article.
// WritePrint calls it only after the picture file is there, so a print whose picture fails adds no
// lines; WriteProduct calls it before rendering.
void TOrderTXTGenerator::TPrivate::WriteProductHeader(TCartItemData& item)
{
    RunTagged(kTagProductHeader, [&] {
        TOrderTxtLines& lines = *Lines;
        const TXTCIArticle& article = ArticleOf(item);
        lines.AddEmpty();
        lines.Add(Text(article.OrderTxtInfo.Head));
        for (const QString& line : article.OrderTxtInfo.Lines)
            lines.Add(line);
        lines.Add(QStringLiteral("QTY"), QString::number(item.Quantity));
        // Items other than prints keep the default of 1. For a print the first picture frame
        // decides, and the photo of the area itself is asked only when there is no such frame.
        bool optimize = true;
        if (auto* print = dynamic_cast<TPrintCartItemData*>(&item)) {
            if (TPictureDef* frame = print->GetFirstPictureDef())
                optimize = frame->GetBackendImageOptimization();
            else if (TAreaDef* area = print->GetPictureDef(); area && area->Photo)
                optimize = area->Photo->GetBackendImageOptimization();
        }
        lines.Add(optimize ? QStringLiteral("OPTIMIZE=1") : QStringLiteral("OPTIMIZE=0"));
        lines.Add(QStringLiteral("DESCRIPTION"), Text(article.ArticleDescription));
    });
}

// ---- Pictures ----

TOrderTXTGenerator::TPrivate::TPicture TOrderTXTGenerator::TPrivate::PreparePicture(TAreaDef& element,
                                                                                    const TProductItem& product,
                                                                                    uint8_t renderChoice, bool optimize,
                                                                                    uint8_t fitMode, bool flag)
{
    // The number is taken before rendering and is used up even when nothing is drawn: if picture 1
    // stays empty, the next one is still File_2.jpg. Names therefore never repeat within a run.
    ++FileCounter;
    const QDir folder(Order->OrderFolder);
    TPicture picture;
    picture.FileName = QStringLiteral("File_%1.jpg").arg(FileCounter);
    picture.Path = folder.filePath(picture.FileName);

    TCalculatePictureParams params;
    params.RenderChoice = renderChoice;
    params.Optimize = optimize;
    params.DefaultFitMode = product.DimensionCalculationMode;
    params.FitMode = fitMode;
    // Size1MM takes the height and Size2MM the width, so mind the order when changing these lines.
    params.Size1MM = product.GetHeightMM();
    params.Size2MM = product.GetWidthMM();
    params.Flag = flag;
    params.OnCancel = CancelHandler();
    params.ReportProgress = ReportProgress;
    // Counts up the caller's own counter through the pointer, one step for each picture. The total
    // is rounded up to a whole number, so 7.2 becomes 8.
    params.ProgressCounter = ++*ProgressCounter;
    params.ProgressTotal = static_cast<int32_t>(std::ceil(Owner.Total));
    params.Real = product.GetDotsPerMM();
    TPictureResult result;
    params.Result = &result;
    TWOCError error;
    CalculatePicture(Protocol, *Order, element, picture.Path, error, params);

    // The preparation may write the file under another extension (JPEG 2000): the name it
    // reports, else the file of the planned base name that is there.
    if (!result.FileName.isEmpty() && QFileInfo(result.FileName).fileName() != picture.FileName) {
        // A relative name is looked up in the order folder, an absolute one is used as it is. If
        // File_3.jp2 is reported for the planned File_3.jpg, both name and path follow the report.
        picture.Path = QDir::isAbsolutePath(result.FileName) ? result.FileName : folder.filePath(result.FileName);
        picture.FileName = QFileInfo(picture.Path).fileName();
    }
    // Leaves before Written is set to true; WritePrint takes that as a failure and raises.
    if (result.WidthMM == 0) // nothing drawn
        return picture;
    if (QFileInfo(picture.Path).isFile()) {
        picture.Written = true;
    } else {
        // The dot in the pattern keeps numbers apart: "File_4.*" finds File_4.jp2 but not
        // File_41.jpg. Sorting by name makes the choice repeatable if several files match.
        const QStringList found =
            folder.entryList({QStringLiteral("File_%1.*").arg(FileCounter)}, QDir::Files, QDir::Name);
        if (!found.isEmpty()) {
            picture.FileName = found.first();
            picture.Path = folder.filePath(picture.FileName);
            picture.Written = true;
        }
    }
    return picture;
}

// ---- Item sections ----

void TOrderTXTGenerator::TPrivate::WritePrint(TCartItemData& item)
{
    RunTagged(kTagPrint, [&] {
        // The cast is unchecked: GenerateOrderTXT has tested the type before calling, and any
        // other caller must do the same.
        auto& print = static_cast<TPrintCartItemData&>(item);
        const TProductItem& product = ProductOf(item);
        TOrderTxtLines& lines = *Lines;
        const TPrintFittingOption fitting = print.GetFittingMode();

        // Any fitting but added borders sends the whole photo: the frame takes the photo's
        // ratio on the shorter side of the print.
        if (fitting != pfoAddBorders) {
            if (TPictureDef* frame = print.GetFirstPictureDef(); frame && frame->Photo) {
                TPhotoDef& photo = *frame->Photo;
                // Either size can become the divisor of the ratio below, so zero must not get that
                // far.
                if (photo.PixelWidth <= 0 || photo.PixelHeight <= 0)
                    throw EWOCException::CreateCode(kErrorLoadImage, kTagPrint,
                                                    WideToUtf8(QStringLiteral("The picture has no pixel size: ")
                                                               + QDir::toNativeSeparators(photo.File)));
                // On a print of 100 by 150 mm, s is 100. A photo of 4000 x 3000 pixels gives a
                // frame 100 high and about 133.3 wide, one of 3000 x 4000 a frame 100 wide and
                // about 133.3 high. A square photo takes the second branch and gets 100 on both
                // sides. The frame belongs to the cart item and is no copy, so the new size
                // remains after the run.
                const double s = std::min<double>(product.GetWidthMM(), product.GetHeightMM());
                const double w = photo.PixelWidth;
                const double h = photo.PixelHeight;
                if (w > h) {
                    frame->SetVSize(s);
                    frame->SetHSize(s * w / h);
                } else {
                    frame->SetHSize(s);
                    frame->SetVSize(s * h / w);
                }
                photo.ApplyPosAlign(paInsideDefault);
            }
        }

        TAreaDef* element = print.GetPictureDef();
        if (!element)
            throw EWOCException::CreateCode(kErrorGeneral, kTagPrint, "print without picture");
        const IProtocolHost* host = Protocol.Host();
        // Without a host, optimisation is on. The last argument is true only for added borders,
        // the case in which the frame was left alone above.
        const TPicture picture = PreparePicture(*element, product, kPictureRenderAsArea,
                                                host ? host->IsPrintTransferOptimized() : true, 1,
                                                fitting == pfoAddBorders);
        // The lab must never get an order naming a file that is not there: the upload would
        // fail later with nothing to say which picture it was.
        if (!picture.Written)
            throw EWOCException::CreateCode(kErrorPicturePreparation, kTagPrint, "no picture file was written",
                                            element->Photo ? element->Photo->File : picture.Path);
        // Keeps the full path at the print, for WriteImageDVD to read later; the FILE line below
        // carries the bare file name.
        print.SetTransferFileName(picture.Path);

        WriteProductHeader(item);
        lines.Add(QStringLiteral("IGNOREIMAGESIZE=1"));
        lines.Add(QStringLiteral("FILE"), picture.FileName);
        // Names the photo's recorded source if it has one, else the file in use. It stays empty
        // for an area without a photo of its own.
        QString source;
        if (element->Photo)
            source = element->Photo->SourceFileName.isEmpty() ? element->Photo->File : element->Photo->SourceFileName;
        lines.Add(QStringLiteral("ORGFILE"), QDir::toNativeSeparators(source));
        // The line appears only for products placed directly under a paper type node whose id also
        // maps to a code.
        const QByteArray paper = PaperTypeCode(ItemPaperTypeText(product));
        if (!paper.isEmpty())
            lines.Add(QStringLiteral("PAPERTYPE"), Text(paper));
    });
}

void TOrderTXTGenerator::TPrivate::WriteProduct(TCartItemData& item)
{
    RunTagged(kTagProduct, [&] {
        const TProductItem& product = ProductOf(item);
        TOrderTxtLines& lines = *Lines;
        WriteProductHeader(item);

        // A start month above 0 marks a calendar, and one above 12 raises. The month is padded to
        // two digits, so month 3 of the year 2031 is written as "03/2031".
        if (product.CalMonth > 0) {
            RunTagged(kTagCalendar, [&] {
                if (product.CalMonth > 12)
                    throw EWOCException::CreateCode(kErrorGeneral, kTagCalendar, {},
                                                    QStringLiteral("Wrong Start-Month"));
                lines.Add(QStringLiteral("PERIOD"),
                          QStringLiteral("%1/%2").arg(product.CalMonth, 2, 10, QLatin1Char('0')).arg(product.CalYear));
                lines.Add(QStringLiteral("LANGUAGE"), Text(Order->PlumevarLanguage));
                lines.Add(QStringLiteral("MONTAGE=1"));
            });
        }

        RunTagged(kTagPictures, [&] {
            // A product with pages sends every page of the item's document. Otherwise only the
            // first page of a product item counts; if there is none, the list stays empty and the
            // section gets no picture lines.
            std::vector<TPageDef*> pages;
            if (product.Pages && item.Document) {
                for (int i = 0; i < item.Document->Pages.Count(); ++i)
                    pages.push_back(item.Document->Pages.GetItem(i));
            } else if (auto* productItem = dynamic_cast<TProductCartItemData*>(&item)) {
                if (TPageDef* first = productItem->GetFirstPage())
                    pages.push_back(first);
            }
            // Numbers the keys within this item, while the file names use the count of the whole
            // order. After four earlier pictures, an item starts with key number 1 and the planned
            // name File_5.jpg.
            int n = 0;
            auto picture = [&](TAreaDef& element, uint8_t renderChoice) {
                const TPicture prepared = PreparePicture(element, product, renderChoice, true, 3, false);
                ++n;
                lines.Add(NumberedKey("FILE*", n, true), prepared.FileName);
            };
            for (TPageDef* page : pages) {
                for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                    TPrintDef* area = page->PrintDefs.GetItem(a);
                    // An area sent whole already contains its frames, so the loop moves on instead
                    // of sending them again one by one.
                    if (item.IsAreaTransferredWhole(*area)) {
                        picture(*area, kPictureRender);
                        continue;
                    }
                    for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                        TPictureDef* frame = area->PictureDefs.GetItem(f);
                        // Frames entirely off the print area are left out before PreparePicture,
                        // so they use up neither a key nor a file number.
                        if (frame->IntersectsPrintArea())
                            picture(*frame, kPictureExtract);
                    }
                }
            }
        });
    });
}

void TOrderTXTGenerator::TPrivate::WriteImageDVD(TCartItemData& item)
{
    RunTagged(kTagImageDVD, [&] {
        auto& dvd = static_cast<TImageDVDCartItemData&>(item);
        TOrderTxtLines& lines = *Lines;
        WriteProductHeader(item);
        lines.Add(QStringLiteral("DVDSTYLE=1"));
        lines.Add(QStringLiteral("MFILE1"), dvd.GetTheme());
        lines.Add(QStringLiteral("DVDTITLE"), dvd.Title);
        RunTagged(kTagImageDVDFiles, [&] {
            // The DVD picks its prints from the items of the whole cart. GenerateOrderTXT has made
            // sure that the cart exists.
            const std::vector<TPrintCartItemData*> prints = dvd.GetSortedPrints(Order->Cart->Items());
            const QString seconds = QString::number(dvd.GetSecondsPerPicture());
            int i = 0;
            for (TPrintCartItemData* print : prints) {
                ++i;
                // Each print gets a pair of lines under the same number, and all share one
                // duration. Only the file name is written, without the folder that
                // TransferFileName includes.
                lines.Add(NumberedKey("IFILE*", i), QFileInfo(print->TransferFileName).fileName());
                lines.Add(NumberedKey("DVDIMAGEDURATION*", i), seconds);
            }
        });
    });
}

// ---- The XTCI protocol's offline orders ----

void InstallXTCIOrderTextGenerator()
{
    // Each order gets a generator of its own, which is gone when the call returns; this is why the
    // cancel handler must not depend on it.
    SetXTCIOrderTextMaker([](TXTCI& protocol, TWOCOrder& order, float& progressCounter, bool withProgress,
                             float total) {
        TOrderTXTGenerator generator(protocol);
        // The generator counts in whole numbers, so the fraction is cut off: 2.7 goes in as 2 and
        // comes back as 7 after five pictures. If the generator raises, the caller's counter keeps
        // its old value.
        int32_t counter = static_cast<int32_t>(progressCounter);
        // The text is always announced as UTF-8 here, so these lines must also be saved with utf8
        // set.
        generator.GenerateOrderTXT(order, counter, true, withProgress, total);
        progressCounter = static_cast<float>(counter);
    });
}

// ---- The file ----

QByteArray EncodeOrderText(const QStringList& lines, bool utf8)
{
    // The last line gets its line end too: "A" and "B" become "A\r\nB\r\n", and an empty list
    // gives no bytes at all.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return utf8 ? text.toUtf8() : WideToAnsi(text);
}

void SaveOrderTextFile(const QString& fileName, const QStringList& lines, bool utf8)
{
    QFile file(fileName);
    // Encoded before the file is opened, since opening truncates what was there.
    const QByteArray bytes = EncodeOrderText(lines, utf8);
    // A short write counts as a failure. The flush brings out errors while they can still be
    // raised; without it, buffered data would first be written when the file closes in the
    // destructor, and a failure there would go unnoticed. After a failed write, a partial file may
    // remain.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw EWOCException::CreateCode(kErrorGeneral, "XTCI.SaveOrderTextFile", {},
                                        QStringLiteral("Can't write \"%1\"").arg(QDir::toNativeSeparators(fileName)));
}

} // namespace woc
