/*
 * Loads, saves, copies and backs up a panel that shows a vector graphic, and passes the panel's
 * font on to that graphic. Assign is the core of the copying: Clone, MakeBackup and
 * RestoreFromBackup all go through it. SetFontName and SetFontSize hand the value to the graphic
 * before storing it, so a graphic must exist by then to receive it. The output size calculation of
 * the photo product properties and the list of book size names are here too and share no state
 * with the panel.
 */
#include "model/elements/vector_panel_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_graphic.h"

namespace woc {

namespace {

// Vector panels are never smaller than this on either side.
constexpr double kPanelMinSize = 40.0;

// A function-local static, so the list exists from its first use on. The reference is mutable
// because LoadBookSizeNames replaces the content through it.
QStringList& BookSizeNames()
{
    static QStringList names{QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large"),
                             QStringLiteral("Standard")};
    return names;
}

} // namespace

void TVectorPanelDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TGroupDef::ReadXML(node, version);
        GridType = GetAttrStrDef(node, "grid_type", {});
        const TXMLNode graphic = node.FindChild("vector_graphic");
        if (!graphic.IsNull()) {
            // An existing graphic object is read into again, not replaced. A node without this
            // child leaves the current graphic in place.
            if (!VectorGraphic)
                VectorGraphic = std::make_shared<TVectorGraphicDef>();
            VectorGraphic->ReadXML(graphic);
        }
        TransferNameTemplate = GetAttrStrDef(node, "transfer_name_template", {});
        TransferName = GetAttrWideStrDef(node, "xtci_transfer_name", {});
        // The font is set after the graphic has been read, so that it reaches the graphic last.
        // Because of the force flag a missing attribute counts too: it sets an empty name or size
        // 0.
        SetFontName(GetAttrStrDef(node, "fontname", {}), true);
        SetFontSize(GetAttrIntDef(node, "fontsize", 0), true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TVectorPanelDef.ReadXML");
    }
}

void TVectorPanelDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        const TXMLNode panel = TXMLNode(node).AddChild("vector_panel_def");
        SetAttrStr(panel, "grid_type", GridType, true);
        SetAttrStr(panel, "fontname", FontName, true);
        SetAttrInt(panel, "fontsize", FontSize, true);
        SetAttrStr(panel, "transfer_name_template", TransferNameTemplate, true);
        SetAttrWideStr(panel, "xtci_transfer_name", TransferName, true);
        if (VectorGraphic)
            VectorGraphic->WriteXML(panel);
        // The base writes into the panel's own child node, because ReadXML expects the base data
        // and the panel's attributes on one node.
        TGroupDef::WriteXML(panel, writeVersion);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TVectorPanelDef.WriteXML");
    }
}

std::unique_ptr<TSizeDef> TVectorPanelDef::Create(TModelObject* owner) const
{
    return std::make_unique<TVectorPanelDef>(owner);
}

bool TVectorPanelDef::CollectMissingFiles(QStringList*)
{
    return false;
}

int TVectorPanelDef::CountPictureFiles()
{
    return 0;
}

// Takes the panel fields only from another panel that has a graphic; from any other source only
// the base part is copied. The graphic is copied by content into this panel's own object, so the
// two panels do not share one pointer.
void TVectorPanelDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    const auto* panel = dynamic_cast<const TVectorPanelDef*>(source);
    if (panel && panel->VectorGraphic) {
        GridType = panel->GridType;
        if (!VectorGraphic)
            VectorGraphic = std::make_shared<TVectorGraphicDef>();
        VectorGraphic->Assign(*panel->VectorGraphic);
        SetFontName(panel->FontName, true);
        SetFontSize(panel->FontSize, true);
        TransferNameTemplate = panel->TransferNameTemplate;
        TransferName = panel->TransferName;
    }
    TGroupDef::Assign(source, flags);
}

int TVectorPanelDef::GetListIndex() const
{
    return 0;
}

void TVectorPanelDef::ComputeSizeLimits()
{
    MinHSize = kPanelMinSize;
    MinVSize = kPanelMinSize;
    MaxHSize = 0;
    MaxVSize = 0;
    TGroupDef::ComputeSizeLimits();
}

// The backup object is created once and refilled on later calls, so it holds one state, not a
// history. RestoreFromBackup passes the same flags back to Assign.
void TVectorPanelDef::MakeBackup()
{
    if (!Backup)
        Backup = std::make_unique<TVectorPanelDef>(Owner); // the panel's owner is its print area
    Backup->Assign(this, 3);
}

void TVectorPanelDef::RestoreFromBackup()
{
    // The cast gives null when no backup was made, and then nothing happens. The backup is kept,
    // so it can be restored more than once.
    if (auto* backup = dynamic_cast<TVectorPanelDef*>(Backup.get()))
        Assign(backup, 3);
}

std::unique_ptr<TGraphicDef> TVectorPanelDef::Clone(TModelObject* owner, uint32_t flags) const
{
    auto copy = std::make_unique<TVectorPanelDef>(owner);
    copy->Assign(this, flags);
    return copy;
}

void TVectorPanelDef::SetFontName(const QByteArray& name, bool force)
{
    if (!FontName.isEmpty() && !force)
        return;
    if (VectorGraphic)
        VectorGraphic->SetFontName(name);
    FontName = name;
}

void TVectorPanelDef::SetFontSize(int32_t size, bool force)
{
    // Size 0 counts as not set. With FontSize 12, a call with 10 and no force changes nothing;
    // with force, graphic and panel both get 10.
    if (FontSize != 0 && !force)
        return;
    if (VectorGraphic)
        VectorGraphic->SetFontSize(size);
    FontSize = size;
}

void TVectorPanelDef::SetVectorGraphic(std::unique_ptr<TVectorGraphicDef> graphic)
{
    if (!graphic)
        return;
    QByteArray styleName;
    QByteArray fontName;
    int32_t fontSize = 0;
    // The old values must be read before the assignment below, which gives up the panel's hold on
    // the old graphic.
    if (VectorGraphic) {
        styleName = VectorGraphic->DrawingStyleName;
        fontName = VectorGraphic->FontName;
        fontSize = VectorGraphic->FontSize;
    }
    VectorGraphic = std::shared_ptr<TVectorGraphicDef>(graphic.release());
    VectorGraphic->SetDrawingStyleName(styleName);
    VectorGraphic->SetFontName(fontName);
    VectorGraphic->SetFontSize(fontSize);
    FireChange(false);
}

// One positive limit is enough for true, and the other is passed on as it stands: minimum 0 and
// maximum 1.5 give true with smallest 0. On false both outputs stay untouched.
bool TVectorPanelDef::GetAspectLimits(double& smallest, double& largest) const
{
    if (!VectorGraphic || (VectorGraphic->MinAspectRatio <= 0 && VectorGraphic->MaxAspectRatio <= 0))
        return false;
    smallest = VectorGraphic->MinAspectRatio;
    largest = VectorGraphic->MaxAspectRatio;
    return true;
}

// Mode 2 gives the fixed output size and mode 3 scales it by the share of the reference that width
// and height cover; otherwise the input size comes back. In mode 3, width 100 on a reference 200
// wide with OutputWidth 3000 gives 1500. A picture frame is measured against its reference area if
// it has one. A reference side of 0 or less keeps the input value for that side, which avoids a
// division by zero.
void TPhotoProductProperties::GetOutputSize(const TSizeDef* element, double width, double height,
                                            double& outputWidth, double& outputHeight) const
{
    outputWidth = width;
    outputHeight = height;
    if (DimensionCalculationMode == 2) {
        outputWidth = OutputWidth;
        outputHeight = OutputHeight;
        return;
    }
    if (DimensionCalculationMode != 3 || !element)
        return;
    const TSizeDef* reference = element;
    if (const auto* frame = dynamic_cast<const TPictureDef*>(element)) {
        if (const TSizeDef* area = frame->GetReferenceArea())
            reference = area;
    }
    const double w = reference->GetHSize();
    const double h = reference->GetVSize();
    if (w > 0)
        outputWidth = width / w * OutputWidth;
    if (h > 0)
        outputHeight = height / h * OutputHeight;
}

const QStringList& GetBookSizeNames()
{
    return BookSizeNames();
}

// The new list is built in full before it replaces the old one. References handed out by
// GetBookSizeNames stay valid and show the new names afterwards.
void LoadBookSizeNames()
{
    static const QByteArray keys[] = {"Small", "Medium", "Large", "Standard"};
    QStringList names;
    for (const QByteArray& key : keys)
        names << GetResourceManager().TranslateText(key);
    BookSizeNames() = names;
}

} // namespace woc
