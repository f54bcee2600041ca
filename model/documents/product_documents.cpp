// Product pages and the documents built from catalogue page templates.

#include "model/documents/product_documents.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/photo_def.h"

namespace woc {

namespace {

QByteArray MaskAttribute(const TXMLNode& node, const QByteArray& child, const QByteArray& name)
{
    const TXMLNode mask = node.FindChild(child);
    return mask.IsNull() ? QByteArray() : GetAttrStrDef(mask, name, {});
}

// "vertical" 1, "horizontal" 2, absent 0; another text keeps the current value.
uint8_t ReadDesignerScroll(const TXMLNode& node, uint8_t current)
{
    const auto text = node.Attribute("designer_scroll");
    if (!text)
        return 0;
    if (text->compare(u"vertical", Qt::CaseInsensitive) == 0)
        return 1;
    if (text->compare(u"horizontal", Qt::CaseInsensitive) == 0)
        return 2;
    return current;
}

} // namespace

TProductPageDef::TProductPageDef(TModelObject* owner) : TPageDef(owner) {}
TProductPageDef::~TProductPageDef() = default;

void TProductPageDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    TPageDef::ReadXML(node, version);
    try {
        PageMaskFile = MaskAttribute(node, "mask", "file");
        DynamicBackgroundFile = MaskAttribute(node, "dyn_bg", "file");
        const TXMLNode mask = node.FindChild("mask");
        PageMaskX = mask.IsNull() ? 0 : GetAttrIntDef(mask, "x", 0);
        PageMaskY = mask.IsNull() ? 0 : GetAttrIntDef(mask, "y", 0);
        IsCalendarPage = GetAttrIntDef(node, "calendar", 0) == 1;
        if (node.HasAttribute("def_bg_color"))
            DefaultBackgroundColor = GetAttrStrDef(node, "def_bg_color", {});
        DesignerScroll = ReadDesignerScroll(node, DesignerScroll);
        if (node.HasAttribute("max_view_width"))
            MaxViewWidth = GetAttrIntDef(node, "max_view_width", 450);
        if (node.HasAttribute("max_view_fitted"))
            MaxViewFitted = GetAttrIntDef(node, "max_view_fitted", 0) == 1;
        if (node.HasAttribute("min_view_width"))
            MinViewWidth = GetAttrIntDef(node, "min_view_width", 0);
        PageBackgroundColor = node.HasAttribute("page_background_color")
                                  ? static_cast<uint32_t>(GetAttrInt64Def(node, "page_background_color", 0x1FFFFFFF))
                                  : 0x1FFFFFFF;
        FrameChildrenInDesigner = GetAttrBoolDef(node, "frame_children_in_designer", false);
        HideFrameInSinglePictureMode = GetAttrBoolDef(node, "hide_frame_in_single_picture_mode", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TProductPageDef.ReadXML");
    }
}

void TProductPageDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    TPageDef::WriteXML(node, writeVersion);
    SetAttrInt(node, "calendar", IsCalendarPage ? 1 : 0, true);
    SetAttrStr(node, "def_bg_color", DefaultBackgroundColor, true);
    SetAttrInt(node, "max_view_width", MaxViewWidth);
    SetAttrInt(node, "max_view_fitted", MaxViewFitted ? 1 : 0, true);
    SetAttrInt(node, "min_view_width", MinViewWidth, true);
    SetAttrStr(node, "page_background_color", QByteArray::number(PageBackgroundColor));
    SetAttrBool(node, "frame_children_in_designer", FrameChildrenInDesigner, true);
    SetAttrBool(node, "hide_frame_in_single_picture_mode", HideFrameInSinglePictureMode, true);
}

std::unique_ptr<TSizeDef> TProductPageDef::Create(TModelObject* owner) const
{
    return std::make_unique<TProductPageDef>(owner);
}

void TProductPageDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (const auto* page = dynamic_cast<const TProductPageDef*>(source); page && page != this) {
        PageMaskFile = page->PageMaskFile;
        DynamicBackgroundFile = page->DynamicBackgroundFile;
        PageMaskX = page->PageMaskX;
        PageMaskY = page->PageMaskY;
        IsCalendarPage = page->IsCalendarPage;
        DefaultBackgroundColor = page->DefaultBackgroundColor;
        DesignerScroll = page->DesignerScroll;
        MaxViewWidth = page->MaxViewWidth;
        MaxViewFitted = page->MaxViewFitted;
        MinViewWidth = page->MinViewWidth;
        PageBackgroundColor = page->PageBackgroundColor;
        FrameChildrenInDesigner = page->FrameChildrenInDesigner;
        HideFrameInSinglePictureMode = page->HideFrameInSinglePictureMode;
    }
    TPageDef::Assign(source, flags);
}

std::unique_ptr<TPageDef> TProductPageDef::CreateCopy(TModelObject* owner) const
{
    auto copy = std::make_unique<TProductPageDef>(owner);
    copy->Assign(this, afKeepPhotoPlacement);
    return copy;
}

TProductMultiPageDef::TProductMultiPageDef() = default;
TProductMultiPageDef::~TProductMultiPageDef() = default;

void TProductMultiPageDef::Assign(const TMultiPageDef* source, uint32_t flags)
{
    TMultiPageDef::Assign(source, flags);
    if (const auto* product = dynamic_cast<const TProductMultiPageDef*>(source)) {
        MaskFile = product->MaskFile;
        MaskX = product->MaskX;
        MaskY = product->MaskY;
    }
}

void TProductMultiPageDef::LoadFromProductConf(const TXMLNode& templateNode, const QString& pictureBasePath,
                                               const QByteArray& maskFile, int pageCount, const TFileCheck& check,
                                               const QString& sourceText)
{
    try {
        if (!PageSources)
            PageSources = std::make_unique<QStringList>();
        const QString folder = ResolvePictureFolder(pictureBasePath);
        for (int i = 0; i < pageCount; ++i) {
            PageSources->append(sourceText);
            auto owned = std::make_unique<TProductPageDef>(this);
            TProductPageDef* page = owned.get();
            InsertPage(std::move(owned), -1);
            int64_t version = 10000;
            page->LoadFrom(templateNode, folder, version, check);
            page->Tag = 101 + i;
            // The template's background keeps its file and is known by the mask's name.
            if (page->Photo) {
                page->Photo->OriginalFileName = QString::fromUtf8(maskFile);
                if (!page->Photo->File.isEmpty())
                    page->Photo->RefitPhoto();
            }
            DesignerScroll = ReadDesignerScroll(templateNode, DesignerScroll);
            const TXMLNode mask = templateNode.FindChild("mask");
            if (!mask.IsNull()) {
                MaskFile = GetAttrStrDef(mask, "file", {});
                MaskX = 0;
                MaskY = 0;
            }
        }
        PrintReady = GetAttrBoolDef(templateNode, "print_ready", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "WPD.TPMPD.LF");
    }
}

} // namespace woc
