#pragma once
// A text label: paragraphs laid out into lines in a font inside a graphic element, with
// alignment, word wrap, an automatic text and a reading direction.
//
// The line breaking is the program's own (the computed lines go into the product files the lab
// prints from), measured through TLabelTextMeasurer so tests can use a fixed-advance one.

#include "model/elements/area_def.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TUTF8StringList;
class TWOCFont;

// Process-wide settings the labels obey (read at start-up).
struct TLabelSettings {
    double LineSpacingFactor = 1.125;
    int32_t MaxTextLength = 3800;
    // Keeps the characters U+0081..U+009F (Windows-1252 text) instead of dropping them.
    bool EnableCp1252Charset = false;
};
const TLabelSettings& GetLabelSettings();
void SetLabelSettings(const TLabelSettings& settings);

// Measures how many leading characters of a text fit a width (all lengths in millimetres).
class TLabelTextMeasurer {
public:
    virtual ~TLabelTextMeasurer() = default;
    // The number of leading characters of text that fit width in the font at fontHeight.
    virtual int FitCount(const QString& text, const TWOCFont& font, double fontHeight, double width) const = 0;
    // The baseline below a line's top for the font at fontHeight.
    virtual double Baseline(const TWOCFont& font, double fontHeight) const = 0;
};
// The measurer in use: by default one on the installed fonts (QFontMetricsF, needs a
// QGuiApplication). Setting none restores the default.
std::shared_ptr<const TLabelTextMeasurer> GetLabelTextMeasurer();
void SetLabelTextMeasurer(std::shared_ptr<TLabelTextMeasurer> measurer);

class TLabelDef : public TGraphicDef {
public:
    explicit TLabelDef(TModelObject* owner);
    ~TLabelDef() override;

    // ---- Overrides, in the order of declaration of the bases ----
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    bool HasContent() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;
    int GetListIndex() const override;
    void ClearPhoto(bool freeElements = false) override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void ComputeSizeLimits() override;
    bool CanRotate() const override;
    void MakeBackup() override;
    void RestoreFromBackup() override;
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override;

    // ---- Label operations ----
    // Lays the text out into Lines (see the measures below).
    void UpdateLines();
    // Unless Updating: UpdateLines and OnChange(false).
    void Relayout();
    void SetAlignment(uint8_t value);
    void SetVAlignment(uint8_t value);
    void SetWordWrap(bool value);
    void SetMaxLength(int64_t value) { MaxLength = uint32_t(value < 0 ? 0 : value); }
    // The start of a line in the owner's coordinates.
    QPointF GetLineOrigin(int index) const;
    void UpdateAutoText(const QDate& date);
    // Height := font size x 0.376 rounded up to whole mm; true when it changed.
    bool FitHeightToFont();
    bool FontSizeDiffers(int size) const;
    bool IsLinesEmpty() const;
    int32_t ScaledFontFraction(double scale) const;

    // Measures in product millimetres: points x print scale / 2.835 (single precision).
    double GetFontHeight() const;
    double GetLineHeight() const;
    double GetBaseline() const;
    // Whole line heights in VSize, plus one when the rest holds a font height.
    int GetMaxLineCount() const;
    // The print area's scale, 1 without a print area.
    double GetFontScale() const;
    // The text with "{rPageNo}" and "{lPageNo}" replaced by the numbers of the label's pages
    // in a photo book; unchanged elsewhere.
    QString ReplacePageNumbers(const QString& text) const;
    // The label on the spine of a photo book: the one named "SpineLabel" when the book has no
    // spine rectangle, else a fixed label lying within it (0.001 mm tolerance).
    bool IsSpineLabel() const;

    std::unique_ptr<TUTF8StringList> Text;
    std::unique_ptr<TUTF8StringList> Lines;
    bool TextOverflow = false;
    std::unique_ptr<TWOCFont> Font;
    // 0 left, 1 right, 2 centred.
    uint8_t Alignment = 0;
    // 0 top, 1 bottom, 2 centred.
    uint8_t VAlignment = 0;
    bool WordWrap = true;
    bool Updating = false;
    bool FixedFont = false;
    bool MultiLine = true;
    uint32_t MaxLength = 0;
    // 0 none, 1 date in AutoTextFormat, 2 year or year pair, 3 year.
    uint8_t AutoText = 0;
    QByteArray AutoTextFormat;
    // A mode of TBiDiMode.
    uint8_t BiDiMode = 0;

protected:
    // The reading direction a label without its own takes: right to left (1) in a document read
    // right to left, else left to right (0).
    uint8_t GetDocumentBiDiMode() const;
    // A label lays its text out again after its size changed.
    void LayoutContent() override { UpdateLines(); }
};

} // namespace woc
