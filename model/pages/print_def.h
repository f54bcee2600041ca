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
#include "model/pages/cut_rect.h"

#include <QByteArray>
#include <QPoint>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TPageDef;
// One layout of the automatic-layout library's result (defined with the library's binding).
struct TLayoutRecord;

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
    // The automatic-layout switch (also called the movable switch by the editors).
    bool IsOstrevoEnabled() const;
    void SetOstrevoEnabled(bool value);
    TCutRect* GetCutRect(uint8_t type) const;
    void SetCutRect(uint8_t type, std::unique_ptr<TCutRect> rect);

    // ---- Layout operations ----
    void ResizeWithElements(bool moveElements, uint8_t scaleMode, double newWidth, double newHeight, uint8_t offsetMode,
                            int digits);
    std::unique_ptr<TPrintDef> ExtractCutOverlaps(const std::array<TCutRect*, kCutTypeCount>& rects) const;
    std::unique_ptr<TPrintDef> ExtractCutOverlaps() const;
    std::unique_ptr<TPrintDef> ExtractCutArea(uint8_t type);
    void MirrorCover();
    bool FindFreePlacement(QPointF& position, double width, double height, double startX, double startY) const;
    void ClassifyPagePosition();
    void MakeFullPage();
    void MakeRightHalf();
    void MakeLeftHalf();
    // Adds the record's frames and labels after those the area holds.
    void LoadFromLayoutRecord(const TLayoutRecord& record);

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
};

using TPrintDefList = TOwnedElementList<TPrintDef>;

} // namespace woc
