#include "model/pages/print_def.h"

#include "foundation/errors/woc_error.h"
#include "model/pages/page_def.h"

namespace woc {

TPrintDef::TPrintDef(TModelObject* owner) : TAreaDef(owner) {}

TPrintDef::~TPrintDef() = default;

void TPrintDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    TAreaDef::ReadXML(node, version);
}

void TPrintDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    TAreaDef::WriteXML(node, writeVersion);
}

void TPrintDef::InternalSaveTo(const TXMLNode& node, const TSaveParams&)
{
    WriteXML(node, true);
}

std::unique_ptr<TSizeDef> TPrintDef::Create(TModelObject* owner) const
{
    return std::make_unique<TPrintDef>(owner);
}

bool TPrintDef::CollectMissingFiles(QStringList* files)
{
    // Every element is asked, so that the list gets every missing file.
    bool missing = Photo->CollectMissingFiles(files);
    for (int i = 0; i < PictureDefs.Count(); ++i)
        missing = PictureDefs.GetItem(i)->CollectMissingFiles(files) || missing;
    return missing;
}

int TPrintDef::CountPictureFiles()
{
    int count = Photo->CountPictureFiles();
    for (int i = 0; i < PictureDefs.Count(); ++i)
        count += PictureDefs.GetItem(i)->CountPictureFiles();
    return count;
}

void TPrintDef::Assign(const TSizeDef* source, uint32_t flags)
{
    TAreaDef::Assign(source, flags);
}

void TPrintDef::LoadFrom(const TXMLNode& node, const QString&, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, version);
        CheckFiles(check);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPrintDef.LoadFrom");
    }
}

bool TPrintDef::HasContent() const
{
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        if (LabelDefs.GetItem(i)->HasContent())
            return true;
    }
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        if (PictureDefs.GetItem(i)->HasContent())
            return true;
    }
    return false;
}

TSizeDef* TPrintDef::FindElementWithWarning(uint8_t kind)
{
    if (kind == 2)
        return Photo->FindElementWithWarning(kind);
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        if (TSizeDef* found = LabelDefs.GetItem(i)->FindElementWithWarning(kind))
            return found;
    }
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        if (TSizeDef* found = PictureDefs.GetItem(i)->FindElementWithWarning(kind))
            return found;
    }
    return nullptr;
}

TSizeDef* TPrintDef::GetReferenceArea() const
{
    return const_cast<TPrintDef*>(this);
}

int TPrintDef::GetListIndex() const
{
    const TPageDef* page = GetPageDef();
    return page ? page->PrintDefs.IndexOf(this) : -1;
}

void TPrintDef::ClearPhoto(bool freeElements)
{
    TAreaDef::ClearPhoto(freeElements);
    for (int i = PictureDefs.Count() - 1; i >= 0; --i) {
        if (freeElements)
            PictureDefs.Delete(i);
        else
            PictureDefs.GetItem(i)->ClearPhoto(false);
    }
    for (int i = LabelDefs.Count() - 1; i >= 0; --i) {
        if (freeElements)
            LabelDefs.Delete(i);
        else
            LabelDefs.GetItem(i)->ClearPhoto(false);
    }
}

std::unique_ptr<TPhotoProductProperties> TPrintDef::GetPhotoProductProperties() const
{
    return nullptr;
}

void TPrintDef::DetachOnChange()
{
    TAreaDef::DetachOnChange();
    OnPictureDefInserted = nullptr;
    OnLabelDefInserted = nullptr;
    OnPictureDefDeleted = nullptr;
    OnLabelDefDeleted = nullptr;
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->DetachOnChange();
    for (int i = 0; i < LabelDefs.Count(); ++i)
        LabelDefs.GetItem(i)->DetachOnChange();
    if (VectorPanel)
        VectorPanel->DetachOnChange();
}

bool TPrintDef::IsTransferredWhole() const
{
    if (!BackendPictureUnit)
        return false;
    const TPageDef* page = GetPageDef();
    return !(page && page->HasFixedLayoutMode() && LabelDefs.Count() == 0);
}

TPageDef* TPrintDef::GetPageDef() const
{
    return Owner ? Owner->AsPageDef() : nullptr;
}

TMultiPageDef* TPrintDef::GetDocument() const
{
    const TPageDef* page = GetPageDef();
    return page ? page->GetDocument() : nullptr;
}

bool TPrintDef::IsOstrevoEnabled() const
{
    const TPageDef* page = GetPageDef();
    return OstrevoEnabled && !(page && page->FixedLayout);
}

void TPrintDef::SetOstrevoEnabled(bool value)
{
    OstrevoEnabled = value;
}

TCutRect* TPrintDef::GetCutRect(uint8_t type) const
{
    return type < kCutTypeCount ? CutRects[type].get() : nullptr;
}

void TPrintDef::SetCutRect(uint8_t type, std::unique_ptr<TCutRect> rect)
{
    if (type < kCutTypeCount)
        CutRects[type] = std::move(rect);
}

} // namespace woc
