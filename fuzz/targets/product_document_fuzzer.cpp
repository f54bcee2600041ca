// Product documents as they come from outside (saved books, cart and order files): the document
// read as a photo book and as a general product, its page walk, captions and linked pictures,
// and the document written back; a catalogue page template ("conf") made into a product.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"

#include <QBuffer>

#include <algorithm>
#include <exception>

namespace {

// Parses the input once as XML and runs the same sequence of steps on it twice, first through a
// photo book and then through a general product. A root element named "conf" is also loaded into a
// third product, which is then saved. Most model calls go through Try, which swallows
// std::exception, so a step that refuses the data does not keep the later ones from running.
template <typename F>
void Try(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

void Exercise(woc::TMultiPageDef& document, const woc::TXMLDocument& xml)
{
    const woc::TXMLNode root = document.FindRootNode(xml);
    if (root.IsNull())
        return;
    int64_t version = 10000;
    bool loaded = false;
    // A throw leaves loaded at false, so a raised error and a plain refusal both end the exercise
    // here.
    Try([&] { loaded = document.LoadFrom(root, QStringLiteral("/nonexistent/book.pbf"), version, -1, -1, {}); });
    if (!loaded)
        return;
    // Runs one index past the last page: with 3 pages, i goes from 0 to 3, and index 3 has no page
    // behind it.
    for (int i = 0; i < document.Pages.Count() + 1; ++i) {
        QString caption;
        Try([&] { document.GetPageCaption(i, caption, true); });
    }
    int steps = 0;
    woc::TPrintDef* area = document.Pages.Count() ? document.Pages.GetItem(0)->PrintDefs.GetItem(0) : nullptr;
    // Bounded to 1000 steps in case the areas lead back to each other. A throwing lookup leaves
    // next null, which ends the walk too.
    while (area && steps++ < 1000) {
        woc::TPrintDef* next = nullptr;
        Try([&] { next = document.GetNextPrintDef(area); });
        area = next;
    }
    Try([&] { document.CountPictureFiles(); });
    Try([&] { document.HasNoPhotos(true, true); });
    woc::TXMLDocument out;
    const woc::TXMLNode written = out.AddChild("product_def");
    Try([&] { document.SaveTo(written, {}); });
    Try([&] { document.CollectUsedFonts(); });
    for (woc::TLabelDef* label : document.CollectLabels()) {
        Try([&] { label->IsSpineLabel(); });
        Try([&] { label->ReplacePageNumbers(QStringLiteral("{lPageNo}{rPageNo}")); });
    }
    if (auto* book = dynamic_cast<woc::TPhotoBookDef*>(&document)) {
        Try([&] { book->CountTrailingEmptyPages(); });
        Try([&] { book->RemoveInnerEmptyPages(false); });
        Try([&] {
            woc::TPhotoBookDef copy;
            copy.Assign(book, 0);
        });
    }
    Try([&] { document.RemovePagesSkippedOnTransfer(); });
}

} // namespace

WOC_FUZZ_TARGET(product_document)
{
    woc::fuzz::EnsureFuzzEnvironment();
    QByteArray bytes = woc::fuzz::InputBytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<woc::TXMLDocument> xml;
    try {
        xml = woc::ReadXMLDocument(&buffer);
    } catch (const std::exception&) {
        return 0;
    }
    if (!xml || xml->IsEmpty())
        return 0;
    {
        // The inner scope destroys the photo book before the general product is built from the
        // same XML.
        woc::TPhotoBookDef book;
        Exercise(book, *xml);
    }
    woc::TProductMultiPageDef product;
    Exercise(product, *xml);

    const woc::TXMLNode conf = xml->DocumentElement();
    if (conf.NodeName() == "conf") {
        woc::TProductMultiPageDef made;
        // A damaged number raises as it does for the catalogue's reader.
        int pages = 1;
        // A count of 9 becomes 4 and -2 becomes 0; if the read throws, the assignment never
        // happens and pages stays 1.
        Try([&] { pages = std::clamp(woc::GetAttrIntDef(conf, "pages", 1), 0, 4); });
        Try([&] {
            made.LoadFromProductConf(conf, QStringLiteral("/nonexistent/"), woc::GetAttrStrDef(conf, "maskfile", {}),
                                     pages, {}, QStringLiteral("fuzz"));
        });
        woc::TXMLDocument out;
        // Saves even when the load above threw, so the writer also meets a partly filled product.
        Try([&] { made.SaveTo(out.AddChild("product_def"), {}); });
    }
    return 0;
}
