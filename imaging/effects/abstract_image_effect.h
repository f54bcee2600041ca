#pragma once
// The picture effects of the photo editor: an abstract effect with its numeric options, display
// name, context and rank, specialised by the engine that does the pixel work (GDI+-style bitmap
// operations on QImage, the own RGB pixel library through TIS3Image, or plain bitmaps), and the
// running of a chain of effects on a bitmap with as few picture conversions as possible.
//
// The effect library (effect_library.h) keeps one instance per effect key; the editor clones them,
// sets their options from its sliders and runs the clones on full pictures, on screen-sized copies
// and on preview tiles. Effects are not locked: one effect object belongs to one thread at a time.

#include "imaging/effects/effect_option.h"
#include "imaging/files/gp_status.h"
#include "imaging/pixlib/is_image.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TXMLNode;
class TAbstractImageEffect;

// Kind bits of TAbstractImageEffect::Flags.
inline constexpr uint8_t EffectFlagContent = 1;    // changes the picture's content
inline constexpr uint8_t EffectFlagGeometry = 8;   // changes geometry only (rotation, crop)
inline constexpr uint8_t EffectFlagLocal = 16;     // local or automatic correction (red eye, automatic contrast)

// Where the editor offers an effect (TAbstractImageEffect::Context).
enum TEffectContext : uint8_t {
    ecEffects = 0,
    ecEnhancement = 1,
    ecRedEyeRemoval = 2,
    ecCutting = 3,
    ecContrast = 4,
    ecNone = 5,
};

// The context of a context text of the effect file ("effects", "enhancement", "redeyeremoval",
// "cutting", "contrast", any letter case); ecNone for any other text.
TEffectContext ContextFromText(const QString& text);

// A class of effects as the library registers it: its name and its constructor.
struct TEffectClass {
    const char* ClassName;
    std::unique_ptr<TAbstractImageEffect> (*Create)();
};
using TEffectClassRef = const TEffectClass*;

template <class T>
TEffectClassRef EffectClassOf()
{
    static const TEffectClass info{T::StaticClassName,
                                   []() -> std::unique_ptr<TAbstractImageEffect> { return std::make_unique<T>(); }};
    return &info;
}

// Text key -> display text (the effect library's Translate).
using TEffectTextTranslator = std::function<QString(const QByteArray& key)>;

// Declares the class name, the class reference and the constructor of a concrete effect class:
// the constructor sets the kind bits and makes the options of this class.
#define WOC_EFFECT_CLASS(T, flags)                                             \
public:                                                                        \
    static constexpr const char* StaticClassName = #T;                         \
    T()                                                                        \
    {                                                                          \
        Flags = (flags);                                                       \
        InitOptions();                                                         \
    }                                                                          \
    TEffectClassRef ClassType() const override { return EffectClassOf<T>(); }

class TAbstractImageEffect {
public:
    virtual ~TAbstractImageEffect();
    TAbstractImageEffect(const TAbstractImageEffect&) = delete;
    TAbstractImageEffect& operator=(const TAbstractImageEffect&) = delete;

    TEffectOptionList Options;
    uint8_t Flags = 0;              // EffectFlag... bits
    // Size of the full picture: an effect running on a smaller copy scales its pixel-sized options
    // by the working height divided by ReferenceHeight.
    int32_t ReferenceWidth = 0;
    int32_t ReferenceHeight = 0;
    TImageProgressEvent OnProgress;
    int32_t Duration = 0;           // milliseconds of the last measured run; 0 = never measured
    QString DisplayName;
    QRect SelectionRect;            // the user's selection in picture pixels
    bool Cancelled = false;         // the progress handler asked to stop
    uint8_t Context = ecNone;
    bool Succeeded = false;         // result of the last run
    bool PreviewMode = false;       // options switched to their preview values
    QByteArray Name;                // key in the effect library
    int32_t Rank = 0;               // sort rank inside its group

    // --- virtual operations ---

    // Makes the empty option list; kinds add their options.
    virtual void InitOptions();
    virtual bool CanApply() const = 0;
    // Whether the run is worth timing (the working picture has more than 20000 pixels).
    virtual bool ShouldTime() const = 0;
    // The pixel work of the kind.
    virtual void Apply() = 0;
    // Sets and answers Succeeded.
    virtual bool CheckResult() = 0;
    virtual void SetProgressHandler(TImageProgressEvent event);
    // Working picture height / ReferenceHeight, or 1.
    virtual double GetScale() const;
    // False when the effect cannot run; otherwise Cancelled := false, Apply, Duration when timed,
    // and the answer of CheckResult.
    virtual bool Execute();
    // Same class, same number of options, and per option equal DisplayName (ignoring case) and Value.
    virtual bool Equals(const TAbstractImageEffect& effect) const;
    // A new instance of the same class with the options assigned and Flags, Duration, reference
    // size, Name and Rank copied (kinds copy their own extras).
    virtual std::unique_ptr<TAbstractImageEffect> Clone() const;
    // Reads an effect element of the effect file: dispname, context, rank and its option blocks.
    // Text keys go through `translate` (none: the key itself).
    virtual void ReadXML(const TXMLNode& node, const TEffectTextTranslator& translate = {});
    // Limits the RangeHigh of options with a LimitRangeHighRel to the picture size.
    virtual void SetImageSize(int32_t width, int32_t height);
    virtual TEffectClassRef ClassType() const = 0;

    // --- plain operations ---

    // PreviewMode := true and every option's Value := its PreviewValue.
    void UsePreviewValues();
    // Every option's Value := its DefaultValue.
    void ResetToDefaults();
    void SetDisplayName(const QString& text) { DisplayName = text; }
    // The last measured run took 1 to 199 ms.
    bool IsFast() const { return Duration >= 1 && Duration <= 199; }
    const char* ClassName() const { return ClassType()->ClassName; }

protected:
    TAbstractImageEffect() = default;

    // Adds an option at its default; Value and PreviewValue may differ from it.
    TEffectOption& AddOption(const QString& displayName, int32_t steps, int32_t rangeLow, int32_t rangeHigh,
                             int32_t defaultValue);
    // Copies the extras of a kind into a clone of the same class.
    virtual void AssignExtrasTo(TAbstractImageEffect& clone) const;
    // An "options" element of the effect file (the option elements are read by the base).
    virtual void ReadOptionsElement(const TXMLNode& options);

    // The progress record passes to OnProgress; afterwards Cancelled := its cancel flag.
    void RelayProgress(TImageProgress& record);
    TImageProgressEvent ProgressRelay();
};

// --- Engine bases ---

// Effects on a GDI+-style picture (a QImage worked on in place). The effect shares the picture
// it is given; after the run the (possibly replaced) picture is in Image.
class TGdiPlusEffect : public TAbstractImageEffect {
public:
    QImage Image;

    void SetImage(QImage image) { Image = std::move(image); }
    // The picture, leaving the effect without one.
    QImage TakeImage();

    bool CanApply() const override { return !Image.isNull(); }
    bool ShouldTime() const override;
    // Succeeded := there is a picture and the pixel work reported no error.
    bool CheckResult() override;
    double GetScale() const override;

protected:
    // Status of the last pixel work on Image.
    TGPStatus Status = TGPStatus::Ok;
};

// Effects on an own RGB picture (TIS3Image), owned by the effect.
class TIS3Effect : public TAbstractImageEffect {
public:
    ~TIS3Effect() override;

    TIS3Image* Image() const { return m_image.get(); }
    // Makes the picture when missing and loads the bitmap into it.
    void SetBitmap(const QImage& bitmap);
    // Copies another picture into Image.
    void SetISImage(const TIS3Image& image);
    // Takes over a picture (a chain hands its working picture on this way, without a copy).
    void SetISImage(std::unique_ptr<TIS3Image> image);
    // The picture, leaving the effect without one.
    std::unique_ptr<TIS3Image> TakeISImage();
    // A new bitmap of Image; null when there is none or the conversion fails.
    QImage GetResultBitmap() const;
    void FreeImage();

    bool CanApply() const override;
    bool ShouldTime() const override;
    // Succeeded := the picture is valid and the pixel operation succeeded.
    bool CheckResult() override;
    // Stores the handler; makes the picture when missing and relays its progress to the handler.
    void SetProgressHandler(TImageProgressEvent event) override;
    double GetScale() const override;

    // A blur radius r as it looks on the full picture: k = ceil(2.5 r), c = ceil(scale * (2k + 1))
    // (at least 1), answer (c - 1) / 4.5, or 0.1 when that is 0; r itself at scale 1.
    double ScaleRadius(double r) const;
    // Half the diagonal of the working picture.
    double HalfDiagonal() const;

    // Bitmap <-> RGB picture conversions (SetBitmap, GetResultBitmap) made by the calling thread.
    static int64_t BitmapConversions();

protected:
    // The operation of the kind on the picture; its answer becomes part of Succeeded.
    virtual bool ApplyToImage(TIS3Image& image) = 0;
    void Apply() final;

private:
    void AttachRelay();

    std::unique_ptr<TIS3Image> m_image;
    bool m_applied = false;
};

// Effects on a plain bitmap, borrowed from the caller; the result is left in Bitmap.
class TBitmapEffect : public TAbstractImageEffect {
public:
    QImage Bitmap;

    bool CanApply() const override;
    bool ShouldTime() const override;
    // Succeeded := a bitmap with a width above 0.
    bool CheckResult() override;
};

// Runs a chain of effects on a copy of the source: consecutive effects of one engine share their
// working picture, so pictures are converted only where the engine changes. The source is never
// changed; the result belongs to the caller. An empty chain, or a conversion that fails on the way,
// gives a null image.
QImage ApplyEffectsToBitmap(const QImage& source, const std::vector<TAbstractImageEffect*>& effects);

} // namespace woc
