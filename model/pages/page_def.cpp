#include "model/pages/page_def.h"

#include "foundation/errors/woc_error.h"

namespace woc {

TPageDef::TPageDef(TModelObject* owner) : TAreaDef(owner) {}

TPageDef::~TPageDef() = default;

void TPageDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    TAreaDef::ReadXML(node, version);
}

void TPageDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    TAreaDef::WriteXML(node, writeVersion);
}

void TPageDef::InternalSaveTo(const TXMLNode& node, const TSaveParams&)
{
    WriteXML(node, true);
}

std::unique_ptr<TSizeDef> TPageDef::Create(TModelObject* owner) const
{
    return std::make_unique<TPageDef>(owner);
}

void TPageDef::SetParamValue(int, const QString&) {}

std::unique_ptr<QStringList> TPageDef::GetParamChoices(const QString&)
{
    return nullptr;
}

QString TPageDef::GetParamDefault(const QString&)
{
    return QString();
}

QString TPageDef::GetParamValue(const QString&)
{
    return QString();
}

bool TPageDef::CollectMissingFiles(QStringList* files)
{
    bool missing = Photo->CollectMissingFiles(files);
    for (int i = 0; i < PrintDefs.Count(); ++i)
        missing = PrintDefs.GetItem(i)->CollectMissingFiles(files) || missing;
    return missing;
}

int TPageDef::CountPictureFiles()
{
    int count = Photo->CountPictureFiles();
    for (int i = 0; i < PrintDefs.Count(); ++i)
        count += PrintDefs.GetItem(i)->CountPictureFiles();
    return count;
}

void TPageDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (const auto* page = dynamic_cast<const TPageDef*>(source); page && page != this)
        IsCover = page->IsCover;
    TAreaDef::Assign(source, flags);
}

void TPageDef::LoadFrom(const TXMLNode& node, const QString&, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, version);
        CheckFiles(check);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPageDef.LoadFrom");
    }
}

bool TPageDef::HasContent() const
{
    if (Photo->Valid)
        return true;
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (PrintDefs.GetItem(i)->HasContent())
            return true;
    }
    return false;
}

TSizeDef* TPageDef::FindElementWithWarning(uint8_t kind)
{
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (TSizeDef* found = PrintDefs.GetItem(i)->FindElementWithWarning(kind))
            return found;
    }
    return nullptr;
}

int TPageDef::GetListIndex() const
{
    return GetPageIndex();
}

void TPageDef::ClearPhoto(bool freeElements)
{
    TAreaDef::ClearPhoto(freeElements);
    for (int i = PrintDefs.Count() - 1; i >= 0; --i)
        PrintDefs.GetItem(i)->ClearPhoto(freeElements);
}

std::unique_ptr<TPhotoProductProperties> TPageDef::GetPhotoProductProperties() const
{
    return nullptr;
}

void TPageDef::DetachOnChange()
{
    TAreaDef::DetachOnChange();
    for (int i = 0; i < PrintDefs.Count(); ++i)
        PrintDefs.GetItem(i)->DetachOnChange();
    OnPrintDefInserted = nullptr;
    OnPrintDefDeleted = nullptr;
}

std::unique_ptr<TPageDef> TPageDef::CreateCopy(TModelObject* owner) const
{
    auto copy = std::make_unique<TPageDef>(owner);
    copy->Assign(this, afKeepPhotoPlacement);
    return copy;
}

TMultiPageDef* TPageDef::GetDocument() const
{
    return Owner ? Owner->AsMultiPageDef() : nullptr;
}

} // namespace woc
