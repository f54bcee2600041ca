// Pages and print areas of product and layout files from outside: read with their frames,
// labels, decorations, cut areas and vector panels, then edited the ways a relayout does and
// written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QPointF>

#include <exception>

namespace {

template <typename F>
void Try(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // unreadable attributes and unknown cut types are documented errors of the readers
    }
}

void Exercise(woc::TPageDef& page)
{
    Try([&] {
        woc::TXMLDocument out;
        page.InternalSaveTo(out.AddChild("page_def"), woc::TSaveParams());
    });
    for (int i = 0; i < page.PrintDefs.Count(); ++i) {
        woc::TPrintDef* area = page.PrintDefs.GetItem(i);
        QPointF position;
        area->FindFreePlacement(position, 40, 30, 5, 5);
        area->RecordElementOrder();
        area->RestoreElementOrder();
        (void)area->ExtractCutOverlaps();
        Try([&] { area->ResizeWithElements(true, woc::esmPerAxis, area->HSize * 0.8 + 1, area->VSize * 1.2 + 1, false, -2); });
    }
    Try([&] { page.FindPrintDefBySide(0, true); });
    Try([&] { page.FindPrintDefBySide(2, false); });
    Try([&] { page.SplitIfDoublePage(); });
    Try([&] { page.SwapPrintAreas(); });
    Try([&] { page.JoinDoublePage(); });
}

} // namespace

WOC_FUZZ_TARGET(page_xml)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    const woc::TXMLNode root = document->DocumentElement();
    // A page file, or a print area on its own.
    woc::TPageDef page(nullptr);
    page.HSize = 300;
    page.VSize = 200;
    int64_t version = 11000;
    if (root.NodeName() == "print_def") {
        auto area = std::make_unique<woc::TPrintDef>(&page);
        Try([&] { area->LoadFrom(root, QString(), version, woc::TFileCheck{}); });
        page.InsertPrintDef(std::move(area), -1);
    } else {
        Try([&] { page.LoadFrom(root, QString(), version, woc::TFileCheck{}); });
    }
    Exercise(page);
    return 0;
}
