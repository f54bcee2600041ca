#pragma once
// The effect library: the process-wide registry of the picture effects. Each effect kind is
// registered under a fixed key (a GUID text); the library makes one instance per key on first use.
// The effect file effects.dat decides which effects the editor offers, in which groups and order,
// with which names, hints, ranges, defaults and preview values, and may add further variants of a
// kind under new keys ("iscopy").
//
// The library is used from the main thread; only FindClass may be called from any thread.

#include "imaging/effects/abstract_image_effect.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace woc {

// The fixed keys of the effect kinds.
namespace EffectKeys {
inline constexpr char Negative[] = "{CC94B444-956D-4FEB-85E8-DC711D1EBD12}";
inline constexpr char Colorize[] = "{D827DDE8-5B78-4E29-9E1A-4702F7982BA0}";
inline constexpr char GrayScale[] = "{E535EE01-41C6-48CC-BE15-4E7E7ABD7FCB}";
inline constexpr char Mosaic[] = "{E8E9008A-1C45-4904-ABE0-B54D71F74CA0}";
inline constexpr char Brightness[] = "{2BC2B9B7-60D1-4F67-94C3-ABC4096F3D9F}";
inline constexpr char Contrast[] = "{487A9395-61DF-486D-B4D6-B85BA90708BE}";
inline constexpr char Gamma[] = "{DD820AAB-6029-41C4-A42C-2EBFB47AA10E}";
inline constexpr char Sharpness[] = "{0B6046B5-94E5-4284-BA95-CF7CAC5D0DC8}";
inline constexpr char WaveForm[] = "{07458385-BDC4-4BAA-A92A-5FCE9E817AA1}";
inline constexpr char MedianCut[] = "{8E33871B-6E76-4B48-9647-EEFA8C3AFC98}";
inline constexpr char RotateFlip[] = "{1AAB811E-880D-4E81-9148-8CC63C318381}";
inline constexpr char RedEyeCorrection[] = "{73E2519D-C726-4519-B09E-829796372763}";
inline constexpr char CropSelection[] = "{D62E9399-ADFF-4FCC-A194-2FE5E12152A0}";
inline constexpr char AdjustTint[] = "{F9A3A2D8-0704-49B5-A1D5-DB6E91106CF4}";
inline constexpr char SpinTransform[] = "{43EAF747-6C9A-483F-9105-790DFAF3A516}";
inline constexpr char PerlinDisplacementTransform[] = "{A5E7AB1A-7327-4531-837F-A4321529CA78}";
inline constexpr char OilPaint[] = "{B3614075-54B0-45D3-97B2-DD6DFA7F3CAB}";
inline constexpr char Zoom[] = "{2128D38D-DC45-4B57-9E9B-6B85D6B0CF3B}";
inline constexpr char LensTransform[] = "{A524FECD-7438-4D25-BA71-CCD2828537E6}";
inline constexpr char MarbleTransform[] = "{F84FA0EF-D636-4783-8B25-E1C5E327A2F2}";
inline constexpr char Crackle[] = "{BA31C052-3082-41DA-AA9D-6A7F325A531C}";
inline constexpr char Gauze[] = "{6F9C0C71-813D-48CC-833E-DF36DB66D825}";
inline constexpr char Stipple[] = "{D39EA966-E12B-4595-83D7-E9BE3223617D}";
inline constexpr char WatercolorTint[] = "{ABD4A966-E5C1-4591-9CA1-A152D9C48669}";
inline constexpr char ApplyMultiple[] = "{07FCCE81-C133-49B9-8A97-2E3A08D9F3FF}";
inline constexpr char DuoTone[] = "{7DC8231F-4C92-40D0-B4C6-270E34DEF12F}";
inline constexpr char Ripple[] = "{5AC2B6FB-87A0-4648-932D-918D1C3B345A}";
inline constexpr char WhiteBorder[] = "{B45A1404-43A0-4568-9A3F-2B4403697914}";
inline constexpr char AutoContrast[] = "{BB4A12A2-E4EF-409D-8491-BAE67A09E93F}";
inline constexpr char WOWTransform[] = "{07A781D7-1CBC-4622-AB12-7AD933274B56}";
inline constexpr char PinchTransform[] = "{21A0BFA7-B29F-4273-A21E-2D37AF4F8EEC}";
inline constexpr char SpinWaveTransform[] = "{AC177A21-FE97-40C0-A1E5-5BBB6AA897EF}";
} // namespace EffectKeys

// The keys of the effect file's groups, sorted by the rank of their effects.
struct TEffectGroup {
    QByteArrayList Keys;
    int32_t Number = 0;
};
using TEffectGroupList = std::vector<std::unique_ptr<TEffectGroup>>;

// (text key, text) -> the hook replaces the text.
using TEffectTranslateEvent = std::function<void(const QByteArray& key, QString& text)>;

class TEffectLibrary {
public:
    // An empty library; RegisterStandardEffectClasses adds the fixed kinds.
    TEffectLibrary();
    ~TEffectLibrary();
    TEffectLibrary(const TEffectLibrary&) = delete;
    TEffectLibrary& operator=(const TEffectLibrary&) = delete;

    TEffectTranslateEvent OnTranslate;
    TEffectGroupList Groups;

    // Adds a key (compared ignoring letter case); a key that is already registered raises
    // std::runtime_error "Effect name is already registered".
    void RegisterEffectClass(const QByteArray& key, TEffectClassRef effectClass);
    TEffectClassRef FindClass(const QByteArray& key) const;
    // The library's instance of the key, made on first request and named by the key; null for an
    // unknown key.
    TAbstractImageEffect* GetEffect(const QByteArray& key);
    // GetEffect of the index-th registered key; null beyond the last.
    TAbstractImageEffect* GetEffectByIndex(int index);
    // Index of the effect's Name among the registered keys; -1 when absent.
    int IndexOfEffect(const TAbstractImageEffect* effect) const;
    // The first instance (in order of creation) of the context; null when none.
    TAbstractImageEffect* FindEffectByContext(uint8_t context) const;
    // Appends every instance of the context, in order of creation.
    void GetEffectsOfContext(uint8_t context, std::vector<TAbstractImageEffect*>& effects) const;
    // The key as text, replaced by the answer of OnTranslate when the hook is set.
    QString Translate(const QByteArray& key) const;
    // SetImageSize of every instance.
    void SetImageSizeForAll(int32_t width, int32_t height);
    // Reads the effect file (plain or protected). A missing file, a wrong root or a wrong version
    // raise std::runtime_error ("file does not exist (<name>)", "wrong content (<name>)", "wrong
    // file format (<name>)"); a file that cannot be read raises the XML reader's exception; a
    // failure while reading the effects is stored as the last error (code 1, tag
    // "EffectLibrary.LoadFromXML") and raised again, keeping what was read before it.
    void LoadFromXML(const QString& path);

    int KeyCount() const;
    // The index-th registered key (empty beyond the last).
    QByteArray KeyAt(int index) const;
    // The group of that number, or null.
    TEffectGroup* FindGroup(int32_t number) const;

private:
    static QByteArray Fold(const QByteArray& key) { return key.toUpper(); }
    void ReadEffectElement(const TXMLNode& node);

    mutable std::mutex m_classLock;  // guards m_classes and m_classIndex
    std::vector<std::pair<QByteArray, TEffectClassRef>> m_classes;  // registration order
    QHash<QByteArray, int> m_classIndex;                             // folded key -> index
    std::vector<std::pair<QByteArray, std::unique_ptr<TAbstractImageEffect>>> m_instances;  // creation order
    QHash<QByteArray, TAbstractImageEffect*> m_instanceIndex;        // folded key -> instance
};

// Registers the 32 fixed effect kinds under their keys.
void RegisterStandardEffectClasses(TEffectLibrary& library);

// The process-wide library with the fixed kinds registered, made on first use.
TEffectLibrary& GetEffectLibrary();

} // namespace woc
