#pragma once
// The document of a general photo product (cards, posters, canvases), built from the page
// templates of a catalogue product, its page class with the designer's view and background
// settings, the base of the calendar and DVD-show documents, and one offered book format.

#include "model/documents/multi_page_def.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TProductPageDef : public TPageDef {
public:
    explicit TProductPageDef(TModelObject* owner);
    ~TProductPageDef() override;

    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    std::unique_ptr<TPageDef> CreateCopy(TModelObject* owner) const override;
    // A new product page of the document that takes over this one (the page-copy form).
    std::unique_ptr<TProductPageDef> CopyForDocument(TMultiPageDef* document) const;

    QByteArray PageMaskFile;
    QByteArray DynamicBackgroundFile;
    int32_t PageMaskX = 0;
    int32_t PageMaskY = 0;
    bool IsCalendarPage = false;
    QByteArray DefaultBackgroundColor;
    // 0 none, 1 vertical, 2 horizontal.
    uint8_t DesignerScroll = 0;
    int32_t MaxViewWidth = 450;
    bool MaxViewFitted = false;
    int32_t MinViewWidth = 0;
    uint32_t PageBackgroundColor = 0x1FFFFFFF;
    bool FrameChildrenInDesigner = false;
    bool HideFrameInSinglePictureMode = false;
};

class TProductMultiPageDef : public TMultiPageDef {
public:
    TProductMultiPageDef();
    ~TProductMultiPageDef() override;

    void Assign(const TMultiPageDef* source, uint32_t flags) override;

    // Builds `pageCount` pages from one page template of the catalogue (a "conf" node).
    void LoadFromProductConf(const TXMLNode& templateNode, const QString& pictureBasePath, const QByteArray& maskFile,
                             int pageCount, const TFileCheck& check, const QString& sourceText);

    QByteArray MaskFile;
    int32_t MaskX = 0;
    int32_t MaskY = 0;
    uint8_t DesignerScroll = 0;
};

// Adds nothing; the base of the calendar and DVD-show documents.
class TCustomMultiPageDocument : public TMultiPageDef {
public:
    TCustomMultiPageDocument() = default;
};

// One book format the photo book editor offers for a page-count range.
struct TPhotobookSize {
    TPhotobookSize() = default;
    TPhotobookSize(int32_t minPages, int32_t maxSpineFontHeight, double spineWidth, const QString& name, int64_t price,
                   int32_t maxPages)
        : MinPageCount(minPages), MaxPageCount(maxPages), Price(price), Name(name), SpineWidth(spineWidth),
          MaxSpineFontHeight(maxSpineFontHeight)
    {
    }

    int32_t MinPageCount = 0;
    int32_t MaxPageCount = 0;
    // Fixed point x 10000; -1 when the price could not be found.
    int64_t Price = -1;
    QString Name;
    double SpineWidth = 0;
    int32_t MaxSpineFontHeight = 0;
};

// The offered book formats, sorted by their lowest page count.
class TPhotobookSizeList {
public:
    // Before the first entry with a larger MinPageCount; equal values keep their order.
    void Add(std::unique_ptr<TPhotobookSize> size);
    int Count() const { return static_cast<int>(m_items.size()); }
    TPhotobookSize* GetItem(int index) const;
    // The first entry whose range holds n, or none.
    TPhotobookSize* FindForPageCount(int n) const;
    // Of the entries reaching n pages, the one with the smallest MinPageCount, or none.
    TPhotobookSize* FindSmallestForPages(int n) const;

private:
    std::vector<std::unique_ptr<TPhotobookSize>> m_items;
};

// A reference from a document to one of its picture frames that survives page edits: locked to
// page, print-area and frame indices while the pages are rearranged, resolved again afterwards.
class TPictureReference {
public:
    // Registers itself with the document (none is allowed).
    explicit TPictureReference(TMultiPageDef* document);
    ~TPictureReference();
    TPictureReference(const TPictureReference&) = delete;
    TPictureReference& operator=(const TPictureReference&) = delete;

    bool IsLocked() const { return LockCount > 0; }
    void SetPicture(TPictureDef* picture);
    TPictureDef* GetPicture() const;
    void Lock(TMultiPageDef* document);
    void Unlock(TMultiPageDef* document);
    // Copies the indices; both must be locked.
    void Assign(const TPictureReference& source);

    TMultiPageDef* Document = nullptr;
    int32_t PageIndex = -1;
    int32_t PrintDefIndex = -1;
    int32_t PictureIndex = -1;
    TPictureDef* Picture = nullptr;
    int32_t LockCount = 0;
};

// Locks every reference before the document's pages are rearranged.
void AttachDocument(const TPictureReferenceList& references, TMultiPageDef* document);
// Resolves every reference again after the rearrangement.
void DetachDocument(const TPictureReferenceList& references, TMultiPageDef* document);
// The frame leaves its document for good: the references that name it no longer do (the next
// rearrangement would read it). A locked reference finds its frame by position and is left.
void ForgetFrameInReferences(const TPictureReferenceList& references, const TPictureDef* frame);
// A copy kept beside the document's pages (an undo step's copy of a frame or a page) is no frame
// of the document: the references its frames got by copying leave the document's list, which
// the document locks and resolves whenever its pages are rearranged.
void KeepCopyOutOfReferences(TGraphicDef& copy);
void KeepCopyOutOfReferences(TPageDef& copy);

} // namespace woc
