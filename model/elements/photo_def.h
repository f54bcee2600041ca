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
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TAreaDef;
class TPhotoProductProperties;
class TPrintDef;

// Services the photo takes from the layers above it. Each is process-wide, set by the
// application at start-up (or by a test) and read on the main thread.

// Whether Shift is held now; tests set a stub. Without one the window system is asked (Shift
// counts as not held in a process without a GUI application).
using TShiftStateQuery = std::function<bool()>;
void SetShiftStateQuery(TShiftStateQuery query);
bool IsShiftHeld();

// The pixel size of a picture file; false when it cannot be known. `fromXML` is set while a
// document is read (the metadata database then checks its entry against the file). The default
// asks the metadata database first and the image utilities without an entry there.
using TImageInfoSource = std::function<bool(const QString& fileName, bool fromXML, int32_t& width, int32_t& height)>;
// An empty source restores the default.
void SetImageInfoSource(TImageInfoSource source);

// The application's print-quality check: printed width and height in mm, out warning text,
// out warning icon (kept by the application), out warn flag, pixel height, pixel width, dots
// per mm and the product's quality correction factor. Absent until the application installs it.
using TCheckPrintQuality = std::function<void(int32_t widthMM, int32_t heightMM, QString& text, QImage& icon,
                                              bool& warn, int32_t pixelHeight, int32_t pixelWidth,
                                              double dotsPerMM, double correctionFactor)>;
void SetCheckPrintQuality(TCheckPrintQuality check);

// Renders an area's picture into a file for a transfer (the render engine installs it): area,
// target file (its extension may change: a JPEG 2000 output that fell back to JPEG), save options,
// background colour and whether the file is written (otherwise the rendering only measures).
// Answers the rendered pixel size.
using TPictureExtractor = std::function<QSize(TAreaDef* area, QString& fileName, const TSaveParams& params,
                                              uint32_t background, bool writeFile)>;
void SetPictureExtractor(TPictureExtractor extractor);

// What the render engine hands with an asynchronous bitmap request: who is told when the
// bitmap is ready, and the two values passed back to it.
struct TBitmapRequestData {
    QObject* Requester = nullptr;
    intptr_t RequesterParam = 0;
    int32_t RequesterTag = 0;
};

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
    // `fromXML` is set while a document is read.
    void LoadImageInfo(const QString& file, bool fromXML = false);
    void RefitPhoto();
    // For a temporary file: releases it at the temporary file manager; when that answers true
    // the photo no longer refers to it. True for a non-temporary file.
    bool ReleaseTempFile();
    // False for the sample pictures that come with the program (under "\Data\Images\").
    bool IsUserImage() const;
    static bool IsUserImageFile(const QString& file);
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
    // The bitmap of File at the size class from the image server's caches (the cache keeps it).
    QImage GetPhotoBitmap(int32_t sizeClass) const;
    // For a frame's photo the image server's asynchronous lookup (it may answer with the
    // placeholder or a lower resolution and completes the request later); else GetPhotoBitmap.
    QImage GetPhotoBitmapForRender(int32_t sizeClass, const TBitmapRequestData& request) const;
    // Copies (or renders) the picture into the folder for a transfer; false when a copy failed.
    bool SavePictureFileIn(const QString& folder, const TSaveParams& params);
    // The photo's page fits photos inside its single frame (defined with the page's class).
    bool OnFitInsidePage() const;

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
    // The identifier the photo had before a layout preview swapped frames, so a photo dragged
    // over the preview is still found in the frame it came from.
    int32_t PreviousPictureId = -1;
    QByteArray TransferId;

private:
    // The fit area in the area's unrotated coordinates: left, top, width, height.
    bool GetFitArea(double& left, double& top, double& width, double& height) const;
    // The mode paDefault stands for, from the document (defined with the document's class).
    TPosAlign ResolveDefaultPosAlign(const QString& file);
    // The print area that is a backend picture unit and holds this photo's optimisation flag.
    TPrintDef* BackendPictureUnitOf() const;
    // The move offsets limited for the mode.
    void LimitMove(TPosAlign mode, double& dx, double& dy) const;
};

} // namespace woc
