// The "AL" section of the order text: photo book references and calendar documents. The lab
// rebuilds their pages from these lines and the prepared image files: book-wide settings first,
// then one numbered group of lines per picture, background and text, each with its page.

#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/settings_source.h"
#include "app/order/order_records.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/base/protocol.h"
#include "ordering/xtci/order_txt_generator_p.h"
#include "ordering/xtci/xtci_article.h"

#include <QDir>

namespace woc {

namespace {

const QByteArray kTagPhotoBook = "XTCI.TOrderTXTGenerator.GenerateOrderTXTPhotoBookRef";
const QByteArray kTagMissingPicture = "X.OTG.GOTP";

// Treats a missing photo object and an empty one alike. Callers read element.Photo only after this
// has returned true, so the null test must stay in front.
bool HoldsPicture(const TAreaDef& element)
{
    return element.Photo && element.Photo->HasContent();
}

// The family offers cover backgrounds when the resource folder of the product's parent (the
// nearest one that names a folder) holds "CoverBkgnds.pbc".
bool CoverBackgroundsFileMissing(const TProductItem& product)
{
    // The search starts at the parent, and at the product itself only when it has no parent. The
    // first node that names a folder decides, even if the file is not in it; a chain without any
    // folder counts as missing.
    for (const TProductItem* node = product.Parent ? product.Parent : &product; node; node = node->Parent)
        if (!node->ResourceFolder.isEmpty())
            return IsCoverBackgroundsFileMissing(node->ResourceFolder);
    return true;
}

// The item's document as a copy of its own: the file it was saved to, else the document it
// holds in the cart. Pages are removed from it for the transfer, so the item's stays whole.
std::unique_ptr<TMultiPageDef> LoadItemDocument(const TCartItemData& item, const TProductItem& product)
{
    // A product that names no document class is handled as a photo book.
    TDocumentClass documentClass = product.GetDocumentClass();
    if (documentClass == TDocumentClass::None)
        documentClass = TDocumentClass::PhotoBookDef;
    // The saved file takes precedence over the document held in the cart, which is copied only
    // when no file name is set.
    if (!item.DocumentFileName.isEmpty())
        return LoadMultiPageDef(item.DocumentFileName, TXMLNode(), documentClass, -1, 0, false);
    if (!item.Document)
        return nullptr;
    std::unique_ptr<TMultiPageDef> copy = NewDocumentOfClass(documentClass);
    if (!copy)
        return nullptr;
    copy->Assign(item.Document.get(), 3);
    // These fields are set explicitly so that they do not depend on what copy mode 3 carries over.
    // FirstPageSkipped later decides whether Write treats page 0 as the cover, and ContentId ends
    // up in the ALCONTENTID line.
    copy->ContentId = item.Document->ContentId;
    copy->LanguageCode = item.Document->LanguageCode;
    copy->FirstPageSkipped = item.Document->FirstPageSkipped;
    auto* calendar = dynamic_cast<TCalendarDocument*>(copy.get());
    // The copy is made in the product's class, which need not be the class of the cart's document,
    // so month and year are taken over only when both are calendars.
    if (const auto* source = dynamic_cast<const TCalendarDocument*>(item.Document.get()); calendar && source) {
        calendar->StartMonth = source->StartMonth;
        calendar->StartYear = source->StartYear;
    }
    return copy;
}

} // namespace

// One section's counters and its document.
class TOrderTXTGenerator::TPrivate::TAlSection {
public:
    // Keeps references only: the run's Lines must already exist, and the document must outlive the
    // section. For a document that is not a photo book m_book is null, which switches Write to
    // plain area counting.
    TAlSection(TOrderTXTGenerator::TPrivate& run, const TProductItem& product,
               TMultiPageDef& document)
        : m_run(run), m_product(product), m_document(document), m_lines(*run.Lines),
          m_book(dynamic_cast<TPhotoBookDef*>(&document))
    {
    }

    // Walks pages and their print areas in order. The page value is set first because Picture and
    // Text write it into their lines; then come the background, the frames and the labels. Picture
    // and text numbers run on through the whole document and are independent of each other.
    void Write(bool coverAsPicture)
    {
        for (int p = 0; p < m_document.Pages.Count(); ++p) {
            TPageDef* page = m_document.Pages.GetItem(p);
            // With FirstPageSkipped set, the page at index 0 is treated as an inner page, so its
            // background may go as a picture whatever coverAsPicture says.
            const bool loadedFirstPage = p == 0 && !m_document.FirstPageSkipped;
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                TPrintDef& area = *page->PrintDefs.GetItem(a);
                // A book derives the value from page index and side, so the areas of page 2 get 2
                // and 3 before any shift. It must be computed anew for each area, as nothing is
                // carried over from the previous one.
                if (m_book)
                    m_pageValue = AlBookPageValue(
                        p, area.Tag,
                        m_book->CountCoverAsPages && m_book->EditableInnerCoverFront && !loadedFirstPage);
                else
                    ++m_pageValue;

                // A user's photo as background goes as a picture of the whole area; a stock
                // background is named by its id.
                if ((!loadedFirstPage || coverAsPicture) && HoldsPicture(area)
                    && !IsStockBackgroundFile(area.Photo->File)) {
                    Picture(area, true);
                } else if (m_book && (p > 0 || m_book->IsFirstPageOmitted()) && HoldsPicture(area)) {
                    // Taken by stock backgrounds, and by a user's photo on the loaded first page
                    // when the cover does not go as a picture. The key carries the page value
                    // itself, as in ALREARID5 for page value 5, so no separate page line is
                    // needed. Page 0 gets the line only if the book reports its first page as
                    // omitted.
                    m_lines.Add(NumberedKey("ALREARID*", m_pageValue),
                                Utf8ToWide(BackgroundIdOf(true, area.Photo->File,
                                                          static_cast<float>(area.Photo->GetHCenter()),
                                                          static_cast<float>(area.GetHSize()))));
                }
                for (int f = 0; f < area.PictureDefs.Count(); ++f)
                    Picture(*area.PictureDefs.GetItem(f), false);
                for (int l = 0; l < area.LabelDefs.Count(); ++l)
                    Text(*area.LabelDefs.GetItem(l));
            }
        }
    }

private:
    // A whole print area (its background) or a picture frame.
    void Picture(TAreaDef& element, bool background)
    {
        // Must come before PreparePicture, which would otherwise use up a file name and a progress
        // step for an empty frame.
        if (!HoldsPicture(element))
            return;
        const TOrderTXTGenerator::TPrivate::TPicture prepared =
            m_run.PreparePicture(element, m_product, kPictureRenderAsArea, true, 1, false);
        // The picture's own width: a turned frame is placed by its bounding box's corner and
        // turned by the lab (ALROT), so its size is the unturned one.
        double width = prepared.Written ? element.HSize : 0;
        if (width <= 0) {
            // Nothing to print: the name is handed out again.
            --m_run.FileCounter;
            return;
        }
        // Only the written width grows, for example from 210 to 215; the position of a background
        // stays 0,0.
        if (background)
            width += 5;
        // Counted only after the empty cases have returned, so the groups are numbered without
        // gaps. The first group is FILE with ALPAGE1, the second FILE2 with ALPAGE2: only the FILE
        // key drops its 1.
        ++m_picture;
        const int n = m_picture;
        // Null for a whole print area, which is then placed at 0,0 and gets no ALROT line.
        const auto* frame = dynamic_cast<const TPictureDef*>(&element);
        m_lines.Add(NumberedKey("FILE*", n, true), prepared.FileName);
        m_lines.Add(NumberedKey("ALPAGE*", n), QString::number(m_pageValue));
        m_lines.Add(NumberedKey("ALPOS_X*", n), QString::number(frame ? Round(element.GetLeft()) : 0));
        m_lines.Add(NumberedKey("ALPOS_Y*", n), QString::number(frame ? Round(element.GetTop()) : 0));
        if (frame && PhotoBookCanRotate())
            m_lines.Add(NumberedKey("ALROT*", n), QString::number(Round(RadiansToDegrees360(0, frame->Angle))));
        m_lines.Add(NumberedKey("ALWIDTH*", n), QString::number(Round(width)));
    }

    void Text(const TLabelDef& label)
    {
        QStringList labelLines;
        if (label.Lines)
            for (int i = 0; i < label.Lines->Count(); ++i)
                labelLines << label.Lines->GetWide(i);
        const QString text = JoinLabelLines(labelLines);
        // Leaves before m_text is raised, so a skipped label takes no number. The test applies to
        // the joined text: two blank lines still yield a separator and are written.
        if (text.isEmpty())
            return;
        ++m_text;
        const int t = m_text;
        const TWOCFont* font = label.Font.get();
        // A label without a font is still written, with size 0, font code 0, no style line and
        // black as its colour.
        const int points = font ? font->GetSize() : 0;
        m_lines.Add(NumberedKey("ALFREETEXT*", t), text);
        m_lines.Add(NumberedKey("ALTEXTPAGE*", t), QString::number(m_pageValue));
        m_lines.Add(NumberedKey("ALFREETEXTFONT*", t),
                    QString::number(AlFontCode(font ? Utf8ToWide(font->GetName()) : QString())));
        // The letters are appended in the fixed order B, I, U, so bold and underlined gives BU.
        // Plain text gets no style line at all.
        QString style;
        const TFontStyles styles = font ? font->GetStyle() : 0;
        if (styles & fsBold)
            style += QLatin1Char('B');
        if (styles & fsItalic)
            style += QLatin1Char('I');
        if (styles & fsUnderline)
            style += QLatin1Char('U');
        if (!style.isEmpty())
            m_lines.Add(NumberedKey("ALFONTSTYLE*", t), style);
        // Any alignment other than 1 or 2 is written as left.
        const char* align = label.Alignment == 1 ? "R" : (label.Alignment == 2 ? "C" : "L");
        m_lines.Add(NumberedKey("ALTEXTALIGN*", t), QLatin1String(align));
        m_lines.Add(NumberedKey("ALFONTSIZE*", t), QString::number(points));
        // The colour is resolved to a plain number before it is split. Red sits in the lowest
        // byte, so 0x0000FF is written as 255,0,0.
        const uint32_t color = ResolveColor(font ? font->GetColor() : clBlack);
        m_lines.Add(NumberedKey("ALFONTCOLOR*", t), QStringLiteral("%1,%2,%3")
                                                        .arg(color & 0xFF)
                                                        .arg((color >> 8) & 0xFF)
                                                        .arg((color >> 16) & 0xFF));
        m_lines.Add(NumberedKey("ALTEXTPOS_X*", t), QString::number(Round(label.GetHCenter())));
        m_lines.Add(NumberedKey("ALTEXTROT*", t), QString::number(Round(RadiansToDegrees360(0, label.Angle))));
        // Unturned sizes, as for pictures: the lab turns the text box by ALTEXTROT.
        m_lines.Add(NumberedKey("ALTEXTWIDTH*", t), QString::number(Round(label.HSize)));
        // The line count includes blank lines, matching JoinLabelLines, which keeps them in the
        // text. Two lines of 20 points give a text height of 16.
        const TAlTextBox box =
            AlTextBox(points, static_cast<int>(labelLines.size()), label.GetVCenter(), label.VSize);
        m_lines.Add(NumberedKey("ALTEXTPOS_Y*", t), QString::number(box.PosY));
        m_lines.Add(NumberedKey("ALTEXTHEIGHT*", t), QString::number(box.TextHeight));
    }

    TOrderTXTGenerator::TPrivate& m_run;
    const TProductItem& m_product;
    TMultiPageDef& m_document;
    TOrderTxtLines& m_lines;
    TPhotoBookDef* m_book;
    int32_t m_pageValue = 0;
    int m_picture = 0;
    int m_text = 0;
};

// Loads a private copy of the document, checks it, reads what depends on its cover, removes the
// pages that are not transferred, and then writes the header, the settings and the numbered
// groups. Lines and the run's other fields must be set up beforehand.
void TOrderTXTGenerator::TPrivate::WritePhotoBook(TCartItemData& item)
{
    try {
        const TProductItem& product = ProductOf(item);
        std::unique_ptr<TMultiPageDef> document = LoadItemDocument(item, product);
        if (!document || document->Pages.Count() == 0)
            throw EWOCException::CreateCode(kErrorGeneral, kTagPhotoBook, "Photobook invalid");
        // Runs before the header is written and before any picture is prepared, so a missing file
        // leaves no partial section. Pages skipped on transfer are still present here, so a file
        // missing on one of them stops the order as well.
        if (document->CollectMissingFiles(nullptr))
            throw EWOCException::CreateCode(kErrorMissingPicture, kTagMissingPicture);

        auto* book = dynamic_cast<TPhotoBookDef*>(document.get());
        int64_t coverColor = 0;
        if (book) {
            book->ConversionMode = CoverBackgroundsFileMissing(product) ? 1 : 0;
            // The cover colour has to be read before the skipped pages are removed, because page 0
            // may be a different page afterwards. The page count was checked above, so page 0
            // exists. Without a photo object the colour stays 0, which AlColorCode turns into 1.
            const TPageDef* first = book->Pages.GetItem(0);
            coverColor = first->Photo ? first->Photo->Tag : 0;
        }
        document->RemovePagesSkippedOnTransfer();
        // A book without cover backgrounds sends its cover's background as a picture; a calendar
        // has no stock covers, so its first page's background goes like any other.
        const bool coverAsPicture = book ? book->ConversionMode == 1 : true;

        WriteProductHeader(item);
        TOrderTxtLines& lines = *Lines;
        // The removal may have changed or emptied the page list, so the first page and its first
        // area are looked up again and may be null.
        const TPageDef* first = document->Pages.Count() > 0 ? document->Pages.GetItem(0) : nullptr;
        const TPrintDef* firstArea = first && first->PrintDefs.Count() > 0 ? first->PrintDefs.GetItem(0) : nullptr;
        if (book) {
            if (book->HasCoverColor || (firstArea && firstArea->Fixed))
                lines.Add(QStringLiteral("ALCOLOR"), QString::number(AlColorCode(coverColor)));
            // A book of 26 pages that counts its cover as pages is written as 28, otherwise as 26.
            lines.Add(QStringLiteral("ALMAXPAGE"),
                      QString::number(book->GetPageCount() + (book->CountCoverAsPages ? 2 : 0)));
            lines.Add(book->HasPageNumbers ? QStringLiteral("ALPAGENUMBER=1") : QStringLiteral("ALPAGENUMBER=0"));
            lines.Add(QStringLiteral("ALSHADOW=0"));
            if (firstArea && firstArea->LabelDefs.Count() > 0)
                lines.Add(QStringLiteral("ALTITLEPOS"),
                          QString::number(AlTitlePosition(firstArea->LabelDefs.GetItem(0)->Tag)));
            QByteArray since = Protocol.Settings().SettingValue("xtci_all_books_with_cut_areas_since_version");
            // Without the setting the limit is version 0, which no ordinary program version is
            // older than, so the result is 2.
            if (since.isEmpty())
                since = "0";
            lines.Add(QStringLiteral("ALPOSITIONING"),
                      QString::number(AlPositioning(GetAppInfo().FileVersion, since, book->ConversionMode == 1)));
        } else if (const auto* calendar = dynamic_cast<const TCalendarDocument*>(document.get())) {
            // The month is padded to two digits: March 2024 becomes 03/2024.
            lines.Add(QStringLiteral("PERIOD"), QStringLiteral("%1/%2")
                                                    .arg(int(calendar->StartMonth), 2, 10, QLatin1Char('0'))
                                                    .arg(calendar->StartYear));
            lines.Add(QStringLiteral("ALCONTENTID"), Utf8ToWide(calendar->ContentId));
            lines.Add(QStringLiteral("ALPOSITIONING=2"));
        }

        // Comes last because the book-wide settings must precede the numbered groups.
        TAlSection(*this, product, *document).Write(coverAsPicture);
    } catch (const std::exception& e) {
        // Failures of the picture preparation and of the checks above both pass through here and
        // leave under the photo book tag.
        throw EWOCException::CreateFromException(e, kTagPhotoBook);
    }
}

} // namespace woc
