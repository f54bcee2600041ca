/*
 * Keeps one picture placed in an area of a product: its file, its pixel size, and the centre and
 * size it has relative to the area. SetPhotoFile brings in a new picture by swapping
 * temporary-file references, reading the pixel size and then fitting the picture, in that order.
 * The fit mode is not stored; DeterminePosAlign derives it from the geometry, and zooming and
 * moving take a mode to decide their limits. Saving first brings the picture into the target
 * folder and then writes the XML, because the first step can change the file name. The service
 * callbacks are shared by all photos.
 */
#include "model/elements/photo_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "model/elements/area_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_transfer.h"
#include "model/elements/temp_file_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace woc {

namespace {

// The photo's services; set at start-up, read on the main thread.
TShiftStateQuery g_shiftQuery;
// When set, it replaces the built-in lookup completely, so neither the database nor the file is
// asked for a size.
TImageInfoSource g_imageInfoSource;
// Without it GetQualityWarning reports no warning.
TCheckPrintQuality g_checkPrintQuality;
// Needed only when saving with flag 0x4 reaches a photo that has to be rendered; the save then
// throws if none is set.
TPictureExtractor g_pictureExtractor;

// The metadata database is asked first, and the file itself is opened only when there is no entry
// with a positive size. Width and height are written only on success. An exception from reading
// the file is logged and counts as an unknown size.
bool DefaultImageInfo(const QString& fileName, bool fromXML, int32_t& width, int32_t& height)
{
    if (TMetaDataSource* database = GetMetaDataSource()) {
        if (const TMetaDataRef entry = database->GetMetaData(fileName, true, fromXML)) {
            if (entry->Width > 0 && entry->Height > 0) {
                width = entry->Width;
                height = entry->Height;
                return true;
            }
        }
    }
    try {
        int w = 0, h = 0, bits = 0;
        if (GetImageUtils().GetImageFileSize(fileName, w, h, bits) && w > 0 && h > 0) {
            width = w;
            height = h;
            return true;
        }
    } catch (const std::exception& e) {
        LogWide(QStringLiteral("image size not known: ") + fileName + QStringLiteral(" (")
                + QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
    return false;
}

// A copy holds the same picture: its database entry comes from the original's when that one is
// current, instead of reading the copy (a large cart's save did that for each of its pictures).
void RecordPictureCopy(const QString& source, const QString& target)
{
    // With an installed source the sizes do not come from the database, so there is no entry worth
    // copying.
    if (g_imageInfoSource)
        return;
    if (TMetaDataSource* database = GetMetaDataSource())
        database->RecordCopy(source, target);
}

bool LookupImageInfo(const QString& fileName, bool fromXML, int32_t& width, int32_t& height)
{
    return g_imageInfoSource ? g_imageInfoSource(fileName, fromXML, width, height)
                             : DefaultImageInfo(fileName, fromXML, width, height);
}

const TGraphicDef* GraphicOwner(const TModelObject* owner)
{
    return owner ? dynamic_cast<const TGraphicDef*>(owner) : nullptr;
}

// A difference in hundredths of a millimetre as an integer: halves to even, and a fraction
// within 0.01 of one half counts as one half, so noise from earlier arithmetic does not decide.
// A document may hold any number a double can: beyond 2^53 hundredths (90 million km) the value
// is held at that bound, as the program's other roundings saturate, and sums of two stay exact.
int64_t Hundredths(double difference)
{
    constexpr double kLargest = 9007199254740992.0; // 2^53
    const double value = std::fabs(difference * 100.0);
    // An infinite or undefined difference counts as no difference.
    if (!std::isfinite(value))
        return 0;
    if (value >= kLargest)
        return difference < 0 ? -int64_t(kLargest) : int64_t(kLargest);
    const double whole = std::floor(value);
    int64_t rounded;
    // For example 0.125 mm gives 12.5 and becomes 12, while 0.135 mm gives 13.5 and becomes 14. A
    // noisy 12.505 still counts as one half and becomes 12, where plain rounding would give 13.
    if (std::fabs(value - whole - 0.5) <= 0.01)
        rounded = std::fmod(whole, 2.0) == 0 ? int64_t(whole) : int64_t(whole) + 1;
    else
        rounded = int64_t(std::nearbyint(value));
    // Rounding works on the absolute value and the sign returns here, so equal distances on
    // opposite sides give exactly opposite numbers. The centring tests in DeterminePosAlign depend
    // on that.
    return difference < 0 ? -rounded : rounded;
}

// Separator-normalised and compared ignoring case: stored names come from Windows, where both
// hold.
QString NormalisedFolder(const QString& folder)
{
    return IncludeTrailingSlash(BackslashToSlash(folder));
}

// Only the file's immediate folder counts: with the folder C:\a the file c:/A/p.jpg matches, but
// C:/a/b/p.jpg does not. A bare name without a folder matches nothing.
bool LiesDirectlyIn(const QString& file, const QString& folder)
{
    if (folder.isEmpty() || file.isEmpty())
        return false;
    const QString name = BackslashToSlash(file);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    return name.left(slash + 1).compare(NormalisedFolder(folder), Qt::CaseInsensitive) == 0;
}

// Marks a kept picture read-only and lists it. The mark is what older savers look at; the list
// holds also where the medium ignores permissions.
void KeepPicture(const QString& fileName, const TSaveParams& params)
{
    if (params.KeptFiles && !params.KeptFiles->contains(fileName))
        params.KeptFiles->append(fileName);
    // A file whose attributes cannot be read stays in the list but gets no mark.
    const uint32_t attributes = GetFileAttributesWide(fileName);
    if (attributes == kInvalidFileAttributes)
        return;
    // The attributes are read back because a medium may accept the call and still not keep the
    // mark.
    if (!SetFileAttributesWide(fileName, attributes | kFaReadOnly)
        || !(GetFileAttributesWide(fileName) & kFaReadOnly))
        LogWide(QStringLiteral("read-only mark not kept by the medium: ") + fileName);
}

} // namespace

void SetShiftStateQuery(TShiftStateQuery query)
{
    g_shiftQuery = std::move(query);
}

bool IsShiftHeld()
{
    // The fallback answers false when no QGuiApplication is running, since the cast of a missing
    // or non-graphical application gives null.
    if (g_shiftQuery)
        return g_shiftQuery();
    // Without a query of its own the window system is asked, when there is one.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
           && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void SetImageInfoSource(TImageInfoSource source)
{
    g_imageInfoSource = std::move(source);
}

void SetCheckPrintQuality(TCheckPrintQuality check)
{
    g_checkPrintQuality = std::move(check);
}

void SetPictureExtractor(TPictureExtractor extractor)
{
    g_pictureExtractor = std::move(extractor);
}

// ---------------------------------------------------------------------------------------------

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

// The field HCenter is in the client coordinates of the owner, and this getter turns it into the
// coordinates outside a graphic owner. The fitting code below uses the fields directly, because
// the fit area is in client coordinates too.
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
    // The width of the upright box around the rotated photo. For example a photo of 100 x 50 in a
    // frame turned by 90 degrees reports a width of 50 and, through GetVSize, a height of 100.
    if (const TGraphicDef* graphic = GraphicOwner(Owner))
        return double(std::fabs(graphic->CosA) * HSize + std::fabs(graphic->SinA) * VSize);
    return HSize;
}

double TPhotoDef::GetVSize() const
{
    if (const TGraphicDef* graphic = GraphicOwner(Owner))
        return double(std::fabs(graphic->SinA) * HSize + std::fabs(graphic->CosA) * VSize);
    return VSize;
}

std::unique_ptr<TSizeDef> TPhotoDef::Create(TModelObject* owner) const
{
    return std::make_unique<TPhotoDef>(owner);
}

bool TPhotoDef::CollectMissingFiles(QStringList* files)
{
    // A photo without a file name is empty, not missing. The list is optional, so a caller may ask
    // only for the answer.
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
    // A source that is not a photo passes on only what the base class copies, and this photo keeps
    // its picture.
    if (const auto* photo = dynamic_cast<const TPhotoDef*>(source)) {
        // Count the source's temporary file before letting go of ours: they may be the same.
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
        // Each photo owns its position data, so the values are copied and not the pointer.
        RelativePosition->Assign(*photo->RelativePosition);
        SourcePictureId = photo->SourcePictureId;
        PreviousPictureId = photo->PreviousPictureId;
        TransferId = photo->TransferId;
        ZoomInfoValid = false;
    }
    TSizeDef::Assign(source, flags);
}

bool TPhotoDef::HasContent() const
{
    return Valid;
}

TSizeDef* TPhotoDef::FindElementWithWarning(uint8_t kind)
{
    // Only kinds 0 and 2 lead to a check here. The icon and text that the check fills in are
    // dropped, as only its verdict matters.
    if (kind != 0 && kind != 2)
        return nullptr;
    QImage icon;
    QString text;
    return GetQualityWarning(icon, text) ? this : nullptr;
}

// ---- XML -------------------------------------------------------------------------------------

void TPhotoDef::ReadXML(const TXMLNode& node, const QString& documentFolder, int64_t& version)
{
    try {
        TSizeDef::ReadXML(node, version);
        const TXMLNode file = node.FindChild("file");
        QString name = ExpandPathMacros(GetAttrWideStrDef(file, "filename", QString()));
        // A name without slash, backslash or colon is relative to the document's folder: p.jpg
        // read with the folder C:/docs becomes C:/docs/p.jpg. WriteXML does the reverse for files
        // lying directly in that folder.
        if (!name.isEmpty() && !documentFolder.isEmpty() && !name.contains(QLatin1Char('/'))
            && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')))
            name = NormalisedFolder(documentFolder) + name;
        File = name;
        SourceFileName = name;
        OriginalFileName = ExpandPathMacros(GetAttrWideStrDef(file, "original_filename", QString()));
        SetBackendImageOptimization(GetAttrBoolDef(file, "backend_image_optimization", false));
        TransferId = GetAttrStrDef(file, "transferid", QByteArray());
        // Has to come before the fit below, which does nothing until the photo is valid and its
        // pixel size is known.
        LoadImageInfo(File, true);
        const int posAlign = GetAttrIntDef(node, "pos_align", 0);
        // Only stored modes above paInsideFit are applied again; for the others the geometry stays
        // as it is. The upper bound keeps unknown numbers from being cast to the enum.
        if (posAlign > paInsideFit && posAlign <= paSinglePictureFitIn)
            ApplyPosAlign(static_cast<TPosAlign>(posAlign));
        if (node.HasChildNodes()) {
            const TXMLNode relative = node.FindChild("relative_position_data");
            if (!relative.IsNull()) {
                // Unusable data leaves the present object in place, so RelativePosition never
                // becomes null; other methods use it without a test.
                if (auto data = TRelativePositionData::CreateFromXML(relative))
                    RelativePosition = std::move(data);
            }
        }
        InvalidateZoomInfo();
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoDef.ReadXML");
    }
}

void TPhotoDef::WriteXML(const TXMLNode& node, const QString& documentFolder, bool writeVersion)
{
    // A photo without a file has nothing to keep. One whose file is missing keeps its node, so
    // that a product saved while a drive is away still names the picture and its placement.
    if (!Valid && !documentFolder.isEmpty() && File.isEmpty())
        return;
    try {
        TSizeDef::WriteXML(node, writeVersion);
        SetAttrInt(node, "pos_align", DeterminePosAlign(), true);
        TXMLNode file = TXMLNode(node).AddChild("file");
        QString name = File;
        // A picture lying directly in the folder is written as a bare name, so the folder can be
        // moved together with its document. Any other picture keeps its path, with macros put in
        // where they apply.
        if (LiesDirectlyIn(name, documentFolder))
            name = QFileInfo(BackslashToSlash(name)).fileName();
        SetAttrWideStr(file, "filename", CollapsePathMacros(name), true);
        SetAttrWideStr(file, "original_filename", CollapsePathMacros(OriginalFileName), true);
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
        // A picture that did not reach the folder must not be written as if it had: the saved
        // or ordered product would lack it without anybody knowing.
        if (!params.PictureFolder.isEmpty() && !SavePictureFileIn(params.PictureFolder, params))
            throw EWOCException::CreateCode(kErrorSaveImage, "TPhotoDef.SavePictureFileIn",
                                            QStringLiteral("The picture %1 could not be copied to %2.")
                                                .arg(File, params.PictureFolder)
                                                .toUtf8());
        // Has to follow the copying: SavePictureFileIn may have pointed File at the new picture in
        // the folder, and that is the name to be written.
        WriteXML(node, params.PictureFolder, params.WriteVersion);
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

// ---- File ------------------------------------------------------------------------------------

void TPhotoDef::LoadImageInfo(const QString& file, bool fromXML)
{
    // An empty or missing file returns early with the old pixel and file sizes still in their
    // fields, so these describe the current file only while Valid is true.
    Valid = false;
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // A size that cannot be known leaves none: the old picture's would pass for this one's.
    int32_t width = 0, height = 0;
    if (!LookupImageInfo(file, fromXML, width, height))
        width = height = 0;
    PixelWidth = width;
    PixelHeight = height;
    Valid = PixelWidth > 0 && PixelHeight > 0;
    FileSize = QFileInfo(file).size();
}

void TPhotoDef::SetPhotoFile(const QString& file, const QString& chosenName, bool isTemporary,
                             const QString& sourceFile, TPosAlign fitMode, bool keepPlacement)
{
    // A chosen JPEG 2000 picture is shown through its JPEG twin; one that cannot be read leaves
    // the photo as it was.
    if (chosenName.endsWith(QLatin1String(".jp2"), Qt::CaseInsensitive)) {
        QString twin;
        try {
            twin = GetTempFolder() + QFileInfo(BackslashToSlash(chosenName)).completeBaseName() + QStringLiteral(".jpg");
        } catch (const std::exception&) {
        }
        // The twin only decides whether the choice goes ahead: for tree.jp2 it is tree.jpg in the
        // temporary folder. A missing twin does not stop the change, and what gets stored is still
        // the file passed in.
        if (!twin.isEmpty() && QFileInfo::exists(twin)) {
            int32_t width = 0, height = 0;
            if (!LookupImageInfo(twin, false, width, height))
                return;
        }
    }
    TPosAlign mode = fitMode;
    if (mode == paDefault) {
        mode = ResolveDefaultPosAlign(file);
        // Shift swaps two outcomes of the default, adapting the frame to the picture and filling
        // the frame with it. A mode given explicitly by the caller is not affected.
        if (IsShiftHeld()) {
            if (mode == paAdaptPicture)
                mode = paOutsideDefault;
            else if (mode == paOutsideDefault)
                mode = paAdaptPicture;
        }
    }
    // The new reference is taken before the old one is released. If the same temporary file is set
    // again, its count does not drop to nothing in between.
    if (isTemporary)
        GetTempFileManager().AddReference(file);
    ReleaseTempFile();
    File = file;
    OriginalFileName = chosenName;
    SourceFileName = isTemporary ? sourceFile : file;
    IsTempFile = isTemporary;
    // The pixel size has to be known before ApplyPosAlign, which computes the new size from the
    // picture's proportions.
    LoadImageInfo(file);
    if (!keepPlacement)
        ApplyPosAlign(mode);
    GetFileUsageDB()->InvalidateUsage();
    InvalidateZoomInfo();
    FireChange(true);
}

void TPhotoDef::ClearPhoto()
{
    // The empty name leaves the photo invalid, so no fit takes place and the centre and size stay
    // as they were. The temporary file is released and the change is announced as for any other
    // picture.
    SetPhotoFile(QString(), QString(), false, QString(), paOutsideDefault, false);
}

void TPhotoDef::RefitPhoto()
{
    LoadImageInfo(File);
    // The mode is read from the geometry, which LoadImageInfo does not touch. A photo that filled
    // its frame centred therefore fills it again with the proportions just read.
    ApplyPosAlign(DeterminePosAlign());
    FireChange(true);
}

bool TPhotoDef::ReleaseTempFile()
{
    if (!IsTempFile || File.isEmpty())
        return true;
    const bool released = GetTempFileManager().Release(File);
    if (released) {
        File.clear();
        Valid = false;
    }
    // Cleared whatever Release answered, so this photo gives back its reference only once. When
    // the file was released, the name is gone as well, and callers have to set File anew.
    IsTempFile = false;
    return released;
}

bool TPhotoDef::IsUserImage() const
{
    return IsUserImageFile(File);
}

// Any path that contains the sample folder counts as a sample, and everything else as the user's,
// an empty name included. Samples get no quality warning and are not copied when a product is
// saved.
bool TPhotoDef::IsUserImageFile(const QString& file)
{
    // Sample pictures lie in the data folder's images; stored names may use either separator
    // and any letter case.
    return !SlashToBackslash(file).contains(QLatin1String("\\Data\\Images\\"), Qt::CaseInsensitive);
}

uint8_t TPhotoDef::ClassifyAspectRatio() const
{
    return static_cast<uint8_t>(GetAspectFormatClass(float(PixelHeight), float(PixelWidth)));
}

bool TPhotoDef::GetQualityWarning(QImage& icon, QString& text)
{
    // Without a valid picture, for a sample or without an installed check, the icon and text stay
    // untouched. Otherwise the verdict comes from the installed check, and this method only
    // gathers its input.
    if (!Valid || !IsUserImage() || !g_checkPrintQuality)
        return false;
    const std::unique_ptr<TPhotoProductProperties> properties = GetPhotoProductProperties();
    // The printed size is the photo's own size in product millimetres (the given-size mode).
    const double width = HSize, height = VSize;
    bool warn = false;
    g_checkPrintQuality(Round(width), Round(height), text, icon, warn, PixelHeight, PixelWidth,
                        properties ? properties->DotsPerMM : TPhotoProductProperties().DotsPerMM,
                        properties ? properties->QualityCorrectionFactor : 1.0);
    return warn;
}

std::unique_ptr<TPhotoProductProperties> TPhotoDef::GetPhotoProductProperties() const
{
    if (const TAreaDef* area = GetAreaDef()) {
        if (auto properties = area->GetPhotoProductProperties())
            return properties;
    }
    // The defaults of the current product, sized to the photo.
    auto properties = std::make_unique<TPhotoProductProperties>();
    properties->OutputWidth = HSize;
    properties->OutputHeight = VSize;
    return properties;
}

QImage TPhotoDef::GetPhotoBitmap(int32_t sizeClass) const
{
    if (File.isEmpty())
        return QImage();
    return GetImageServer()->GetCachedBitmap(File, sizeClass);
}

QImage TPhotoDef::GetPhotoBitmapForRender(int32_t sizeClass, const TBitmapRequestData& request) const
{
    if (File.isEmpty())
        return QImage();
    // A photo in a picture frame is requested asynchronously with the requester's data. For any
    // other photo the request data is not used and the plain cached lookup answers.
    if (Owner && dynamic_cast<const TPictureDef*>(Owner))
        return GetImageServer()->GetBitmapAsync(File, sizeClass, false, request.RequesterParam, request.RequesterTag,
                                                request.Requester);
    return GetPhotoBitmap(sizeClass);
}

// The bits of TransferFlags steer the work. Without 0x1 the photo keeps its file and only the size
// total is counted. With 0x4 area photos are rendered by the extractor instead of being copied.
// 0x8 puts JPEG 2000 first among the target names and also keeps thumbnails, and 0x20 preserves
// the fit mode after rendering. False means that a copy failed; a missing picture or extractor
// throws. An invalid photo has nothing to save and counts as success.
bool TPhotoDef::SavePictureFileIn(const QString& folder, const TSaveParams& params)
{
    if (!Valid || (params.TempPicturesOnly && !IsTempFile))
        return true;
    const bool writeFiles = params.TransferFlags & 0x1;
    const bool userImage = IsUserImage();
    TAreaDef* area = GetAreaDef();
    if (params.TransferFlags & 0x4) {
        const bool frame = Owner && dynamic_cast<TPictureDef*>(Owner);
        // A picture frame is rendered even when it shows a sample, but a photo directly on a print
        // area only when it is the user's own.
        const bool printAreaPhoto = Owner && Owner->AsPrintDef() && userImage;
        if (area && (frame || printAreaPhoto)) {
            if (!g_pictureExtractor)
                throw EWOCException::CreateCode(kErrorImageCalculation, "TPhotoDef.SavePictureFileIn",
                                                "no picture extraction installed");
            const bool jp2 = params.TransferFlags & 0x8;
            QString target = jp2 ? NextTransferName(folder, {QStringLiteral(".jp2"), QStringLiteral(".jpg")})
                                       : NextTransferName(folder, {QStringLiteral(".jpg"), QStringLiteral(".jp2")});
            const QSize rendered = g_pictureExtractor(area, target, params, clWhite, writeFiles);
            // Noted before SetPhotoFile below replaces these values with those of the rendered
            // picture; the estimate needs the original's.
            const int64_t sourceSize = FileSize;
            const double sourcePixels = double(PixelWidth) * PixelHeight;
            if (writeFiles) {
                // With 0x20 the photo keeps the fit mode it has now and takes the target as its
                // original name. Otherwise the rendered picture is laid exactly over the fit area.
                if (params.TransferFlags & 0x20)
                    SetPhotoFile(target, target, false, QString(), DeterminePosAlign(), false);
                else
                    SetPhotoFile(target, QString(), false, QString(), paExact, false);
            }
            if (params.SizeTotal && sourcePixels > 0) {
                // The source's size is scaled by the share of pixels kept, doubled, and capped at
                // the source's size. For example 4,000,000 bytes at 4000 x 3000 rendered to 1000 x
                // 750 give a ratio of 0.0625 and an estimate of 500,000 bytes before rounding up.
                // From half the pixels on, the cap decides.
                const double ratio = double(rendered.width()) * rendered.height() / sourcePixels;
                const int64_t estimate = std::min<int64_t>(sourceSize, int64_t(2.0 * sourceSize * ratio));
                *params.SizeTotal += RoundUpTo512KB(estimate);
            }
        }
    } else if (!LiesDirectlyIn(File, folder) && userImage) {
        // Only a user picture that does not yet lie in the folder gets here, so saving to the same
        // folder again neither counts nor copies it.
        if (params.SizeTotal)
            *params.SizeTotal += RoundUpTo512KB(FileSize);
        const QString extension = QLatin1Char('.') + QFileInfo(BackslashToSlash(File)).suffix();
        if (writeFiles) {
            if (EnsureFileAvailable(File) != 0)
                throw EWOCException::CreateCode(kErrorMissingPicture, "TPhotoDef.SavePictureFileIn",
                                                File.toUtf8());
            QString target;
            if (!CopyTransferPicture(File, folder, extension, target)) {
                LogWide(QStringLiteral("copy failed: ") + File + QStringLiteral(" -> ") + target);
                return false;
            }
            RecordPictureCopy(File, target);
            // The release has to wait until the copy is made and recorded, since both need the old
            // file. It may clear File and Valid, so both are set afterwards.
            ReleaseTempFile();
            File = target;
            Valid = true;
        }
    }
    if (writeFiles && userImage) {
        KeepPicture(File, params);
        if (params.TransferFlags & 0x8) {
            // For a picture x.jp2 the thumbnail is x_tmb.jpg in the same folder.
            const QString thumb = QFileInfo(File).path() + QLatin1Char('/') + QFileInfo(File).completeBaseName()
                                  + QStringLiteral("_tmb.jpg");
            if (QFileInfo::exists(thumb))
                KeepPicture(thumb, params);
        }
    }
    // The database records the picture now, while its file is at hand.
    int32_t width = 0, height = 0;
    LookupImageInfo(File, false, width, height);
    return true;
}

// ---- Placement -------------------------------------------------------------------------------

bool TPhotoDef::GetFitArea(double& left, double& top, double& width, double& height) const
{
    const TAreaDef* area = GetAreaDef();
    if (!area)
        return false;
    // The client area is given by its centre, so its low edges are derived: centre 50, 40 with
    // size 80 x 60 gives left 10 and top 10. Without a client area the whole area counts, starting
    // at 0, 0. Without any area the method returns false and leaves the arguments untouched, which
    // is why callers preset them.
    if (const TPositionData* client = area->GetClientArea()) {
        width = client->HSize;
        height = client->VSize;
        left = client->HCenter - width / 2;
        top = client->VCenter - height / 2;
    } else {
        width = area->HSize;
        height = area->VSize;
        left = 0;
        top = 0;
    }
    return true;
}

void TPhotoDef::ApplyPosAlign(TPosAlign mode)
{
    TAreaDef* area = GetAreaDef();
    // Modes up to paInsideFit describe a placement but do not define one, so nothing is moved and
    // no change is announced for them.
    if (!Valid || !area || mode <= paInsideFit || PixelWidth <= 0 || PixelHeight <= 0)
        return;
    double left = 0, top = 0, width = 0, height = 0;
    GetFitArea(left, top, width, height);
    switch (mode) {
    case paOutsideDefault:
    case paInsideDefault: {
        HCenter = left + width / 2;
        VCenter = top + height / 2;
        const double w = height * PixelWidth / PixelHeight;
        const bool coverByHeight = w >= width;
        // w is the picture's width at the full height of the area. Covering takes the larger of
        // the two possible sizes and fitting inside the smaller. In an area of 100 x 80 a picture
        // of 3000 x 2000 pixels has w = 120, so paOutsideDefault gives 120 x 80 and
        // paInsideDefault about 100 x 66.7.
        if ((mode == paOutsideDefault) == coverByHeight) {
            HSize = w;
            VSize = height;
        } else {
            HSize = width;
            VSize = width * PixelHeight / PixelWidth;
        }
        break;
    }
    case paExact:
        HCenter = left + width / 2;
        VCenter = top + height / 2;
        HSize = width;
        VSize = height;
        break;
    case paAdaptPicture:
        if (auto* graphic = dynamic_cast<TGraphicDef*>(area)) {
            // Here the frame is fitted to the picture, not the picture to the frame, and the
            // method ends without announcing a change of its own.
            graphic->AdaptToPicture();
            return;
        }
        break;
    default:
        break;
    }
    InvalidateZoomInfo();
    FireChange(true);
}

TPosAlign TPhotoDef::DeterminePosAlign() const
{
    const TAreaDef* area = GetAreaDef();
    double fitLeft = 0, fitTop = 0, fitWidth = 0, fitHeight = 0;
    if (!area || !GetFitArea(fitLeft, fitTop, fitWidth, fitHeight))
        return paNone;
    const double left = HCenter - HSize / 2;
    const double top = VCenter - VSize / 2;
    // Each number is an edge of the photo minus the same edge of the fit area: l and o for left
    // and top, r and t for right and bottom. A photo of 120 x 80 centred on an area of 100 x 80
    // has l = -1000, r = 1000 and o = t = 0. It covers the area, is flush and centred, and so
    // yields paOutsideDefault.
    const int64_t l = Hundredths(left - fitLeft);
    const int64_t o = Hundredths(top - fitTop);
    const int64_t r = Hundredths(left + HSize - (fitLeft + fitWidth));
    const int64_t t = Hundredths(top + VSize - (fitTop + fitHeight));
    const bool covers = l <= 0 && r >= 0 && o <= 0 && t >= 0;
    const bool inside = l >= 0 && r <= 0 && o >= 0 && t <= 0;
    // Flush means that the photo matches the area on both opposite edges of at least one
    // direction; touching a single edge is not enough.
    const bool flush = (l == 0 && r == 0) || (o == 0 && t == 0);
    const bool centred = flush && l + r == 0 && o + t == 0;
    if (covers && inside)
        return paExact;
    if (covers)
        return centred ? paOutsideDefault : flush ? paOutsideFit : paOutside;
    if (inside)
        return centred ? paInsideDefault : flush ? paInsideFit : paInside;
    if (std::fabs(HSize) > 0.001 && std::fabs(VSize) > 0.001 && area->VSize != 0) {
        const bool insideH = l >= 0 && r <= 0;
        const bool insideV = o >= 0 && t <= 0;
        const bool coversH = l <= 0 && r >= 0;
        const bool coversV = o <= 0 && t >= 0;
        // What remains sticks out in one direction and falls short in the other, or is shifted. A
        // photo of slimmer proportions than the area must lie inside and centred across the width
        // while covering the height; a broader one the other way round. The outer test keeps both
        // divisions from meeting a zero height.
        if (HSize / VSize < area->HSize / area->VSize) {
            if (insideH && coversV && r == -l)
                return paSinglePictureFitIn;
        } else if (coversH && insideV && t == -o) {
            return paSinglePictureFitIn;
        }
    }
    return paFree;
}

double TPhotoDef::GetZoomFactor(TPosAlign mode, bool sizeLimitOff, double factor)
{
    // A photo with practically no size cannot be limited, because the limits below divide by it.
    if (std::fabs(HSize) < 1e-6 || std::fabs(VSize) < 1e-6)
        return factor;
    const double requested = factor;
    const TAreaDef* area = GetAreaDef();
    double fitLeft = 0, fitTop = 0, fitWidth = 0, fitHeight = 0;
    const bool hasArea = GetFitArea(fitLeft, fitTop, fitWidth, fitHeight);
    const TGraphicDef* graphic = GraphicOwner(Owner);
    if (hasArea && (mode == paOutside || mode == paOutsideFit || mode == paOutsideDefault) && graphic
        && graphic->Backup) {
        // While a frame is being dragged the photo keeps covering it.
        if (HSize * factor < fitWidth || std::fabs(HSize * factor - fitWidth) <= 0.01)
            factor = fitWidth / HSize;
        // Comes after the width, whose limit may already have raised the factor, so the result
        // covers both directions. A size within 0.01 of the area's snaps to it.
        if (VSize * factor < fitHeight || std::fabs(VSize * factor - fitHeight) <= 0.01)
            factor = fitHeight / VSize;
    }
    if (mode == paInside && area)
        factor = std::min({factor, area->HSize / HSize, area->VSize / VSize});
    if (mode == paExact && factor < 1)
        factor = 1;
    // The longer side may grow to 800 at most: a side of 400 allows a factor of 2. The inner
    // maximum keeps the limit at 1 or more, so a photo that is already larger is stopped from
    // growing but not shrunk.
    if (!sizeLimitOff)
        factor = std::min(factor, std::max(1.0, 800.0 / std::max(HSize, VSize)));
    // A limit may cancel a zoom step but not reverse it. When 1.1 is asked for and the limits
    // leave 0.9, the photo keeps its size; the next test does the same for zooming out.
    if (requested > 1.01 && factor < 1)
        factor = 1;
    if (requested < 0.99 && factor > 1)
        factor = 1;
    return factor;
}

void TPhotoDef::ZoomAt(const QPointF& point, TPosAlign mode, bool sizeLimitOff, double factor)
{
    InvalidateZoomInfo();
    TAreaDef* area = GetAreaDef();
    // A photo fitted inside the area and centred is not made any smaller.
    if (!area || !Valid || (DeterminePosAlign() == paInsideDefault && factor < 1))
        return;
    QPointF centre = point;
    // When the photo is smaller than the area in either direction, the zoom is centred on the
    // middle of the area instead of the given point.
    if (area->HSize > HSize || area->VSize > VSize)
        centre = QPointF(area->HSize / 2, area->VSize / 2);
    // The fit modes have just one size, so the factor is ignored and the fit is applied again.
    if (mode == paOutsideFit || mode == paOutsideDefault) {
        ApplyPosAlign(paOutsideDefault);
        return;
    }
    if (mode == paInsideFit || mode == paInsideDefault) {
        ApplyPosAlign(paInsideDefault);
        return;
    }
    // A factor of 0 would reduce the photo to nothing, and no later step could bring it back.
    if (factor == 0)
        return;
    const bool fitInsidePage = OnFitInsidePage();
    if (fitInsidePage)
        mode = paFree;
    const double f = GetZoomFactor(mode, sizeLimitOff, factor);
    HSize *= f;
    VSize *= f;
    // Scales the distance between the photo's centre and the zoom point, so the picture detail
    // under that point stays in place. With the point at 50, the centre at 60 and a factor of 1.1
    // the new centre is 61.
    HCenter = centre.x() + f * (HCenter - centre.x());
    VCenter = centre.y() + f * (VCenter - centre.y());
    if (fitInsidePage && area->HSize > HSize && area->VSize > VSize) {
        ApplyPosAlign(paInsideDefault);
        return;
    }
    if (mode == paOutside) {
        double fitLeft = 0, fitTop = 0, fitWidth = 0, fitHeight = 0;
        GetFitArea(fitLeft, fitTop, fitWidth, fitHeight);
        // Zooming around a point off the middle can uncover one side. Each test shifts the photo
        // until it is flush with the edge concerned, without changing its size.
        if (HCenter - HSize / 2 > fitLeft)
            HCenter = fitLeft + HSize / 2;
        if (HCenter + HSize / 2 < fitLeft + fitWidth)
            HCenter = fitLeft + fitWidth - HSize / 2;
        if (VCenter - VSize / 2 > fitTop)
            VCenter = fitTop + VSize / 2;
        if (VCenter + VSize / 2 < fitTop + fitHeight)
            VCenter = fitTop + fitHeight - VSize / 2;
    } else if (mode == paInside) {
        // The bounds are sorted because std::clamp requires the low one first. A photo 60 wide in
        // an area of 100 may have its centre from 30 to 70; at a width of 120 the two values swap,
        // and the range is 40 to 60.
        HCenter = std::clamp(HCenter, std::min(HSize / 2, area->HSize - HSize / 2),
                             std::max(HSize / 2, area->HSize - HSize / 2));
        VCenter = std::clamp(VCenter, std::min(VSize / 2, area->VSize - VSize / 2),
                             std::max(VSize / 2, area->VSize - VSize / 2));
    }
    FireChange(true);
}

void TPhotoDef::LimitMove(TPosAlign mode, double& dx, double& dy) const
{
    double fitLeft = 0, fitTop = 0, fitWidth = 0, fitHeight = 0;
    // Without a fit area the step passes unchanged.
    if (!GetFitArea(fitLeft, fitTop, fitWidth, fitHeight))
        return;
    // Shortens a step in place and never turns it round. In paOutside a photo whose low edge is at
    // -10, with the fit area starting at 0, may move up by 10, so a step of 15 becomes 10. If the
    // edge is already past its limit, the inner maximum gives 0 and the photo stays where it is.
    auto limit = [mode](double& d, double low, double high, double fitLow, double fitHigh) {
        switch (mode) {
        case paOutside:
        case paOutsideFit:
            // Keep covering: the low edge stays at or before the fit area's, the high edge after.
            if (d > 0)
                d = std::min(d, std::max(0.0, fitLow - low));
            else if (d < 0)
                d = std::max(d, -std::max(0.0, high - fitHigh));
            break;
        case paInside:
        case paInsideFit:
            if (d > 0)
                d = std::min(d, std::max(0.0, fitHigh - high));
            else if (d < 0)
                d = std::max(d, -std::max(0.0, low - fitLow));
            break;
        case paOutsideDefault:
        case paInsideDefault:
            // These modes fix the centre, so no movement is left.
            d = 0;
            break;
        default:
            break;
        }
    };
    limit(dx, HCenter - HSize / 2, HCenter + HSize / 2, fitLeft, fitLeft + fitWidth);
    limit(dy, VCenter - VSize / 2, VCenter + VSize / 2, fitTop, fitTop + fitHeight);
}

void TPhotoDef::MoveBy(TPosAlign mode, double dx, double dy)
{
    LimitMove(mode, dx, dy);
    SetHCenter(HCenter + dx);
    SetVCenter(VCenter + dy);
    ClampToFitArea();
}

bool TPhotoDef::CanMoveLeft(TPosAlign mode)
{
    // A trial step of 0.1 that LimitMove leaves above or below zero shows that there is room; the
    // photo itself is not moved. The three methods below do the same for their directions.
    double dx = -0.1, dy = 0;
    LimitMove(mode, dx, dy);
    return Valid && dx != 0;
}

bool TPhotoDef::CanMoveRight(TPosAlign mode)
{
    double dx = 0.1, dy = 0;
    LimitMove(mode, dx, dy);
    return Valid && dx != 0;
}

bool TPhotoDef::CanMoveUp(TPosAlign mode)
{
    double dx = 0, dy = -0.1;
    LimitMove(mode, dx, dy);
    return Valid && dy != 0;
}

bool TPhotoDef::CanMoveDown(TPosAlign mode)
{
    double dx = 0, dy = 0.1;
    LimitMove(mode, dx, dy);
    return Valid && dy != 0;
}

void TPhotoDef::ClampToFitArea()
{
    double left = 0, top = 0, width = 0, height = 0;
    if (!Valid || PixelWidth <= 0 || PixelHeight <= 0 || !GetFitArea(left, top, width, height))
        return;
    // The values are remembered so that a photo already in place causes no change event.
    const double before[4] = {HCenter, VCenter, HSize, VSize};
    // Too small a photo grows in the picture's own proportions, first to the width and then to the
    // height. In an area of 100 x 80 a photo of 90 x 60 from 3000 x 2000 pixels becomes about 100
    // x 66.7 and then 120 x 80. The shifts below rely on the final size.
    if (HSize < width) {
        HSize = width;
        VSize = width * PixelHeight / PixelWidth;
    }
    if (VSize < height) {
        VSize = height;
        HSize = height * PixelWidth / PixelHeight;
    }
    if (HCenter - HSize / 2 > left)
        HCenter = left + HSize / 2;
    if (VCenter - VSize / 2 > top)
        VCenter = top + VSize / 2;
    if (HCenter + HSize / 2 < left + width)
        HCenter = left + width - HSize / 2;
    if (VCenter + VSize / 2 < top + height)
        VCenter = top + height - VSize / 2;
    if (before[0] != HCenter || before[1] != VCenter || before[2] != HSize || before[3] != VSize) {
        InvalidateZoomInfo();
        FireChange(true);
    }
}

void TPhotoDef::InvalidateZoomInfo()
{
    // The cached zoom answers depend on the size and position, so code that changes either has to
    // call this; the next question then works them out again.
    ZoomInfoValid = false;
}

void TPhotoDef::UpdateZoomInfo()
{
    // The answers come from a trial step of 1.1 in each direction. With a longer side of 780 the
    // size limit leaves only about 1.026, so zooming in is refused; at 700 the full 1.1 passes.
    const TPosAlign mode = DeterminePosAlign();
    // Compared with a tolerance of 0.01: a step counts when it clearly does something.
    CanZoomInCached = Valid && GetZoomFactor(mode, false, 1.1) > 1.05 + 0.01;
    // The full step is about 0.909 and passes. In paExact the factor is raised to 1, so zooming
    // out is refused.
    CanZoomOutCached = Valid && GetZoomFactor(mode, false, 1 / 1.1) < 0.9545 - 0.01;
    ZoomInfoValid = true;
}

bool TPhotoDef::CanZoomIn()
{
    if (!ZoomInfoValid)
        UpdateZoomInfo();
    return CanZoomInCached;
}

bool TPhotoDef::CanZoomOut()
{
    if (!ZoomInfoValid)
        UpdateZoomInfo();
    return CanZoomOutCached;
}

void TPhotoDef::StoreRelativePosition()
{
    double left = 0, top = 0, width = 0, height = 0;
    if (!Owner || !dynamic_cast<TPictureDef*>(Owner) || !Valid || !GetFitArea(left, top, width, height))
        return;
    if (HSize == 0 || VSize == 0)
        return;
    // Stores where the middle of the fit area lies within the photo, as a share of the photo's
    // size from its low edge. For an area 100 wide starting at 0 and a photo 200 wide centred at
    // 80, the photo starts at -20, so the centre ratio is 70 / 200 = 0.35 and the size ratio 0.5.
    RelativePosition->HCenterRatio = (left + width / 2 - (HCenter - HSize / 2)) / HSize;
    RelativePosition->VCenterRatio = (top + height / 2 - (VCenter - VSize / 2)) / VSize;
    RelativePosition->HSizeRatio = width / HSize;
    RelativePosition->VSizeRatio = height / VSize;
}

void TPhotoDef::ApplyRelativePosition()
{
    double left = 0, top = 0, width = 0, height = 0;
    if (!Owner || !dynamic_cast<TPictureDef*>(Owner) || !GetFitArea(left, top, width, height))
        return;
    const TRelativePositionData& r = *RelativePosition;
    // Ratios of zero or less hold no usable position, and the photo then keeps its present
    // geometry up to the clamp.
    if (r.HSizeRatio > 0 && r.HCenterRatio > 0 && r.VCenterRatio > 0 && PixelWidth > 0) {
        HSize = width / r.HSizeRatio;
        // The height follows the picture's proportions and not the stored VSizeRatio, so a frame
        // of another shape does not distort the picture.
        VSize = HSize * PixelHeight / PixelWidth;
        // Reverses StoreRelativePosition: with the ratios 0.5 and 0.35 and an area 100 wide the
        // size is 200 and the centre 100 + 0 + 50 - 70 = 80.
        HCenter = HSize / 2 + left + width / 2 - HSize * r.HCenterRatio;
        VCenter = VSize / 2 + top + height / 2 - VSize * r.VCenterRatio;
        InvalidateZoomInfo();
    }
    // In a frame of another shape the restored photo may leave a gap, so it is enlarged or shifted
    // where needed. This also runs when no ratios were applied.
    ClampToFitArea();
}

} // namespace woc
