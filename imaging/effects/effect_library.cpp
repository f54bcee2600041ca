/*
 * Keeps a table of effect classes and a lazily filled table of instances, both searched by
 * upper-cased key. A class must be registered before GetEffect can build from it; GetEffectLibrary
 * sees to that for the fixed kinds. LoadFromXML walks the file and, for each usable entry, fetches
 * or copies an instance, puts its key in a group and lets the instance read its own settings; the
 * sorting follows at the end. Class lookups take m_classLock, while instances and Groups are used
 * without it and so belong to one thread.
 */
#include "imaging/effects/effect_library.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/gdiplus_effects.h"
#include "imaging/effects/is3_effects.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace woc {

namespace {

constexpr char LoadTag[] = "EffectLibrary.LoadFromXML";

bool NameIs(const TXMLNode& node, const char* name)
{
    // The element test comes first, so text and comment nodes between the entries never match.
    return node.IsElement() && QString::fromUtf8(node.NodeName()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

std::runtime_error PlainError(const QString& text)
{
    return std::runtime_error(text.toUtf8().toStdString());
}

// True when the attribute is there and reads as the Boolean true; any other text is false.
bool IsCopyAttribute(const TXMLNode& node)
{
    try {
        // An unreadable value makes the entry an ordinary one instead of ending the whole load.
        return GetAttrBoolDef(node, "iscopy", false);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TEffectLibrary::TEffectLibrary() = default;
TEffectLibrary::~TEffectLibrary() = default;

void TEffectLibrary::RegisterEffectClass(const QByteArray& key, TEffectClassRef effectClass)
{
    std::lock_guard guard(m_classLock);
    const QByteArray folded = Fold(key);
    if (m_classIndex.contains(folded))
        throw std::runtime_error("Effect name is already registered");
    // The size before the append is the index of the new entry. Entries are never removed or
    // reordered, so a stored index stays valid.
    m_classIndex.insert(folded, static_cast<int>(m_classes.size()));
    m_classes.emplace_back(key, effectClass);
}

TEffectClassRef TEffectLibrary::FindClass(const QByteArray& key) const
{
    std::lock_guard guard(m_classLock);
    const int index = m_classIndex.value(Fold(key), -1);
    return index < 0 ? nullptr : m_classes[static_cast<size_t>(index)].second;
}

TAbstractImageEffect* TEffectLibrary::GetEffect(const QByteArray& key)
{
    const QByteArray folded = Fold(key);
    // Instances are looked up without the lock, which covers the class tables alone.
    if (TAbstractImageEffect* existing = m_instanceIndex.value(folded, nullptr))
        return existing;
    QByteArray registeredKey;
    TEffectClassRef effectClass = nullptr;
    {
        // The lock ends with this block, before Create runs. The mutex is not recursive, so a
        // constructor that asked the library for a class while it was held would deadlock.
        std::lock_guard guard(m_classLock);
        const int index = m_classIndex.value(folded, -1);
        if (index < 0)
            return nullptr;
        registeredKey = m_classes[static_cast<size_t>(index)].first;
        effectClass = m_classes[static_cast<size_t>(index)].second;
    }
    std::unique_ptr<TAbstractImageEffect> effect = effectClass->Create();
    // The name takes the spelling used at registration, not the caller's. IndexOfEffect later
    // finds the class through this name, so changing it breaks that lookup.
    effect->Name = registeredKey;
    // Taken before the move empties the pointer. The object lives on the heap, so this address
    // stays valid when m_instances grows.
    TAbstractImageEffect* raw = effect.get();
    m_instances.emplace_back(registeredKey, std::move(effect));
    m_instanceIndex.insert(folded, raw);
    return raw;
}

TAbstractImageEffect* TEffectLibrary::GetEffectByIndex(int index)
{
    // KeyAt releases the lock before GetEffect takes it again; holding it across both calls would
    // deadlock.
    const QByteArray key = KeyAt(index);
    return key.isEmpty() ? nullptr : GetEffect(key);
}

int TEffectLibrary::IndexOfEffect(const TAbstractImageEffect* effect) const
{
    if (!effect)
        return -1;
    std::lock_guard guard(m_classLock);
    return m_classIndex.value(Fold(effect->Name), -1);
}

TAbstractImageEffect* TEffectLibrary::FindEffectByContext(uint8_t context) const
{
    // Looks at instances made so far; a registered class that nobody has requested yet is not
    // found.
    for (const auto& [key, effect] : m_instances)
        if (effect->Context == context)
            return effect.get();
    return nullptr;
}

void TEffectLibrary::GetEffectsOfContext(uint8_t context, std::vector<TAbstractImageEffect*>& effects) const
{
    for (const auto& [key, effect] : m_instances)
        if (effect->Context == context)
            effects.push_back(effect.get());
}

QString TEffectLibrary::Translate(const QByteArray& key) const
{
    // The key itself is the fallback: a hook that leaves the text alone makes the key visible as
    // the text.
    QString text = Utf8ToWide(key);
    if (OnTranslate)
        OnTranslate(key, text);
    return text;
}

void TEffectLibrary::SetImageSizeForAll(int32_t width, int32_t height)
{
    for (auto& [key, effect] : m_instances)
        effect->SetImageSize(width, height);
}

int TEffectLibrary::KeyCount() const
{
    std::lock_guard guard(m_classLock);
    return static_cast<int>(m_classes.size());
}

QByteArray TEffectLibrary::KeyAt(int index) const
{
    std::lock_guard guard(m_classLock);
    if (index < 0 || index >= static_cast<int>(m_classes.size()))
        return {};
    return m_classes[static_cast<size_t>(index)].first;
}

TEffectGroup* TEffectLibrary::FindGroup(int32_t number) const
{
    for (const auto& group : Groups)
        if (group->Number == number)
            return group.get();
    return nullptr;
}

void TEffectLibrary::LoadFromXML(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path))
        throw PlainError(QStringLiteral("file does not exist (") + fileName + u')');
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(path);
    // A null document becomes an empty node, which fails the root test below and is reported as
    // wrong content.
    const TXMLNode root = document ? document->DocumentElement() : TXMLNode();
    if (!NameIs(root, "effects"))
        throw PlainError(QStringLiteral("wrong content (") + fileName + u')');
    if (root.GetAttribute("version") != u"1.0")
        throw PlainError(QStringLiteral("wrong file format (") + fileName + u')');

    // Failures above this point are raised without being stored as the last error. A failure
    // inside skips the remaining sorting, so groups may stay in file order.
    try {
        for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling())
            if (NameIs(child, "effect"))
                ReadEffectElement(child);

        // Stable sorting keeps file order among equals, here and for the keys below. Keys A, B, C
        // with ranks 2, 1, 1 end up as B, C, A.
        std::stable_sort(Groups.begin(), Groups.end(),
                         [](const auto& a, const auto& b) { return a->Number < b->Number; });
        for (auto& group : Groups) {
            // Ranks are looked up after all entries were read, since a later entry for the same
            // key can still change its instance. A key without an instance counts as rank 0.
            const auto rank = [this](const QByteArray& key) {
                const TAbstractImageEffect* effect = m_instanceIndex.value(Fold(key), nullptr);
                return effect ? effect->Rank : 0;
            };
            std::stable_sort(group->Keys.begin(), group->Keys.end(),
                             [&rank](const QByteArray& a, const QByteArray& b) { return rank(a) < rank(b); });
        }
    } catch (const std::exception& e) {
        QByteArray detail = e.what();
        if (const auto* woc = dynamic_cast<const EWOCException*>(&e))
            detail = woc->Message();
        SetLastWOCError(kErrorGeneral, LoadTag, detail);
        // Rethrows the caught object itself, so callers still see its original type.
        throw;
    }
}

void TEffectLibrary::ReadEffectElement(const TXMLNode& node)
{
    const bool isCopy = IsCopyAttribute(node);
    const QByteArray id = GetAttrStrDef(node, "id", {});
    // An entry without an id, or with an unregistered one below, is skipped silently and the load
    // goes on.
    if (id.isEmpty())
        return;
    TAbstractImageEffect* effect = GetEffect(id);
    if (!effect)
        return;
    if (isCopy) {
        // A fresh GUID gives the variant its own class entry and instance. The key differs at each
        // load, so it cannot be used to recognise the variant later.
        const QByteArray key = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
        RegisterEffectClass(key, effect->ClassType());
        // Builds a second instance from the class; settings already read into the first one are
        // not carried over.
        effect = GetEffect(key);
    }

    int32_t number = GetAttrIntDef(node, "group", 99);
    // Negative numbers share group 99 with entries that name no group, while 0 is kept as a group
    // of its own.
    if (number < 0)
        number = 99;
    TEffectGroup* group = FindGroup(number);
    if (!group) {
        Groups.push_back(std::make_unique<TEffectGroup>());
        group = Groups.back().get();
        group->Number = number;
    }
    // Uses the instance's name, which for a variant is the new key, not the id in the file. It is
    // added before ReadXML, so the key remains in the group if reading throws.
    group->Keys.append(effect->Name);

    effect->ReadXML(node, [this](const QByteArray& key) { return Translate(key); });
}

// The order here fixes the indexes seen by KeyAt and GetEffectByIndex: Negative is 0,
// SpinWaveTransform is 31, and variants from the effect file follow from 32. Insert a new kind at
// the end to keep existing indexes. A second call on the same library throws at the first key.
void RegisterStandardEffectClasses(TEffectLibrary& library)
{
    library.RegisterEffectClass(EffectKeys::Negative, EffectClassOf<TGdiPlusEffectNegative>());
    library.RegisterEffectClass(EffectKeys::Colorize, EffectClassOf<TGdiPlusEffectColorize>());
    library.RegisterEffectClass(EffectKeys::GrayScale, EffectClassOf<TGdiPlusEffectGrayScale>());
    library.RegisterEffectClass(EffectKeys::Mosaic, EffectClassOf<TGdiPlusEffectMosaic>());
    library.RegisterEffectClass(EffectKeys::Brightness, EffectClassOf<TIS3EffectBrightness>());
    library.RegisterEffectClass(EffectKeys::Contrast, EffectClassOf<TIS3EffectContrast>());
    library.RegisterEffectClass(EffectKeys::Gamma, EffectClassOf<TIS3EffectGamma>());
    library.RegisterEffectClass(EffectKeys::Sharpness, EffectClassOf<TIS3EffectSharpness>());
    library.RegisterEffectClass(EffectKeys::WaveForm, EffectClassOf<TIS3EffectWaveForm>());
    library.RegisterEffectClass(EffectKeys::MedianCut, EffectClassOf<TGdiPlusEffectMedianCut>());
    library.RegisterEffectClass(EffectKeys::RotateFlip, EffectClassOf<TGdiPlusEffectRotateFlip>());
    library.RegisterEffectClass(EffectKeys::RedEyeCorrection, EffectClassOf<TIS3EffectRedEyeCorrection>());
    library.RegisterEffectClass(EffectKeys::CropSelection, EffectClassOf<TGdiPlusEffectCropSelection>());
    library.RegisterEffectClass(EffectKeys::AdjustTint, EffectClassOf<TIS3EffectAdjustTint>());
    library.RegisterEffectClass(EffectKeys::SpinTransform, EffectClassOf<TIS3EffectSpinTransform>());
    library.RegisterEffectClass(EffectKeys::PerlinDisplacementTransform,
                                EffectClassOf<TIS3EffectPerlinDisplacementTransform>());
    library.RegisterEffectClass(EffectKeys::OilPaint, EffectClassOf<TIS3EffectOilPaint>());
    library.RegisterEffectClass(EffectKeys::Zoom, EffectClassOf<TIS3EffectZoom>());
    library.RegisterEffectClass(EffectKeys::LensTransform, EffectClassOf<TIS3EffectLensTransform>());
    library.RegisterEffectClass(EffectKeys::MarbleTransform, EffectClassOf<TIS3EffectMarbleTransform>());
    library.RegisterEffectClass(EffectKeys::Crackle, EffectClassOf<TIS3EffectCrackle>());
    library.RegisterEffectClass(EffectKeys::Gauze, EffectClassOf<TIS3EffectGauze>());
    library.RegisterEffectClass(EffectKeys::Stipple, EffectClassOf<TIS3EffectStipple>());
    library.RegisterEffectClass(EffectKeys::WatercolorTint, EffectClassOf<TIS3EffectWatercolorTint>());
    library.RegisterEffectClass(EffectKeys::ApplyMultiple, EffectClassOf<TBitmapEffectApplyMultiple>());
    library.RegisterEffectClass(EffectKeys::DuoTone, EffectClassOf<TIS3EffectDuoTone>());
    library.RegisterEffectClass(EffectKeys::Ripple, EffectClassOf<TIS3EffectRipple>());
    library.RegisterEffectClass(EffectKeys::WhiteBorder, EffectClassOf<TBitmapEffectWhiteBorder>());
    library.RegisterEffectClass(EffectKeys::AutoContrast, EffectClassOf<TGdiPlusEffectAutoContrast>());
    library.RegisterEffectClass(EffectKeys::WOWTransform, EffectClassOf<TIS3EffectWOWTransform>());
    library.RegisterEffectClass(EffectKeys::PinchTransform, EffectClassOf<TIS3EffectPinchTransform>());
    library.RegisterEffectClass(EffectKeys::SpinWaveTransform, EffectClassOf<TIS3EffectSpinWaveTransform>());
}

TEffectLibrary& GetEffectLibrary()
{
    // The pointer is set after registration has finished, and initialisation of a local static
    // runs once even with several threads, so no caller gets a half-filled library.
    static TEffectLibrary* const library = [] {
        static TEffectLibrary instance;
        RegisterStandardEffectClasses(instance);
        return &instance;
    }();
    return *library;
}

} // namespace woc
