#pragma once
// The photo inside an area element: the background photo of a print area or page, or the content
// of a picture frame. It records the image file shown, its pixel size, its rectangle relative to
// the frame (it may be larger than the frame: only the part inside is printed), its fit mode and
// the names under which the file travels with an order. Decorations derive from it.
//
// Geometry: the photo's centre and size are measured in the unrotated frame of its owner area,
// origin at the area's top-left corner.

#include "foundation/xml/value_types.h"
#include "imaging/editor/photo_def_fwd.h"
#include "model/elements/size_def.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TAreaDef;
class TPhotoProductProperties;

class TPhotoDef : public TSizeDef {
public:
    explicit TPhotoDef(TModelObject* owner);
    // Releases a temporary file and tells the file-usage registry to rebuild its index.
    ~TPhotoDef() override;

    // ---- Overrides, in the base's order ----
    double GetHCenter() const override;
    double GetVCenter() const override;
    double GetHSize() const override;
    double GetVSize() const override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    bool HasContent() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;

    // ---- Photo operations ----
    // The owner when it is an area element.
    TAreaDef* GetAreaDef() const;
    // Reads the photo's attributes and its "file" child; `version` as in TSizeDef::ReadXML.
    void ReadXML(const TXMLNode& node, const QString& documentFolder, int64_t& version);
    void WriteXML(const TXMLNode& node, const QString& documentFolder, bool writeVersion);
    using TSizeDef::ReadXML;
    using TSizeDef::WriteXML;
    void SetPhotoFile(const QString& file, const QString& chosenName, bool isTemporary, const QString& sourceFile,
                      TPosAlign fitMode, bool keepPlacement);
    void ClearPhoto();
    void LoadImageInfo(const QString& file);
    void RefitPhoto();
    // For a temporary file: releases it at the temporary file manager; when that answers true
    // the photo no longer refers to it. True for a non-temporary file.
    bool ReleaseTempFile();
    // False for the sample pictures that come with the program (under "\Data\Images\").
    bool IsUserImage() const;
    void ApplyPosAlign(TPosAlign mode);
    TPosAlign DeterminePosAlign() const;
    double GetZoomFactor(TPosAlign mode, bool sizeLimitOff, double factor);
    void ZoomAt(const QPointF& point, TPosAlign mode, bool sizeLimitOff, double factor);
    void MoveBy(TPosAlign mode, double dx, double dy);
    bool CanMoveLeft(TPosAlign mode);
    bool CanMoveRight(TPosAlign mode);
    bool CanMoveUp(TPosAlign mode);
    bool CanMoveDown(TPosAlign mode);
    bool CanZoomIn();
    bool CanZoomOut();
    void InvalidateZoomInfo();
    void UpdateZoomInfo();
    void ClampToFitArea();
    void StoreRelativePosition();
    void ApplyRelativePosition();
    bool GetBackendImageOptimization() const;
    void SetBackendImageOptimization(bool value);
    uint8_t ClassifyAspectRatio() const;
    bool GetQualityWarning(QImage& icon, QString& text);
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const;
    bool CanDrag() const { return true; }
    // Copies (or renders) the picture into the folder for a transfer; false when a copy failed.
    bool SavePictureFileIn(const QString& folder, const TSaveParams& params);

    // ---- Fields ----
    bool ZoomInfoValid = false;
    bool CanZoomInCached = false;
    bool CanZoomOutCached = false;
    bool Valid = false;
    QString File;
    int64_t FileSize = 0;
    QString OriginalFileName;
    QString SourceFileName;
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
    bool IsTempFile = false;
    bool BackendImageOptimization = false;
    std::unique_ptr<TRelativePositionData> RelativePosition;
    int32_t SourcePictureId = -1;
    QByteArray TransferId;
    // Cached data of the JPEG twin of a chosen JPEG 2000 picture (name and pixel size), kept so
    // the twin is not probed again on every use.
    QString TwinFile;
    int32_t TwinPixelWidth = 0;
    int32_t TwinPixelHeight = 0;
};

} // namespace woc
