// Product element XML as it comes in product and cart files from outside: print areas, frames,
// photos, decorations and parameter declarations read, measured and written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "model/elements/area_def.h"
#include "model/elements/deco_def.h"
#include "model/elements/param_declaration.h"
#include "model/pages/print_def.h"

#include <exception>

namespace {

// Limit on the elements read from one input, counted over the entire tree, so that a huge document
// cannot stall a run.
constexpr int kMaxElements = 500;

// A bare frame: its overrides forward to Photo or to the base class's backup methods, which lets
// the shared TGraphicDef code run without a particular product element.
class TFuzzFrame : public woc::TGraphicDef {
public:
    using TGraphicDef::TGraphicDef;
    std::unique_ptr<woc::TSizeDef> Create(woc::TModelObject* owner) const override
    {
        return std::make_unique<TFuzzFrame>(owner);
    }
    bool CollectMissingFiles(QStringList* files) override { return Photo->CollectMissingFiles(files); }
    int CountPictureFiles() override { return Photo->CountPictureFiles(); }
    int GetListIndex() const override { return -1; }
    std::unique_ptr<woc::TPhotoProductProperties> GetPhotoProductProperties() const override { return nullptr; }
    void MakeBackup() override { MakeBackupCopy(); }
    void RestoreFromBackup() override { RestoreBackupCopy(); }
    std::unique_ptr<woc::TGraphicDef> Clone(woc::TModelObject* owner, uint32_t flags) const override
    {
        auto copy = std::make_unique<TFuzzFrame>(owner);
        copy->Assign(this, flags);
        return copy;
    }
};

// Wrapped around single steps, so an exception ends that step alone and the next ones still run,
// on an object that may be only partly read.
template <typename F>
void Try(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // unreadable numbers and Booleans are documented errors of the attribute readers
    }
}

// Feeds the same node to every reader, whatever the element's name, so each reader also meets
// attributes and children meant for another. The area is declared before the frame and the
// decoration because both take it as owner, and it is therefore destroyed after them.
void ReadElement(const woc::TXMLNode& node)
{
    woc::TPrintDef area(nullptr);
    int64_t version = 11000;
    Try([&] { area.ReadXML(node, version); });
    Try([&] { area.Photo->ReadXML(node, QStringLiteral("/nonexistent/product-files"), version); });
    (void)area.Photo->DeterminePosAlign();
    (void)area.Photo->GetZoomFactor(woc::paOutside, false, 1.1);
    area.Photo->ClampToFitArea();

    TFuzzFrame frame(&area);
    Try([&] { frame.LoadFrom(node, QString(), version, woc::TFileCheck{}); });
    double dx = 3, dy = -2;
    Try([&] { frame.LimitResize(dx, dy, false, woc::cmsBRCorner); });
    Try([&] { frame.ClampMoveOffset(dx, dy); });
    (void)frame.IsOutOfBounds(true);

    woc::TDecoDef deco(&area);
    Try([&] { deco.ReadXML(node, QString(), version); });

    woc::TParamDeclarationList params;
    Try([&] { params.ReadFrom(node); });

    woc::TXMLDocument out;
    woc::TXMLNode root = out.AddChild("out");
    Try([&] { frame.WriteXML(root.AddChild("frame"), false); });
    Try([&] { area.Photo->WriteXML(root.AddChild("photo_def"), QString(), true); });
    // Not wrapped in Try: an exception here leaves Walk and ends the whole input in the target's
    // outer catch.
    params.WriteTo(root);
}

// Visits a node before its children, taking siblings in the loop and children by recursion. The
// budget is one shared counter, which also bounds the recursion depth. With a budget of 2, a root
// with children a and b is read, then a, and b is left out. Text and comment nodes cost nothing.
void Walk(const woc::TXMLNode& node, int& budget)
{
    for (woc::TXMLNode child = node; !child.IsNull() && budget > 0; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        --budget;
        ReadElement(child);
        Walk(child.FirstChild(), budget);
    }
}

} // namespace

WOC_FUZZ_TARGET(element_xml)
{
    woc::fuzz::EnsureFuzzEnvironment();
    // Picture sizes come from a fixed answer: the reader must not open files the input names.
    static const bool ready = [] {
        woc::SetImageInfoSource([](const QString&, bool, int32_t& w, int32_t& h) {
            w = 4000;
            h = 3000;
            return true;
        });
        return true;
    }();
    (void)ready;
    try {
        const std::unique_ptr<woc::TXMLDocument> document =
            woc::TXMLDocument::Parse(woc::fuzz::InputBytes(data, size));
        if (!document || document->IsEmpty())
            return 0;
        int budget = kMaxElements;
        Walk(document->DocumentElement(), budget);
    } catch (const std::exception&) {
        // parse errors
    }
    return 0;
}
