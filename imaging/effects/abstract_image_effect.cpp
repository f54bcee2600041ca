/*
 * Runs picture effects for the editor, singly or as a chain. Execute is the common path: it asks
 * CanApply, clears Cancelled, lets the kind do its work in Apply and returns the verdict of
 * CheckResult. Three engine bases supply those steps for their own working picture, which the
 * caller must set before Execute. Progress travels back through OnProgress, whose cancel flag ends
 * up in Cancelled. ApplyEffectsToBitmap strings effects together, handing the working picture from
 * one to the next and converting where the engine changes.
 */
#include "imaging/effects/abstract_image_effect.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils_gdiplus.h"

#include <QElapsedTimer>

#include <cmath>

namespace woc {

namespace {

// Pictures of more pixels than this are worth timing: tiny preview tiles would make every effect
// look fast.
constexpr int64_t TimedPixelCount = 20000;

bool WorthTiming(int64_t width, int64_t height)
{
    // The 64-bit parameters keep the product from overflowing for large pictures. The limit itself
    // does not count: 200 x 100 is exactly 20000 and is not timed.
    return width * height > TimedPixelCount;
}

double ScaleOfHeight(int32_t workingHeight, int32_t referenceHeight)
{
    // A working copy 600 high of a picture 2400 high gives 0.25. Without a reference height the
    // picture counts as full size, which also avoids dividing by zero.
    return referenceHeight > 0 ? static_cast<double>(workingHeight) / referenceHeight : 1.0;
}

bool NameIs(const TXMLNode& node, const char* name)
{
    return node.IsElement() && QString::fromUtf8(node.NodeName()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Bitmap <-> RGB picture conversions of this thread (a test watches the chains with it).
thread_local int64_t t_bitmapConversions = 0;

} // namespace

TEffectContext ContextFromText(const QString& text)
{
    // The position in this list is cast to TEffectContext, so the order must match the enum
    // values: "RedEyeRemoval" matches index 2, which is ecRedEyeRemoval. A new context needs its
    // text here at its enum value and a higher loop bound.
    static const char* const names[] = {"effects", "enhancement", "redeyeremoval", "cutting", "contrast"};
    for (int i = 0; i < 5; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TEffectContext>(i);
    return ecNone;
}

// ---------------------------------------------------------------------------------------------
// TAbstractImageEffect

TAbstractImageEffect::~TAbstractImageEffect() = default;

void TAbstractImageEffect::InitOptions()
{
    Options.Clear();
}

void TAbstractImageEffect::SetProgressHandler(TImageProgressEvent event)
{
    OnProgress = std::move(event);
}

double TAbstractImageEffect::GetScale() const
{
    return 1.0;
}

bool TAbstractImageEffect::Execute()
{
    // On this early return nothing is touched, so Cancelled, Succeeded and Duration still describe
    // the previous run.
    if (!CanApply())
        return false;
    Cancelled = false;
    QElapsedTimer timer;
    timer.start();
    Apply();
    // Runs on small pictures keep the earlier Duration. The time is in whole milliseconds, so a
    // measured run below 1 ms stores 0, which reads as never measured.
    if (ShouldTime())
        Duration = static_cast<int32_t>(timer.elapsed());
    return CheckResult();
}

bool TAbstractImageEffect::Equals(const TAbstractImageEffect& effect) const
{
    // Comparing pointers is enough because EffectClassOf holds one static record per class.
    if (effect.ClassType() != ClassType() || effect.Options.Count() != Options.Count())
        return false;
    for (int i = 0; i < Options.Count(); ++i) {
        if (Options[i].DisplayName.compare(effect.Options[i].DisplayName, Qt::CaseInsensitive) != 0 ||
            Options[i].Value != effect.Options[i].Value)
            return false;
    }
    return true;
}

std::unique_ptr<TAbstractImageEffect> TAbstractImageEffect::Clone() const
{
    // Every key of the library names the class of its instance (copies are registered with the
    // class of their original), so the effect's own class is the class registered under Name.
    std::unique_ptr<TAbstractImageEffect> clone = ClassType()->Create();
    for (int i = 0; i < Options.Count(); ++i) {
        // The constructor has already made the options of the class; this adds entries only when
        // the original has gained more since then.
        if (i >= clone->Options.Count())
            clone->Options.Add(std::make_unique<TEffectOption>());
        clone->Options[i].Assign(Options[i]);
    }
    clone->Flags = Flags;
    clone->Duration = Duration;
    clone->ReferenceWidth = ReferenceWidth;
    clone->ReferenceHeight = ReferenceHeight;
    clone->Name = Name;
    clone->Rank = Rank;
    // Runs last, so a kind can rely on the options and common fields being in place. Fields not
    // copied above, such as OnProgress, SelectionRect and PreviewMode, keep what the constructor
    // gave them unless the kind copies them here.
    AssignExtrasTo(*clone);
    return clone;
}

void TAbstractImageEffect::AssignExtrasTo(TAbstractImageEffect&) const {}

void TAbstractImageEffect::ReadXML(const TXMLNode& node, const TEffectTextTranslator& translate)
{
    const auto text = [&translate](const QByteArray& key) { return translate ? translate(key) : Utf8ToWide(key); };
    if (node.HasAttribute("dispname"))
        SetDisplayName(text(GetAttrStrDef(node, "dispname", {})));
    if (node.HasAttribute("context"))
        Context = ContextFromText(GetAttrWideStrDef(node, "context", {}));
    // The current value serves as the fallback, so a missing attribute leaves the field as it was.
    // The option fields below work the same way.
    Rank = GetAttrIntDef(node, "rank", Rank);

    for (TXMLNode options = node.FirstChild(); options; options = options.NextSibling()) {
        if (!NameIs(options, "options"))
            continue;
        // Called before the option elements are read, so any change a kind makes to Options here
        // already counts when the indexes below are checked.
        ReadOptionsElement(options);
        for (TXMLNode element = options.FirstChild(); element; element = element.NextSibling()) {
            if (!NameIs(element, "option") || !element.HasAttribute("index"))
                continue;
            const int32_t index = GetAttrIntDef(element, "index", -1);
            // The file can only adjust options that already exist; an element whose index is out
            // of range is skipped without an error.
            if (index < 0 || index >= Options.Count())
                continue;
            TEffectOption& option = Options[index];
            // Applied in this order: a later attribute wins over what an earlier one set.
            if (element.HasAttribute("defaultvalue"))
                option.SetDefault(GetAttrIntDef(element, "defaultvalue", option.DefaultValue));
            // With defaultvalue="50" and value="30" the option ends at Value 30, whatever
            // SetDefault did to it before.
            option.Value = GetAttrIntDef(element, "value", option.Value);
            option.RangeLow = GetAttrIntDef(element, "rangelow", option.RangeLow);
            option.RangeHigh = GetAttrIntDef(element, "rangehigh", option.RangeHigh);
            option.Steps = GetAttrIntDef(element, "steps", option.Steps);
            option.SliderStyle = GetAttrStrDef(element, "sliderstyle", option.SliderStyle);
            if (element.HasAttribute("dispname"))
                option.DisplayName = text(GetAttrStrDef(element, "dispname", {}));
            if (element.HasAttribute("hint"))
                option.Hint = text(GetAttrStrDef(element, "hint", {}));
            option.Hide = GetAttrBoolDef(element, "hide", option.Hide);
            option.PreviewValue = GetAttrIntDef(element, "previewvalue", option.PreviewValue);
            if (element.HasAttribute("limitrangehighrel"))
                option.LimitRangeHighRel = GetAttrFloatDef(element, "limitrangehighrel", 0);
        }
    }
}

void TAbstractImageEffect::ReadOptionsElement(const TXMLNode&) {}

void TAbstractImageEffect::SetImageSize(int32_t width, int32_t height)
{
    for (auto& option : Options)
        option->LimitRangeHigh(width, height);
}

void TAbstractImageEffect::UsePreviewValues()
{
    // The flag stays set afterwards: ResetToDefaults changes the values but not PreviewMode.
    PreviewMode = true;
    for (auto& option : Options)
        option->Value = option->PreviewValue;
}

void TAbstractImageEffect::ResetToDefaults()
{
    for (auto& option : Options)
        option->ResetToDefault();
}

TEffectOption& TAbstractImageEffect::AddOption(const QString& displayName, int32_t steps, int32_t rangeLow,
                                               int32_t rangeHigh, int32_t defaultValue)
{
    return Options.Add(std::make_unique<TEffectOption>(displayName, steps, rangeLow, rangeHigh, defaultValue));
}

void TAbstractImageEffect::RelayProgress(TImageProgress& record)
{
    if (OnProgress)
        OnProgress(record);
    // Read after the handler has run, since the handler signals a stop by setting the flag in the
    // record.
    Cancelled = record.Cancel;
}

TImageProgressEvent TAbstractImageEffect::ProgressRelay()
{
    if (!OnProgress)
        return {};
    // The closure holds a bare pointer to this effect, so whatever stores it must drop it before
    // the effect dies or the picture moves elsewhere.
    return [this](TImageProgress& record) { RelayProgress(record); };
}

// ---------------------------------------------------------------------------------------------
// TGdiPlusEffect

QImage TGdiPlusEffect::TakeImage()
{
    QImage image = std::move(Image);
    Image = QImage();
    return image;
}

bool TGdiPlusEffect::ShouldTime() const
{
    return WorthTiming(Image.width(), Image.height());
}

bool TGdiPlusEffect::CheckResult()
{
    Succeeded = !Image.isNull() && Status == TGPStatus::Ok;
    return Succeeded;
}

double TGdiPlusEffect::GetScale() const
{
    return Image.isNull() ? 1.0 : ScaleOfHeight(Image.height(), ReferenceHeight);
}

// ---------------------------------------------------------------------------------------------
// TIS3Effect

TIS3Effect::~TIS3Effect() = default;

void TIS3Effect::SetBitmap(const QImage& bitmap)
{
    // The relay is attached only when a picture is created; an existing one got its relay when it
    // was made, taken over or given a handler.
    if (!m_image) {
        m_image = std::make_unique<TIS3Image>();
        AttachRelay();
    }
    ++t_bitmapConversions;
    m_image->LoadFromBitmap(bitmap);
}

void TIS3Effect::SetISImage(const TIS3Image& image)
{
    if (!m_image) {
        m_image = std::make_unique<TIS3Image>();
        AttachRelay();
    }
    m_image->Assign(&image);
}

void TIS3Effect::SetISImage(std::unique_ptr<TIS3Image> image)
{
    m_image = std::move(image);
    AttachRelay();
}

std::unique_ptr<TIS3Image> TIS3Effect::TakeISImage()
{
    // The relay points to this effect. Left in place, it would report progress to the wrong
    // effect, or to a destroyed one, once the picture has a new owner.
    if (m_image)
        m_image->SetProgressHandler({});
    return std::move(m_image);
}

QImage TIS3Effect::GetResultBitmap() const
{
    if (!m_image)
        return {};
    // Counted before the attempt, so a failed conversion is included.
    ++t_bitmapConversions;
    try {
        return m_image->ToBitmap();
    } catch (const EISource3&) {
        return {};
    }
}

void TIS3Effect::FreeImage()
{
    m_image.reset();
}

bool TIS3Effect::CanApply() const
{
    return m_image && m_image->IsValid();
}

bool TIS3Effect::ShouldTime() const
{
    return m_image && WorthTiming(m_image->Width(), m_image->Height());
}

bool TIS3Effect::CheckResult()
{
    // m_applied holds the answer of ApplyToImage from the last Apply, so a valid picture alone is
    // not success.
    Succeeded = m_image && m_image->IsValid() && m_applied;
    return Succeeded;
}

void TIS3Effect::SetProgressHandler(TImageProgressEvent event)
{
    TAbstractImageEffect::SetProgressHandler(std::move(event));
    // The relay lives in the picture, so one must exist to carry it even before a bitmap is
    // loaded.
    if (!m_image)
        m_image = std::make_unique<TIS3Image>();
    AttachRelay();
}

double TIS3Effect::GetScale() const
{
    return m_image && m_image->Height() > 0 ? ScaleOfHeight(m_image->Height(), ReferenceHeight) : 1.0;
}

double TIS3Effect::ScaleRadius(double r) const
{
    const double scale = GetScale();
    if (scale == 1.0)
        return r;
    // The radius becomes a kernel width 2k + 1, which is scaled and turned back into a radius. For
    // r = 2 at scale 0.5: k = 5, the width 11 becomes 5.5, c = 6 and the answer is 5 / 4.5, about
    // 1.11. For r = 1 at scale 0.1: k = 3, 0.7 rounds up to c = 1, which gives 0 and so 0.1.
    const double k = std::ceil(2.5 * r);
    const double c = std::max(1.0, std::ceil(scale * (2 * k + 1)));
    const double answer = (c - 1) / 4.5;
    return answer == 0 ? 0.1 : answer;
}

double TIS3Effect::HalfDiagonal() const
{
    if (!m_image)
        return 0;
    // Doubles keep the squares from overflowing; a picture of 4000 x 3000 gives 5000 / 2 = 2500.
    const double w = m_image->Width();
    const double h = m_image->Height();
    return std::sqrt(w * w + h * h) / 2;
}

int64_t TIS3Effect::BitmapConversions()
{
    return t_bitmapConversions;
}

void TIS3Effect::Apply()
{
    m_applied = m_image && ApplyToImage(*m_image);
}

void TIS3Effect::AttachRelay()
{
    if (m_image)
        m_image->SetProgressHandler(ProgressRelay());
}

// ---------------------------------------------------------------------------------------------
// TBitmapEffect

bool TBitmapEffect::CanApply() const
{
    return !Bitmap.isNull() && Bitmap.width() > 0 && Bitmap.height() > 0;
}

bool TBitmapEffect::ShouldTime() const
{
    return WorthTiming(Bitmap.width(), Bitmap.height());
}

bool TBitmapEffect::CheckResult()
{
    // Apply returns nothing, so success is judged only by the bitmap it leaves behind.
    Succeeded = !Bitmap.isNull() && Bitmap.width() > 0;
    return Succeeded;
}

// ---------------------------------------------------------------------------------------------
// Chains

QImage ApplyEffectsToBitmap(const QImage& source, const std::vector<TAbstractImageEffect*>& effects)
{
    if (effects.empty())
        return {};
    QImage result;            // null until the first effect gave one
    bool haveResult = false;
    QImage gdiPicture;        // the GDI+ working picture, while GDI+ effects follow each other
    TIS3Effect* previousLibraryEffect = nullptr;

    // Decides by the flag and not by a null test, so once an effect has delivered a result the
    // chain never falls back to the source.
    const auto current = [&]() -> const QImage& { return haveResult ? result : source; };

    for (size_t i = 0; i < effects.size(); ++i) {
        TAbstractImageEffect* effect = effects[i];
        TAbstractImageEffect* next = i + 1 < effects.size() ? effects[i + 1] : nullptr;

        if (auto* gdi = dynamic_cast<TGdiPlusEffect*>(effect)) {
            if (gdiPicture.isNull())
                gdiPicture = TImageUtilsGDIPlus::BitmapToGDIPlus(current(), QImage::Format_RGB888, true);
            // Moved rather than copied: a second QImage sharing the pixels would force a full copy
            // at the first write.
            gdi->SetImage(std::move(gdiPicture));
            // The answer is ignored here and for the other engines, so an effect that cannot run
            // or fails does not by itself end the chain.
            gdi->Execute();
            // A crop leaves a new picture in the effect; either way the effect's picture goes on.
            gdiPicture = gdi->TakeImage();
            // At the end of the chain next is null and the cast gives null too, so the last effect
            // also closes the run and delivers a result.
            if (!dynamic_cast<TGdiPlusEffect*>(next)) {
                result = TImageUtilsGDIPlus::GPBitmapToBitmap(gdiPicture);
                haveResult = true;
                gdiPicture = QImage();
                if (result.isNull())
                    return {};
            }
        } else if (auto* library = dynamic_cast<TIS3Effect*>(effect)) {
            // Two library effects in a row cost one load and one GetResultBitmap, two conversions
            // instead of four, because the picture itself changes hands.
            if (previousLibraryEffect)
                library->SetISImage(previousLibraryEffect->TakeISImage());
            else
                library->SetBitmap(current());
            previousLibraryEffect = nullptr;
            library->Execute();
            if (dynamic_cast<TIS3Effect*>(next)) {
                previousLibraryEffect = library;
            } else {
                result = library->GetResultBitmap();
                haveResult = true;
                // The effect objects belong to the caller and may live on, so the working picture
                // is released as soon as its bitmap has been made.
                library->FreeImage();
                if (result.isNull())
                    return {};
            }
        } else if (auto* bitmapEffect = dynamic_cast<TBitmapEffect*>(effect)) {
            // QImage shares pixels until one side writes, so the effect's changes do not reach the
            // source.
            bitmapEffect->Bitmap = current();
            bitmapEffect->Execute();
            result = std::move(bitmapEffect->Bitmap);
            bitmapEffect->Bitmap = QImage();
            haveResult = true;
        }
    }
    if (previousLibraryEffect)
        previousLibraryEffect->FreeImage();
    // Effects of none of the three engine kinds are passed over; a chain made up only of those
    // gives a null image.
    return haveResult ? result : QImage();
}

} // namespace woc
