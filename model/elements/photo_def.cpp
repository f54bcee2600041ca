#include "model/elements/photo_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/area_def.h"
#include "model/elements/deco_def.h"
#include "model/elements/temp_file_manager.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace woc {

TPhotoDef::TPhotoDef(TModelObject* owner)
    : TSizeDef(owner), RelativePosition(std::make_unique<TRelativePositionData>())
{
}

TPhotoDef::~TPhotoDef()
{
    ReleaseTempFile();
    // The registry's index may name this photo's file for its product.
    GetFileUsageDB()->InvalidateUsage();
}

TAreaDef* TPhotoDef::GetAreaDef() const
{
    return Owner ? dynamic_cast<TAreaDef*>(Owner) : nullptr;
}

namespace {

const TGraphicDef* GraphicOwner(const TModelObject* owner)
{
    return owner ? dynamic_cast<const TGraphicDef*>(owner) : nullptr;
}

} // namespace

double TPhotoDef::GetHCenter() const
{
    if (const TGraphicDef* graphic = GraphicOwner(Owner))
        return graphic->ClientToOuter(QPointF(HCenter, VCenter)).x();
    return HCenter;
}

double TPhotoDef::GetVCenter() const
{
    if (const TGraphicDef* graphic = GraphicOwner(Owner))
        return graphic->ClientToOuter(QPointF(HCenter, VCenter)).y();
    return VCenter;
}

double TPhotoDef::GetHSize() const
{
    if (const TGraphicDef* graphic = GraphicOwner(Owner))
        return std::fabs(double(graphic->CosA)) * HSize + std::fabs(double(graphic->SinA)) * VSize;
    return HSize;
}

double TPhotoDef::GetVSize() const
{
    if (const TGraphicDef* graphic = GraphicOwner(Owner))
        return std::fabs(double(graphic->SinA)) * HSize + std::fabs(double(graphic->CosA)) * VSize;
    return VSize;
}

std::unique_ptr<TSizeDef> TPhotoDef::Create(TModelObject* owner) const
{
    return std::make_unique<TPhotoDef>(owner);
}

bool TPhotoDef::CollectMissingFiles(QStringList* files)
{
    if (File.isEmpty() || QFileInfo::exists(File))
        return false;
    if (files)
        files->append(File);
    return true;
}

int TPhotoDef::CountPictureFiles()
{
    return Valid && !File.isEmpty() ? 1 : 0;
}

void TPhotoDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    if (const auto* photo = dynamic_cast<const TPhotoDef*>(source)) {
        if (photo->IsTempFile)
            GetTempFileManager().AddReference(photo->File);
        ReleaseTempFile();
        Valid = photo->Valid;
        File = photo->File;
        FileSize = photo->FileSize;
        OriginalFileName = photo->OriginalFileName;
        SourceFileName = photo->SourceFileName;
        PixelWidth = photo->PixelWidth;
        PixelHeight = photo->PixelHeight;
        IsTempFile = photo->IsTempFile;
        BackendImageOptimization = photo->BackendImageOptimization;
        RelativePosition->Assign(*photo->RelativePosition);
        SourcePictureId = photo->SourcePictureId;
        TransferId = photo->TransferId;
        TwinFile = photo->TwinFile;
        TwinPixelWidth = photo->TwinPixelWidth;
        TwinPixelHeight = photo->TwinPixelHeight;
        ZoomInfoValid = false;
    }
    TSizeDef::Assign(source, flags);
}

void TPhotoDef::ReadXML(const TXMLNode& node, const QString& documentFolder, int64_t& version)
{
    try {
        TSizeDef::ReadXML(node, version);
        const TXMLNode file = node.FindChild("file");
        QString name = GetAttrWideStrDef(file, "filename", QString());
        if (!name.isEmpty() && !documentFolder.isEmpty() && !name.contains(QLatin1Char('/'))
            && !name.contains(QLatin1Char('\\'))) {
            QString folder = documentFolder;
            if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
                folder += QLatin1Char('/');
            name = folder + name;
        }
        File = name;
        SourceFileName = name;
        OriginalFileName = GetAttrWideStrDef(file, "original_filename", QString());
        SetBackendImageOptimization(GetAttrBoolDef(file, "backend_image_optimization", false));
        TransferId = GetAttrStrDef(file, "transferid", QByteArray());
        LoadImageInfo(File);
        const TXMLNode relative = node.FindChild("relative_position_data");
        if (!relative.IsNull()) {
            if (auto data = TRelativePositionData::CreateFromXML(relative))
                RelativePosition = std::move(data);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoDef.ReadXML");
    }
}

void TPhotoDef::WriteXML(const TXMLNode& node, const QString& documentFolder, bool writeVersion)
{
    if (!Valid && !documentFolder.isEmpty())
        return;
    try {
        TSizeDef::WriteXML(node, writeVersion);
        TXMLNode file = TXMLNode(node).AddChild("file");
        QString name = File;
        if (!documentFolder.isEmpty() && QFileInfo(name).absolutePath() == QFileInfo(documentFolder).absoluteFilePath())
            name = QFileInfo(name).fileName();
        SetAttrWideStr(file, "filename", name, true);
        SetAttrWideStr(file, "original_filename", OriginalFileName, true);
        SetAttrInt(file, "width", PixelWidth, true);
        SetAttrInt(file, "height", PixelHeight, true);
        SetAttrBool(file, "backend_image_optimization", GetBackendImageOptimization(), true);
        SetAttrStr(file, "transferid", TransferId, true);
        RelativePosition->SaveToXML(node);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoDef.WriteXML");
    }
}

void TPhotoDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        WriteXML(node, params.PictureFolder, true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoDef.InternalSaveTo");
    }
}

void TPhotoDef::LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, folder, version);
        CheckFiles(check);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoDef.LoadFrom");
    }
}

bool TPhotoDef::HasContent() const
{
    return Valid;
}

TSizeDef* TPhotoDef::FindElementWithWarning(uint8_t)
{
    return nullptr;
}

void TPhotoDef::LoadImageInfo(const QString& file)
{
    Valid = false;
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    const QSize size = QImageReader(file).size();
    PixelWidth = size.width() > 0 ? size.width() : 0;
    PixelHeight = size.height() > 0 ? size.height() : 0;
    Valid = PixelWidth > 0 && PixelHeight > 0;
    FileSize = QFileInfo(file).size();
}

bool TPhotoDef::ReleaseTempFile()
{
    if (!IsTempFile || File.isEmpty())
        return true;
    const bool released = GetTempFileManager().Release(File);
    if (released) {
        File.clear();
        Valid = false;
        IsTempFile = false;
    }
    return released;
}

bool TPhotoDef::IsUserImage() const
{
    QString name = File;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return !name.contains(QLatin1String("\\Data\\Images\\"), Qt::CaseSensitive);
}

bool TPhotoDef::GetBackendImageOptimization() const
{
    return BackendImageOptimization;
}

void TPhotoDef::SetBackendImageOptimization(bool value)
{
    BackendImageOptimization = value;
}

void TPhotoDef::ClearPhoto()
{
    ReleaseTempFile();
    File.clear();
    OriginalFileName.clear();
    SourceFileName.clear();
    IsTempFile = false;
    Valid = false;
    PixelWidth = 0;
    PixelHeight = 0;
    FileSize = 0;
    GetFileUsageDB()->InvalidateUsage();
    InvalidateZoomInfo();
    FireChange(true);
}

void TPhotoDef::ApplyPosAlign(TPosAlign mode)
{
    TAreaDef* area = GetAreaDef();
    if (!Valid || !area || mode <= paInsideFit || PixelWidth <= 0 || PixelHeight <= 0)
        return;
    // The fit area: the area's client area (a frame's mask) or its whole rectangle.
    double fitWidth = area->HSize;
    double fitHeight = area->VSize;
    double centerX = fitWidth / 2;
    double centerY = fitHeight / 2;
    if (const TPositionData* client = area->GetClientArea()) {
        fitWidth = client->HSize;
        fitHeight = client->VSize;
        centerX = client->HCenter;
        centerY = client->VCenter;
    }
    switch (mode) {
    case paOutsideDefault:
    case paInsideDefault: {
        HCenter = centerX;
        VCenter = centerY;
        const double w = fitHeight * PixelWidth / PixelHeight;
        const bool coverByHeight = w >= fitWidth;
        if ((mode == paOutsideDefault) == coverByHeight) {
            HSize = w;
            VSize = fitHeight;
        } else {
            HSize = fitWidth;
            VSize = fitWidth * PixelHeight / PixelWidth;
        }
        break;
    }
    case paExact:
        HCenter = centerX;
        VCenter = centerY;
        HSize = fitWidth;
        VSize = fitHeight;
        break;
    case paAdaptPicture:
        if (auto* graphic = dynamic_cast<TGraphicDef*>(area)) {
            graphic->AdaptToPicture();
            return;
        }
        break;
    default:
        break;
    }
    FireChange(true);
}

void TPhotoDef::InvalidateZoomInfo()
{
    ZoomInfoValid = false;
}

// ---------------------------------------------------------------------------------------------

TDecoDef::TDecoDef(TModelObject* owner) : TPhotoDef(owner) {}

TDecoDef::~TDecoDef() = default;

std::unique_ptr<TSizeDef> TDecoDef::Create(TModelObject* owner) const
{
    return std::make_unique<TDecoDef>(owner);
}

void TDecoDef::Assign(const TSizeDef* source, uint32_t flags)
{
    // The decoded picture belongs to the file shown; a new file decodes its own.
    if (const auto* deco = dynamic_cast<const TDecoDef*>(source); deco && deco->File != File)
        Picture.reset();
    TPhotoDef::Assign(source, flags);
}

} // namespace woc
