#pragma once
// A page of a document: a background photo (the area's photo), its print areas (one spanning
// the page, or a left and a right one), decorations, and the page's layout switches.

#include "model/elements/photo_product_properties.h"
#include "model/pages/print_def.h"
#include "model/pages/snap_list.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TPageEditorData;
class TPictureMask;
struct TFileUsageEntry;

// Called with (sender page, index) after the print-area list changed.
using TPageDefListEvent = std::function<void(TPageDef*, int)>;

class TPageDef : public TAreaDef {
public:
    explicit TPageDef(TModelObject* owner);
    ~TPageDef() override;

    TPageDef* AsPageDef() override { return this; }

    // ---- Overrides, in the order of declaration of the bases ----
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    void SetParamValue(int declarationIndex, const QString& value) override;
    // "LocalDrawingStyle": the document's drawing-style choices, each targeting the page.
    std::unique_ptr<TParamChoiceList> GetParamChoices(const QString& name) override;
    QString GetParamDefault(const QString& name) override;
    QString GetParamValue(const QString& name) override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    bool HasContent() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;
    int GetListIndex() const override;
    void ClearPhoto(bool freeElements = false) override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void DetachOnChange() override;

    // ---- Virtual operation added ----
    // A new page with the same content (Assign with flag 2).
    virtual std::unique_ptr<TPageDef> CreateCopy(TModelObject* owner) const;

    // ---- Queries ----
    TMultiPageDef* GetDocument() const;
    int GetPageIndex() const;
    bool IsFirstPage() const;
    bool HasOneDoublePageArea() const;
    bool HasTwoAreasOnSpread() const;
    bool IsLeftTag() const { return Tag & 0x1; }
    bool IsRightTag() const { return Tag & 0x2; }
    bool IsDoublePage() const { return Tag & 0x4; }
    bool IsLeftRightTag() const { return (Tag & 0x3) == 0x3; }
    bool IsSpread() const { return IsDoublePage() || IsLeftRightTag(); }
    // The layout files' double-page usage: bits 2, 5 and 6 all set, not just the double-page bit.
    bool HasDoublePageUsageMask() const { return (Tag & 0x64) == 0x64; }
    bool HasFixedLayoutMode() const { return FixedLayoutMode != 0; }
    bool IsFitInsideLayoutMode() const { return FixedLayoutMode == 2; }
    bool IsFillLayoutMode() const { return FixedLayoutMode == 1; }
    bool CanEditLayout(bool force) const;
    bool IsEmpty(bool ignoreBackground) const;
    bool IsFinishedInFreePageMode() const;
    bool HasVectorPanel() const;
    uint8_t GetWarningFlags();
    TPhotoDef* FindPhotoByFileName(const QString& name) const;
    // With an element, its twin direction flags are set from where the found area lies.
    TPrintDef* FindPrintDefAt(double x, double y, TGraphicDef* element = nullptr) const;
    // By the document's reading direction; raises "uhc" for another direction.
    bool PageHasSide(int position) const;
    TPrintDef* GetPrintDefAt(int position, bool noChecks) const;
    bool HasPrintDefAt(int position) const { return GetPrintDefAt(position, true) != nullptr; }
    TPrintDef* GetPreferredPrintDef(bool preferRight) const;
    // The first area with the side's tag bit (0 left, 1 right, 2 double), its position checked;
    // violations raise EWOCException 1.
    TPrintDef* FindPrintDefBySide(int side, bool noChecks) const;

    // ---- Editing ----
    int InsertPrintDef(std::unique_ptr<TPrintDef> area, int index);
    void DeletePrintDef(int index);
    void ClearPrintDefs(bool keepFirst);
    void SyncAllTemplateLabels();
    void RemoveTransferSkipped();
    void SetSharedImageOptimization(bool flag);
    void SetMaskForAllFrames(const TPictureMask* mask);
    void MirrorDecorations();
    void ResetElementMarks(uint8_t flags);
    void SetSinglePictureFitIn(bool flag);
    void SetFillLayoutMode(bool flag);
    void SetFixedLayoutMode(uint8_t value) { FixedLayoutMode = value; }
    void EnsureOneFrame();
    void SetFixedSinglePicture(bool off, bool fitInside, bool keepLabels);
    void SplitDoublePage();
    void SplitIfDoublePage();
    void JoinDoublePage();
    void SwapPrintAreas();
    void PlacePrintDef(int index, int position);
    int AddMissingHalfAreas();
    bool AddMissingDoubleArea();
    void AssignLayout(const TPageDef* source);
    void ApplyLayout(const TPageDef* source);
    static void TransferPhotos(const TPageDef* from, TPageDef* to);
    static void TransferAreasResized(TPageDef* from, TPageDef* to, TElementScaleMode scaleMode);
    // Page by page over two documents; the pages beyond the shorter document stay as they are.
    static void TransferPhotos(const TMultiPageDef* from, TMultiPageDef* to);
    static void TransferAreasResized(TMultiPageDef* from, TMultiPageDef* to);
    void FitBackgroundPhotos();
    // The fitting with the document kind given (a photo book shares spread backgrounds).
    void FitBackgroundPhotosAs(bool photoBook);
    void FileUsageChanged(const TFileUsageEntry& entry);
    void ClearPageEvents();

    // ---- Snapping while an element's border is dragged ----
    void PrepareSnapping(TPrintDef* area, const std::vector<const TSizeDef*>& excluded, bool onlyArea);
    void ClearSnapping();
    double SnapValue(double value) const;
    void ComputeSnapLines(const TSizeDef* element, double value);
    void ClearSnapLines();
    void SnapBorderDrag(TGraphicDef* element, double& dx, double& dy, TControlMouseState zone, double maxDistance);
    // Makes a twin of an element dragged over the page's other area; true when made.
    bool CreateOverflowTwin(TGraphicDef* element, const QRectF& rect);

    // The page editor classes (registered by the editors) by name, case ignored.
    using TPageEditorDataFactory = std::function<std::shared_ptr<TPageEditorData>()>;
    static void RegisterPageEditorClass(const QByteArray& editorClass, const QByteArray& dataClass,
                                        TPageEditorDataFactory factory);
    static void UnregisterPageEditorClass(const QByteArray& editorClass);

    TPrintDefList PrintDefs;
    bool Collage = false;
    TPageDefListEvent OnPrintDefInserted;
    TPageDefListEvent OnPrintDefDeleted;
    bool IsCover = false;
    bool Movable = true;
    bool FixedLayout = false;
    bool MirrorCoverColor = false;
    std::unique_ptr<TAutoAlignElementList> AutoAlign;
    std::unique_ptr<TSnapLines> SnapLines;
    // 0 free; 1 one photo fills the single frame; 2 one photo fitted inside it.
    uint8_t FixedLayoutMode = 0;
    QString DispName;
    QByteArray PageEditor;
    // The page editor's data object (a class of the editors, made through the register).
    std::shared_ptr<TPageEditorData> EditorData;
    QByteArray EditorDataClass;
    QByteArray EditorClass;
    QString Icon;
    QString ThumbCaption;

private:
    // What the page asks of its document (defined with the document classes).
    void NotifyDocumentChanged();
    uint8_t DocumentReadDirection() const;
    int PositionToSide(int position) const;
    bool InPhotoBook() const;
    int PositionNumberOf(const TPrintDef* area) const;
};

// The data a page editor keeps with a page; the editors derive their data classes from it.
class TPageEditorData {
public:
    virtual ~TPageEditorData() = default;
    virtual void ReadXML(const TXMLNode& node, int64_t version) = 0;
    virtual void WriteXML(const TXMLNode& node) = 0;
};

using TPageDefList = TOwnedElementList<TPageDef>;

} // namespace woc
