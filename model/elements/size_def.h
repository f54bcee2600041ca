#pragma once
// The base of every element of a product document (photos, decorations, frames, labels, vector
// panels, print areas, pages): its rectangle in product millimetres as a centre and a size, the
// link to its owner, its decorations, usage flags, name, tag, change event and XML attributes,
// and the virtual operations through which documents walk their element trees.
//
// Geometry: doubles in product millimetres, x right, y down; a centre is measured from the
// top-left corner of the owner's area. HSize/VSize are the unrotated size; the virtual getters
// give the axis-aligned box in the owner. Values keep full precision; XML rounds to 2 decimals.

#include "foundation/xml/xml_dom.h"
#include "model/elements/model_object.h"
#include "model/elements/param_declaration.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TDecoDef;
class TSizeDef;

// Bits of the flags of Assign, shared by every element class.
enum TAssignFlag : uint32_t {
    // Stop before the element's identity: Serial and SkipOnTransfer stay.
    afSkipIdentity = 0x1,
    // Photos: the geometry of the photo stays (used with page copies).
    afKeepPhotoPlacement = 0x2,
    // Graphic elements: copy the saved centre and size too.
    afCopySavedBounds = 0x20,
    // Areas from a print area: take the photo only when this one has no file.
    afPhotoOnlyWhenEmpty = 0x40,
    // A backup copy made for a mouse edit.
    afBackup = 0x80,
    // Usage, Name and Serial stay as they are.
    afKeepUsage = 0x200,
    afKeepName = 0x400,
    afKeepSerial = 0x800,
};

// Modes of TFileCheck.
enum TFileCheckMode : uint8_t {
    fcmNone = 0,    // no check
    fcmCollect = 1, // collect the missing files in Files
    fcmFail = 2,    // a missing file raises 99997 "PD.SD.DICMF"
};

// The missing-file check handed to CheckFiles and LoadFrom.
struct TFileCheck {
    uint8_t Mode = fcmNone;
    // The list that collects missing files; none is allowed.
    QStringList* Files = nullptr;
};

// What SaveTo hands down to the element writers.
struct TSaveParams {
    // Folder into which writers place picture files; empty saves no files.
    QString PictureFolder;
    // 1, 2 or 3 (the product's dimension calculation mode) and the extents modes 2 and 3 need.
    uint8_t DimensionCalculationMode = 1;
    double ExtentH = 0;
    double ExtentV = 0;
    // 0x1 write files, 0x4 render frames instead of copying, 0x8 JPEG 2000, 0x20 keep the fit mode.
    uint8_t TransferFlags = 0;
    bool TempPicturesOnly = false;
    // Progress range; -1 disables progress.
    float ProgressFrom = -1;
    float ProgressTo = -1;
    std::function<void(float)> OnProgress;
    // Running byte count of the stored files; none is allowed.
    int64_t* SizeTotal = nullptr;
    float OutputScale = 1;
    // Pixels per millimetre at most; 0 or less means 1000.
    double ResolutionLimit = 0;
    // Every picture file the writers keep in the folder (full names); none is allowed. The
    // document saver deletes the other files of the folder: a list, unlike the read-only mark,
    // also holds on media that keep no permissions.
    QStringList* KeptFiles = nullptr;
    // The element writes the format version on its own node: SaveTo sets it; the children an
    // element writes never carry it (a document carries it on its root alone).
    bool WriteVersion = false;
};

// The parameters an element hands to the writers of its children.
inline TSaveParams ChildSaveParams(const TSaveParams& params)
{
    TSaveParams children = params;
    children.WriteVersion = false;
    return children;
}

// The single change handler of an element: (sender, flag).
using TSizeDefChangeEvent = std::function<void(TSizeDef*, bool)>;

// Owning list of decorations.
class TDecoDefList {
public:
    TDecoDefList();
    ~TDecoDefList();
    TDecoDefList(const TDecoDefList&) = delete;
    TDecoDefList& operator=(const TDecoDefList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TDecoDef* GetItem(int index) const;
    // Appends and takes ownership; returns the index.
    int Add(std::unique_ptr<TDecoDef> item);
    void Insert(int index, std::unique_ptr<TDecoDef> item);
    void Delete(int index);
    std::unique_ptr<TDecoDef> Extract(int index);
    void Clear();

private:
    std::vector<std::unique_ptr<TDecoDef>> m_items;
};

class TSizeDef : public TModelObject {
public:
    explicit TSizeDef(TModelObject* owner);
    ~TSizeDef() override;
    TSizeDef(const TSizeDef&) = delete;
    TSizeDef& operator=(const TSizeDef&) = delete;

    TSizeDef* AsSizeDef() override { return this; }

    // ---- Virtual operations, in their order of declaration ----
    virtual double GetHCenter() const;
    virtual double GetVCenter() const;
    virtual double GetHSize() const;
    virtual double GetVSize() const;
    // Store and fire OnChange(true) only when the value differs.
    virtual void SetHSize(double value);
    virtual void SetVSize(double value);
    // Replaces the one handler; an empty one detaches it.
    virtual void SetOnChange(const TSizeDefChangeEvent& handler);
    virtual void CheckFiles(const TFileCheck& check);
    // Fires OnChange(true) when a handler is set.
    virtual void Changed();
    // Reads the base attributes; `version` is the document's format version x 10000, replaced
    // by the node's own "version" when it has one.
    virtual void ReadXML(const TXMLNode& node, int64_t& version);
    virtual void WriteXML(const TXMLNode& node, bool writeVersion);
    // Each class writes its own node and files.
    virtual void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) = 0;
    // The virtual constructor: a new element of the same class with that owner.
    virtual std::unique_ptr<TSizeDef> Create(TModelObject* owner) const = 0;
    // Two hooks without arguments, empty and not overridden.
    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    // Document parameters (pages apply them).
    virtual void SetParamValue(int declarationIndex, const QString& value);
    // The choices of a parameter (caption, value and target of each), none when the element
    // has none. The list belongs to the caller.
    virtual std::unique_ptr<TParamChoiceList> GetParamChoices(const QString& name);
    virtual QString GetParamDefault(const QString& name);
    virtual QString GetParamValue(const QString& name);
    // True when the element refers to a picture file that does not exist, adding its name to
    // the list when one is given.
    virtual bool CollectMissingFiles(QStringList* files) = 0;
    // The number of the element's own picture files that go with the document.
    virtual int CountPictureFiles() = 0;
    // Copies an element (see TAssignFlag); subclasses copy their own fields first, then call this.
    virtual void Assign(const TSizeDef* source, uint32_t flags);
    // Reads the element from its node, then runs CheckFiles.
    virtual void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) = 0;
    virtual QPointF OuterToClient(const QPointF& point) const;
    virtual QPointF ClientToOuter(const QPointF& point) const;
    virtual bool HasContent() const;
    // Kind 0 or 2: a photo with a print-quality warning; 1: a text label with a warning.
    virtual TSizeDef* FindElementWithWarning(uint8_t kind);

    // ---- Non-virtual operations ----
    void SetHCenter(double value);
    void SetVCenter(double value);
    double GetLeft() const;
    double GetTop() const;
    // (left, top, right, bottom) as a rectangle.
    QRectF GetRect() const;
    // (0, 0, GetHSize, GetVSize).
    QRectF GetLocalRect() const;
    // Area elements: the element's rectangle and its print area's overlap with a positive area.
    bool IntersectsPrintArea() const;
    // InternalSaveTo with the version flag set; failures re-raised tagged
    // "ProductDef.TSizeDef.SaveTo".
    void SaveTo(const TXMLNode& node, const TSaveParams& params);
    TMultiPageDef* GetOwnerDocument() const;
    TPageDef* GetOwnerPage() const;
    // Usage 0, or bit 0 set and bit 2 clear.
    bool IsRenderable() const;
    // Grow one edge by d mm keeping the opposite edge; new values rounded to a multiple of
    // 10^digits (halves to even); the size goes through the virtual setter.
    void GrowBottom(int digits, double d);
    void GrowTop(int digits, double d);
    void GrowRight(int digits, double d);
    void GrowLeft(int digits, double d);
    // Inserts at the index, or appends for an index outside the list; returns the index.
    int InsertDecoration(std::unique_ptr<TDecoDef> decoration, int index);

    // The serial the next element will get.
    static int32_t PeekNextSerial();
    // Gives an element the serial of another, so that a moved copy stays the same element for
    // its references; nothing for none.
    static void SetSerial(TSizeDef* element, int32_t value);
    // Names this object among every element the process ever made: unlike the serial it is never
    // copied, so a new element at the address of a freed one is told apart from it.
    uint64_t InstanceId() const { return m_instanceId; }

    // ---- Fields ----
    TModelObject* Owner = nullptr;
    double HCenter = 0;
    double VCenter = 0;
    double HSize = 0;
    double VSize = 0;
    int32_t Tag = 0;
    QByteArray TagString;
    bool FixedPos = false;
    TSizeDefChangeEvent OnChange;
    bool SkipOnTransfer = false;
    TDecoDefList Decorations;
    int32_t Serial = 0;
    QByteArray Name;
    uint8_t Usage = 0;

protected:
    // Fires OnChange(flag) when a handler is set.
    void FireChange(bool flag);
    // The usage of the nearest print area above the element, 0 without one.
    uint8_t InheritedUsage() const;

private:
    uint64_t m_instanceId;
};

} // namespace woc
