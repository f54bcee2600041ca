#pragma once
// A print area: one printable region of a page, the unit that is laid out, rendered and
// transferred to the lab. It owns what is placed on it: its background photo (the area's photo),
// picture frames, text labels, decorations, an optional vector panel and up to five cut
// rectangles, plus the layout's metadata. Its tag's low bits give its place on the page: bit 0
// left page, bit 1 right page, bit 2 double page.

#include "model/elements/area_def.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/photo_product_properties.h"
#include "model/elements/vector_panel_def.h"
#include "model/layout/quillmar_records.h"
#include "model/pages/cut_rect.h"

#include <QByteArray>
#include <QDate>
#include <QPoint>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TPageDef;
class TPictureMask;
struct TFileUsageEntry;

// The application's reading direction (a TBiDiMode) that labels take when they are inserted
// into a print area; the application sets it from its setting.
uint8_t GetApplicationBiDiMode();
void SetApplicationBiDiMode(uint8_t mode);

// Owning list of elements of one class, in drawing order.
template <class T>
class TOwnedElementList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // None for an index outside the list.
    T* GetItem(int index) const
    {
        return index >= 0 && index < Count() ? m_items[index].get() : nullptr;
    }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i) {
            if (m_items[i].get() == item)
                return i;
        }
        return -1;
    }
    // Inserts at the index, or appends for an index outside the list; returns the index.
    int Insert(std::unique_ptr<T> item, int index = -1)
    {
        if (index < 0 || index >= Count()) {
            m_items.push_back(std::move(item));
            return Count() - 1;
        }
        m_items.insert(m_items.begin() + index, std::move(item));
        return index;
    }
    std::unique_ptr<T> Extract(int index)
    {
        if (index < 0 || index >= Count())
            return nullptr;
        std::unique_ptr<T> item = std::move(m_items[index]);
        m_items.erase(m_items.begin() + index);
        return item;
    }
    void Delete(int index) { Extract(index); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

using TPictureDefList = TOwnedElementList<TPictureDef>;
using TLabelDefList = TOwnedElementList<TLabelDef>;

// Called with (sender print area, index) after a list changed.
using TPrintDefListEvent = std::function<void(TPrintDef*, int)>;

// How ResizeWithElements changes the sizes of the area's frames and labels.
enum TElementScaleMode : uint8_t {
    esmNone = 0,    // the sizes stay
    esmPerAxis = 1, // each axis by its own factor; an element that is not axis-aligned uniformly
    esmUniform = 2, // both axes by one factor
};

class TPrintDef : public TAreaDef {
public:
    explicit TPrintDef(TModelObject* owner);
    ~TPrintDef() override;

    TPrintDef* AsPrintDef() override { return this; }

    // ---- Overrides, in the order of declaration of the bases ----
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    bool HasContent() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;
    TSizeDef* GetReferenceArea() const override;
    int GetListIndex() const override;
    void ClearPhoto(bool freeElements = false) override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void DetachOnChange() override;
    bool IsTransferredWhole() const override;

    // ---- Queries ----
    TPageDef* GetPageDef() const;
    TMultiPageDef* GetDocument() const;
    bool IsLeftPage() const { return Tag & 0x1; }
    bool IsRightPage() const { return Tag & 0x2; }
    bool IsDoublePage() const { return Tag & 0x4; }
    bool IsCollagePage() const;
    bool CanChangeBackground() const;
    bool HasFixedLayoutPage() const;
    // The automatic-layout switch (also called the movable switch by the editors).
    bool IsOstrevoEnabled() const;
    bool CanEnableOstrevo() const;
    int GetIndex() const { return GetListIndex(); }
    // 0, 1 or 2: where the area stands in the document's reading order.
    int GetPositionIndex() const;
    bool IsEmpty(bool ignoreBackground) const;
    int CountFilledPictureDefs() const;
    int CountEmptyPictureDefs() const;
    bool HasCutRects() const;
    TLabelDef* GetFirstAutoTextLabel() const;
    TPhotoDef* FindPhotoByFileName(const QString& name) const;
    double GetDefaultElementSize() const;
    double GetDefaultLabelWidth() const;
    double GetDefaultLabelHeight() const;
    double GetPrintScale() const;

    // ---- Element editing (events fire only when set) ----
    // None makes a frame centred in the area, half its size. Returns the final index.
    int InsertPictureDef(std::unique_ptr<TPictureDef> frame, int index);
    // The label takes the application's reading direction first.
    int InsertLabelDef(std::unique_ptr<TLabelDef> label, int index);
    void DeletePictureDef(int index);
    void DeleteLabelDef(int index);
    void ClearPictureDefs(bool keepFirst);
    void ClearLabelDefs();
    void RemoveTransferSkipped();
    void MoveElements(float dx, float dy);
    void SetSizeShiftElements(double width, double height, const QPointF& offset);
    void AppendElementsFrom(const TPrintDef* source, double dx, double dy);
    void AppendElementsFrom(const TPrintDef* source) { AppendElementsFrom(source, 0, 0); }
    void AssignLayout(const TPrintDef* source);
    void ResetTransparency();
    void SetMaskForAllFrames(const TPictureMask* mask);
    void SetSharedImageOptimization(bool flag);
    void UpdateAutoTexts(const QDate& date);
    void SetBackgroundPhoto(const QString& file);
    // Puts the background, scaled by the factor into a new temporary JPEG unless the factor is 1,
    // into this area (or both areas of a shared background) and hands the file name back.
    QString SetBackgroundScale(const QString& file, double factor);
    void SetOstrevoEnabled(bool value);
    void SetListIndexOnce(int32_t index);
    void FileUsageChanged(const TFileUsageEntry& entry);
    // Rebuilds the copies of the document-wide labels that belong on this area.
    void SyncTemplateLabels();
    void RecordElementOrder();
    // Rebuilds the lists in recorded order; elements whose index is missing or repeated follow
    // at the end in list order.
    void RestoreElementOrder();
    // Created empty when absent.
    TCutRect* GetCutRect(uint8_t type);
    // None when absent.
    TCutRect* FindCutRect(uint8_t type) const;
    void SetCutRect(uint8_t type, std::unique_ptr<TCutRect> rect);
    void AssignCutRects(const std::array<TCutRect*, kCutTypeCount>& rects, bool isCover, bool isLeft);
    void FreeCutRects();

    // ---- Layout operations ----
    void ResizeWithElements(bool moveElements, TElementScaleMode scaleMode, double newWidth, double newHeight, bool offsetMode,
                            int8_t digits);
    std::unique_ptr<TPrintDef> ExtractCutOverlaps(const std::array<TCutRect*, kCutTypeCount>& rects) const;
    std::unique_ptr<TPrintDef> ExtractCutOverlaps() const;
    std::unique_ptr<TPrintDef> ExtractCutArea(uint8_t type);
    void MirrorCover();
    // The top-left corner for a new element of the size.
    void FindFreePlacement(QPointF& position, double width, double height, double startX, double startY) const;
    static void ComputeCascadePosition(const TSizeDef* area, TSizeDef* element, double marginX, double step,
                                       double marginY, double viewWidth, double viewHeight, double pointY,
                                       double pointX);
    void ClassifyPagePosition();
    void MakeFullPage();
    void MakeRightHalf();
    void MakeLeftHalf();
    // Adds the record's frames and labels after those the area holds.
    void LoadFromLayoutRecord(const TQuillmarLayoutRecord& record);

    float BrPAr = 0;
    bool OstrevoCreated = false;
    TLabelDefList LabelDefs;
    TPictureDefList PictureDefs;
    TPrintDefListEvent OnPictureDefInserted;
    TPrintDefListEvent OnLabelDefInserted;
    TPrintDefListEvent OnPictureDefDeleted;
    TPrintDefListEvent OnLabelDefDeleted;
    // 0 none, 1 "default_symmetric", 2 "withtext_symmetric", 3 "experimental", 4 "relaxed".
    uint8_t LayoutVariant = 0;
    bool WizardExclusive = false;
    bool ExcludeFromWizard = false;
    bool BackendPictureUnit = false;
    bool SharedImageOptimization = true;
    bool IsNettoLayout = false;
    bool IsDefaultLayout = false;
    bool OstrevoEnabled = true;
    QStringList ExclusiveProductIds;
    QStringList Keywords;
    int32_t CascadeCount = 0;
    QPoint CascadeOffset;
    bool HasBackground = true;
    std::unique_ptr<TVectorPanelDef> VectorPanel;
    bool FinishedInFreePageMode = false;
    int32_t LayoutId = -1;
    int32_t LayoutIndex = -1;
    int32_t ListIndex = -1;
    bool RightToLeftCover = false;
    std::array<std::unique_ptr<TCutRect>, kCutTypeCount> CutRects;

private:
    // What the area asks of its document (defined with the document classes).
    bool QueryAbort() const;
    void NotifyDocumentChanged();
    const TCutRect* GetPlacementCutRect() const;
    // Copies of the elements that pass the test, owned by a new area of the given size.
    template <class Test>
    std::unique_ptr<TPrintDef> CopyElementsIf(double width, double height, Test test, double dx, double dy) const;
};

using TPrintDefList = TOwnedElementList<TPrintDef>;

} // namespace woc
