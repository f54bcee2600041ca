/*
 * Implements the common part of document elements: the stored rectangle with its change event, the
 * XML attributes, copying, and the owning list of decorations. Setters store a value and fire the
 * event with true, while ReadXML and Assign write the fields directly and fire once with false.
 * Questions about the surroundings (inherited usage, page, document) are answered by climbing the
 * Owner links, so an element must have its owner before it is read. Saving enters through SaveTo,
 * which switches the version on and hands over to the subclass's InternalSaveTo.
 */
#include "model/elements/size_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/deco_def.h"
#include "foundation/errors/woc_error.h"
#include "model/elements/model_helpers.h"

#include <algorithm>
#include <atomic>

namespace woc {

namespace {

// One counter for every element of the process; the first element gets 1.
std::atomic<int32_t> g_nextSerial{1};
// Separate from the serial counter because serials are overwritten by Assign and SetSerial, while
// this number stays with its object.
std::atomic<uint64_t> g_nextInstance{1};

// The format version every document is saved with (1.1, fixed point x 10000).
constexpr int64_t kSavedFormatVersion = 11000;

// A fixed-point value (x 10000) as a currency text: "1.1", "2", "-0.0001".
QString CurrencyText(int64_t value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t from overflowing.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    QString text = QString::number(magnitude / 10000);
    // The padding keeps leading zeros of the fraction: 10001 gives 1 and "0001", so "1.0001". With
    // 11000 the fraction "1000" is trimmed to "1" and the text is "1.1"; with 20000 nothing is
    // left and the point is dropped too.
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TDecoDefList::TDecoDefList() = default;
// Defined here, where deco_def.h is included, because the header only declares TDecoDef and
// unique_ptr needs the complete type to delete it.
TDecoDefList::~TDecoDefList() = default;

TDecoDef* TDecoDefList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[index].get();
}

int TDecoDefList::Add(std::unique_ptr<TDecoDef> item)
{
    m_items.push_back(std::move(item));
    return Count() - 1;
}

void TDecoDefList::Insert(int index, std::unique_ptr<TDecoDef> item)
{
    // An index outside the list goes to the nearer end: -3 inserts at the front, 9 in a list of
    // three appends.
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, std::move(item));
}

void TDecoDefList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

std::unique_ptr<TDecoDef> TDecoDefList::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Ownership moves out first, so that the erase removes an empty slot and not the decoration.
    std::unique_ptr<TDecoDef> item = std::move(m_items[index]);
    m_items.erase(m_items.begin() + index);
    return item;
}

void TDecoDefList::Clear()
{
    m_items.clear();
}

// ---------------------------------------------------------------------------------------------

TSizeDef::TSizeDef(TModelObject* owner)
    : Owner(owner), Serial(g_nextSerial.fetch_add(1)), m_instanceId(g_nextInstance.fetch_add(1))
{
}

TSizeDef::~TSizeDef() = default;

int32_t TSizeDef::PeekNextSerial()
{
    return g_nextSerial.load();
}

void TSizeDef::SetSerial(TSizeDef* element, int32_t value)
{
    if (element)
        element->Serial = value;
}

double TSizeDef::GetHCenter() const
{
    return HCenter;
}

double TSizeDef::GetVCenter() const
{
    return VCenter;
}

double TSizeDef::GetHSize() const
{
    return HSize;
}

double TSizeDef::GetVSize() const
{
    return VSize;
}

// The flag tells the handler the kind of change: true from the setters and Changed, false after
// the element was filled as a whole by ReadXML or Assign.
void TSizeDef::FireChange(bool flag)
{
    if (OnChange)
        OnChange(this, flag);
}

void TSizeDef::SetHSize(double value)
{
    // The comparison is exact, without a tolerance, so even a tiny difference fires the event;
    // setting the same value again stays silent.
    if (HSize == value)
        return;
    HSize = value;
    FireChange(true);
}

void TSizeDef::SetVSize(double value)
{
    if (VSize == value)
        return;
    VSize = value;
    FireChange(true);
}

void TSizeDef::SetHCenter(double value)
{
    if (HCenter == value)
        return;
    HCenter = value;
    FireChange(true);
}

void TSizeDef::SetVCenter(double value)
{
    if (VCenter == value)
        return;
    VCenter = value;
    FireChange(true);
}

void TSizeDef::SetOnChange(const TSizeDefChangeEvent& handler)
{
    OnChange = handler;
}

void TSizeDef::CheckFiles(const TFileCheck& check)
{
    switch (check.Mode) {
    case fcmCollect:
        if (check.Files) {
            CollectMissingFiles(check.Files);
        } else {
            // Nobody asked for the names: collect into a list that nobody sees.
            QStringList unused;
            CollectMissingFiles(&unused);
        }
        break;
    case fcmFail:
        // Only the yes or no matters here, so no list is passed; the first element with a missing
        // file ends the operation by exception.
        if (CollectMissingFiles(nullptr))
            throw EWOCException::CreateCode(kErrorMissingPicture, "PD.SD.DICMF");
        break;
    default:
        break;
    }
}

void TSizeDef::Changed()
{
    FireChange(true);
}

uint8_t TSizeDef::InheritedUsage() const
{
    TModelObject* owner = Owner;
    while (owner) {
        // The page test comes before the element test because a page is an element as well; a page
        // reached before a print area means there is nothing to inherit.
        if (owner->AsPageDef())
            return 0;
        TSizeDef* element = owner->AsSizeDef();
        if (!element)
            return 0;
        if (owner->AsPrintDef())
            return element->Usage;
        owner = element->Owner;
    }
    return 0;
}

void TSizeDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        HCenter = GetAttrFloatDef(node, "client_h_center", 0);
        VCenter = GetAttrFloatDef(node, "client_v_center", 0);
        HSize = GetAttrFloatDef(node, "client_h_size", 0);
        VSize = GetAttrFloatDef(node, "client_v_size", 0);
        Tag = GetAttrIntDef(node, "tag", 0);
        TagString = GetAttrStrDef(node, "tag_string", QByteArray());
        FixedPos = GetAttrBoolDef(node, "fixed_pos", false);
        // The incoming version serves as the default, so a node without the attribute leaves it
        // unchanged: 11000 becomes 1.1 and is rounded back to 11000. Rounding is needed because
        // 1.1 has no exact binary form.
        version = Round64(static_cast<long double>(GetAttrFloatDef(node, "version", double(version) / 10000.0)) * 10000.0L);
        // Either attribute name sets the flag on reading; WriteXML uses only "skip_on_transfer".
        SkipOnTransfer = GetAttrBoolDef(node, "skip_page_on_transfer", false) || GetAttrBoolDef(node, "skip_on_transfer", false);
        Name = GetAttrStrDef(node, "name", QByteArray());
        Usage = static_cast<uint8_t>(GetAttrIntDef(node, "usage", 0));
        // A usage of 0 counts as not given and is taken from the print area above, which must
        // therefore have its own Usage already.
        if (Usage == 0)
            Usage = InheritedUsage();
        FireChange(false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TSizeDef.ReadXML");
    }
}

void TSizeDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        SetAttrFloat(node, "client_h_center", HCenter, 2);
        SetAttrFloat(node, "client_v_center", VCenter, 2);
        SetAttrFloat(node, "client_h_size", HSize, 2);
        SetAttrFloat(node, "client_v_size", VSize, 2);
        SetAttrInt(node, "tag", Tag, true);
        SetAttrStr(node, "tag_string", TagString, true);
        SetAttrBool(node, "fixed_pos", FixedPos, true);
        SetAttrBool(node, "skip_on_transfer", SkipOnTransfer, true);
        SetAttrStr(node, "name", Name, true);
        SetAttrInt(node, "usage", Usage, true);
        // This is the fixed version of the format being written, not the one the document was read
        // with.
        if (writeVersion)
            TXMLNode(node).SetAttribute("version", CurrencyText(kSavedFormatVersion));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TSizeDef.WriteXML");
    }
}

void TSizeDef::SetParamValue(int, const QString&) {}

std::unique_ptr<TParamChoiceList> TSizeDef::GetParamChoices(const QString&)
{
    return nullptr;
}

QString TSizeDef::GetParamDefault(const QString&)
{
    return QString();
}

QString TSizeDef::GetParamValue(const QString&)
{
    return QString();
}

void TSizeDef::Assign(const TSizeDef* source, uint32_t flags)
{
    // Assigning an element to itself would free the decorations it copies from.
    if (!source || source == this)
        return;
    HCenter = source->HCenter;
    VCenter = source->VCenter;
    HSize = source->HSize;
    VSize = source->VSize;
    Tag = source->Tag;
    TagString = source->TagString;
    FixedPos = source->FixedPos;
    if (!(flags & afKeepName))
        Name = source->Name;
    if (!(flags & afKeepUsage))
        Usage = source->Usage;
    // The handler runs while the old decorations are still in the list, and before Serial and
    // SkipOnTransfer are copied.
    FireChange(false);

    Decorations.Clear();
    for (int i = 0; i < source->Decorations.Count(); ++i) {
        // Each copy gets this element as its owner and the same flags, so both elements own
        // separate decorations.
        auto decoration = std::make_unique<TDecoDef>(this);
        decoration->Assign(source->Decorations.GetItem(i), flags);
        Decorations.Add(std::move(decoration));
    }

    // Decorations have been replaced by now even with this flag; it holds back just the serial and
    // the transfer flag, whereas afKeepSerial holds back the serial alone.
    if (flags & afSkipIdentity)
        return;
    if (!(flags & afKeepSerial))
        Serial = source->Serial;
    SkipOnTransfer = source->SkipOnTransfer;
}

QPointF TSizeDef::OuterToClient(const QPointF& point) const
{
    return point;
}

QPointF TSizeDef::ClientToOuter(const QPointF& point) const
{
    return point;
}

bool TSizeDef::HasContent() const
{
    return false;
}

TSizeDef* TSizeDef::FindElementWithWarning(uint8_t)
{
    return nullptr;
}

double TSizeDef::GetLeft() const
{
    // Going through the virtual getters makes the edges follow a subclass that reports another box
    // than the stored fields. Centre 100 and size 40 give 80.
    return GetHCenter() - GetHSize() / 2;
}

double TSizeDef::GetTop() const
{
    return GetVCenter() - GetVSize() / 2;
}

QRectF TSizeDef::GetRect() const
{
    const double left = GetLeft();
    const double top = GetTop();
    return QRectF(QPointF(left, top), QPointF(left + GetHSize(), top + GetVSize()));
}

QRectF TSizeDef::GetLocalRect() const
{
    return QRectF(0, 0, GetHSize(), GetVSize());
}

void TSizeDef::SaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        // The caller's parameters are constant and may serve other elements, so the version flag
        // is set on a copy.
        TSaveParams own = params;
        own.WriteVersion = true;
        InternalSaveTo(node, own);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TSizeDef.SaveTo");
    }
}

TMultiPageDef* TSizeDef::GetOwnerDocument() const
{
    // The climb starts at the owner, so an element is never its own answer; it ends with null at
    // the first owner that is not an element.
    TModelObject* owner = Owner;
    while (owner) {
        if (TMultiPageDef* document = owner->AsMultiPageDef())
            return document;
        TSizeDef* element = owner->AsSizeDef();
        if (!element)
            return nullptr;
        owner = element->Owner;
    }
    return nullptr;
}

TPageDef* TSizeDef::GetOwnerPage() const
{
    TModelObject* owner = Owner;
    while (owner) {
        if (TPageDef* page = owner->AsPageDef())
            return page;
        TSizeDef* element = owner->AsSizeDef();
        if (!element)
            return nullptr;
        owner = element->Owner;
    }
    return nullptr;
}

bool TSizeDef::IsRenderable() const
{
    // Usage 1 and 3 pass; 2 fails for lack of bit 0, and 5 fails because bit 2 is set.
    return Usage == 0 || ((Usage & 0x1) && !(Usage & 0x4));
}

void TSizeDef::GrowBottom(int digits, double d)
{
    // Moving the centre by half the growth keeps the top edge: centre 50 and size 20 (40 to 60)
    // grown by 10 give centre 55 and size 30 (40 to 70). Both values are computed from the stored
    // fields before either setter runs, because a change handler may run between the two.
    const double center = RoundTo(VCenter + d / 2, digits);
    const double size = RoundTo(VSize + d, digits);
    SetVCenter(center);
    SetVSize(size);
}

void TSizeDef::GrowTop(int digits, double d)
{
    // The centre moves up here, which keeps the bottom edge: centre 50 and size 20 grown by 10
    // give 45 and 30, so 30 to 60. A negative d shrinks the element from the same side.
    const double center = RoundTo(VCenter - d / 2, digits);
    const double size = RoundTo(VSize + d, digits);
    SetVCenter(center);
    SetVSize(size);
}

void TSizeDef::GrowRight(int digits, double d)
{
    const double center = RoundTo(HCenter + d / 2, digits);
    const double size = RoundTo(HSize + d, digits);
    SetHCenter(center);
    SetHSize(size);
}

void TSizeDef::GrowLeft(int digits, double d)
{
    const double center = RoundTo(HCenter - d / 2, digits);
    const double size = RoundTo(HSize + d, digits);
    SetHCenter(center);
    SetHSize(size);
}

int TSizeDef::InsertDecoration(std::unique_ptr<TDecoDef> decoration, int index)
{
    // Unlike TDecoDefList::Insert, a negative index appends instead of going to the front. The
    // result is the real position: index 9 with three decorations returns 3.
    if (index < 0 || index >= Decorations.Count())
        return Decorations.Add(std::move(decoration));
    Decorations.Insert(index, std::move(decoration));
    return index;
}

} // namespace woc
