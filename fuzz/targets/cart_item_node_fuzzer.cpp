// The item nodes of a cart file: the version attribute and the print item's reader in its three
// forms (document inside the node, document file, the first format's bare photo), and the picture
// folder a cart file may name. Document files named by a node are not opened: the input decides
// only what the node holds.
#include "fuzz/fuzz_target.h"

#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/print_cart_item.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <exception>

WOC_FUZZ_TARGET(cart_item_node)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    const woc::TXMLNode root = document->DocumentElement();
    const QString scratch = woc::fuzz::ScratchFolder();
    (void)woc::GetDocumentFilesFolder(scratch + QStringLiteral("/cart.psc"), false,
                                      root.GetAttribute("picture_foldername"));
    for (int i = 0; i < root.ChildCount() && i < 64; ++i) {
        woc::TXMLNode item = root.Child(i);
        if (!item.IsElement())
            continue;
        item.RemoveAttribute("filename");
        try {
            (void)woc::TCartItemData::ReadCartFileVersion(item);
            woc::TPrintCartItemData print;
            if (print.LoadFrom(item, scratch, 0, 11000)) {
                int64_t total = 0;
                woc::TXMLDocument out;
                print.SaveTo(out.AddChild("item"), QString(), 2, 0, total);
            }
        } catch (const std::exception&) {
            // refused versions and unreadable documents: documented errors
        }
    }
    return 0;
}
