/*
 * Breaks a label's paragraphs into lines that fit its width, computes its measures in millimetres,
 * and copies, reads and writes its state. UpdateLines derives Lines and TextOverflow from Text,
 * the font, the size, the word wrap and the process-wide settings. After a change to one of these
 * it has to run again, directly or through Relayout, which does nothing while Updating is set. The
 * settings and the replaceable text measurer are shared by the labels of the process behind one
 * mutex.
 */
#include "model/elements/label_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/bidi_names.h"
#include "model/elements/model_helpers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>
#include <mutex>

namespace woc {

// ---- Settings and measurer ----

namespace {

std::mutex g_labelLock;
TLabelSettings g_labelSettings;
std::shared_ptr<TLabelTextMeasurer> g_measurer;

constexpr double kPointsPerMM = 2.835;
constexpr double kLabelMinWidth = 25.0;
constexpr double kLabelMinHeight = 5.0;
// The measure runs at this many font pixels per millimetre, so rounding in the font engine
// stays far below a character's width.
constexpr double kMeasureScale = 10.0;

// Measures with the installed fonts (Arial and the other Windows names through their
// metric-compatible aliases).
class TFontMetricsMeasurer : public TLabelTextMeasurer {
public:
    int FitCount(const QString& text, const TWOCFont& font, double fontHeight, double width) const override
    {
        if (!HasFonts()) {
            // Without a GUI application there are no font metrics: estimate half a font height
            // per character, so console tools still get lines.
            const double advance = std::max(fontHeight * 0.5, 1e-6);
            // A font height of 4 gives an advance of 2, so a width of 25 takes floor(12.5) = 12
            // characters at most. The lower bound on the advance prevents a division by zero.
            return int(std::min<double>(text.size(), std::floor(width / advance)));
        }
        const QFontMetricsF metrics(MakeFont(font, fontHeight));
        const double limit = width * kMeasureScale;
        int low = 0;
        int high = int(text.size());
        // The longest prefix that fits (advances grow with the prefix).
        while (low < high) {
            // Rounded up so the range shrinks in both branches: low 3 and high 4 give 4. Rounded
            // down, middle would be 3 and low could stay there forever.
            const int middle = (low + high + 1) / 2;
            if (metrics.horizontalAdvance(text.left(middle)) <= limit)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    // Applies the ascent's share of ascent plus descent to the font height: 36 and 9 pixels at 4
    // mm give 4 * 36 / 45 = 3.2 mm. The measuring scale cancels out.
    double Baseline(const TWOCFont& font, double fontHeight) const override
    {
        if (!HasFonts())
            return fontHeight * 0.9;
        const QFontMetricsF metrics(MakeFont(font, fontHeight));
        const double lineSpacing = metrics.ascent() + metrics.descent();
        return lineSpacing > 0 ? fontHeight * metrics.ascent() / lineSpacing : 0;
    }

private:
    static bool HasFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

    // Sizes the font at kMeasureScale pixels per millimetre, so a width compared with its advances
    // needs the same factor. A height of 4.233 mm becomes 42 pixels. The lower bound of 1 is there
    // because Qt does not accept a pixel size of 0.
    static QFont MakeFont(const TWOCFont& font, double fontHeight)
    {
        const QString family = ResolveFontFamily(QString::fromUtf8(font.GetName()));
        QFont qfont(family.isEmpty() ? QStringLiteral("Liberation Sans") : family);
        qfont.setPixelSize(std::max(1, int(std::lround(fontHeight * kMeasureScale))));
        qfont.setBold(font.GetStyle() & fsBold);
        qfont.setItalic(font.GetStyle() & fsItalic);
        qfont.setUnderline(font.GetStyle() & fsUnderline);
        qfont.setStrikeOut(font.GetStyle() & fsStrikeOut);
        qfont.setKerning(false);
        return qfont;
    }
};

// Blanks and control characters off both ends (not the wider Unicode spaces: a no-break space
// the customer typed stays).
QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Dropped characters leave no blank behind, so a tab between two words joins them. Code 128 passes
// with either setting.
bool IsDroppedCharacter(char16_t c, bool keepCp1252)
{
    if (c < 32 || c == 127)
        return true;
    return !keepCp1252 && c >= 129 && c <= 159;
}

} // namespace

const TLabelSettings& GetLabelSettings()
{
    std::lock_guard<std::mutex> guard(g_labelLock);
    return g_labelSettings;
}

void SetLabelSettings(const TLabelSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_labelLock);
    g_labelSettings = settings;
}

// The caller shares ownership, so a layout in progress keeps its measurer even if
// SetLabelTextMeasurer installs another one meanwhile.
std::shared_ptr<const TLabelTextMeasurer> GetLabelTextMeasurer()
{
    static const auto fallback = std::make_shared<const TFontMetricsMeasurer>();
    std::lock_guard<std::mutex> guard(g_labelLock);
    if (g_measurer)
        return g_measurer;
    return fallback;
}

void SetLabelTextMeasurer(std::shared_ptr<TLabelTextMeasurer> measurer)
{
    std::lock_guard<std::mutex> guard(g_labelLock);
    g_measurer = std::move(measurer);
}

// ---- Construction and copies ----

std::unique_ptr<TSizeDef> TLabelDef::Create(TModelObject* owner) const
{
    return std::make_unique<TLabelDef>(owner);
}

std::unique_ptr<TGraphicDef> TLabelDef::Clone(TModelObject* owner, uint32_t flags) const
{
    auto copy = std::make_unique<TLabelDef>(owner);
    copy->Assign(this, flags);
    return copy;
}

void TLabelDef::RestoreFromBackup()
{
    if (auto* backup = dynamic_cast<TLabelDef*>(Backup.get()))
        Assign(backup, 3);
}

// A source that is not a label contributes its base part alone. Updating is set during the copy so
// that Relayout ignores a half-copied label; the catch block has to clear it, or later Relayout
// calls would do nothing.
void TLabelDef::Assign(const TSizeDef* source, uint32_t flags)
{
    if (!source || source == this)
        return;
    Updating = true;
    try {
        if (const auto* label = dynamic_cast<const TLabelDef*>(source)) {
            Text->Assign(*label->Text);
            Font->CopyFrom(*label->Font);
            Alignment = label->Alignment;
            VAlignment = label->VAlignment;
            WordWrap = label->WordWrap;
            FixedFont = label->FixedFont;
            MultiLine = label->MultiLine;
            MaxLength = label->MaxLength;
            AutoText = label->AutoText;
            AutoTextFormat = label->AutoTextFormat;
            // The flag leaves out computed results, not the text. An empty source list leaves this
            // label's Lines as they are.
            if (!(flags & afSkipIdentity)) {
                if (label->Lines->Count() > 0)
                    Lines->Assign(*label->Lines);
                TextOverflow = label->TextOverflow;
            }
        }
        TGraphicDef::Assign(source, flags);
    } catch (...) {
        Updating = false;
        throw;
    }
    Updating = false;
    if (flags & afKeepPhotoPlacement)
        UpdateLines();
}

// ---- Simple overrides ----

bool TLabelDef::CollectMissingFiles(QStringList*)
{
    return false;
}

int TLabelDef::CountPictureFiles()
{
    return 0;
}

bool TLabelDef::HasContent() const
{
    return Text->Count() > 0 && AutoText == 0;
}

// Kind 1 asks for a label whose text did not fit. The answer is as old as the last layout or
// Assign, which set TextOverflow.
TSizeDef* TLabelDef::FindElementWithWarning(uint8_t kind)
{
    return kind == 1 && TextOverflow ? this : nullptr;
}

// Empties the text without a new layout, so Lines and TextOverflow are not current until
// UpdateLines runs.
void TLabelDef::ClearPhoto(bool freeElements)
{
    TGraphicDef::ClearPhoto(freeElements);
    Text->Clear();
}

void TLabelDef::ComputeSizeLimits()
{
    MinHSize = kLabelMinWidth;
    MinVSize = kLabelMinHeight;
    MaxHSize = 0;
    MaxVSize = 0;
    SizeLimitsValid = true;
}

bool TLabelDef::CanRotate() const
{
    return PhotoBookCanRotate();
}

// ---- Setters ----

void TLabelDef::SetAlignment(uint8_t value)
{
    if (value == Alignment)
        return;
    // No new layout is needed: line breaks do not depend on the alignment, which GetLineOrigin
    // applies to the finished lines.
    Alignment = value;
    FireChange(false);
}

void TLabelDef::SetVAlignment(uint8_t value)
{
    if (value == VAlignment)
        return;
    VAlignment = value;
    FireChange(false);
}

void TLabelDef::SetWordWrap(bool value)
{
    if (value == WordWrap)
        return;
    WordWrap = value;
    // Runs before the change notice so that listeners find current lines. Unlike Relayout, this
    // ignores Updating.
    UpdateLines();
    FireChange(false);
}

void TLabelDef::Relayout()
{
    if (Updating)
        return;
    UpdateLines();
    FireChange(false);
}

// ---- Measures ----

double TLabelDef::GetFontHeight() const
{
    // 12 points at print scale 1 give 12 / 2.835 = 4.233 mm.
    return double(float(Font->GetSize() * GetFontScale() / kPointsPerMM));
}

double TLabelDef::GetLineHeight() const
{
    return GetFontHeight() * GetLabelSettings().LineSpacingFactor;
}

double TLabelDef::GetBaseline() const
{
    return GetLabelTextMeasurer()->Baseline(*Font, GetFontHeight());
}

// The last line needs room for its font height but not for the spacing below it. With a font
// height of 4.233, a line height of 4.762 and VSize 14, two whole lines leave 4.476, enough for a
// third. A result of 0 makes UpdateLines report overflow for printable text.
int TLabelDef::GetMaxLineCount() const
{
    const double lineHeight = GetLineHeight();
    if (lineHeight <= 0 || VSize <= 0)
        return 0;
    const double whole = std::floor(VSize / lineHeight);
    const double rest = VSize - whole * lineHeight;
    return int(whole) + (rest >= GetFontHeight() ? 1 : 0);
}

QPointF TLabelDef::GetLineOrigin(int index) const
{
    const double lineHeight = GetLineHeight();
    const int count = Lines->Count();
    double x = 0;
    if (Alignment == 1)
        x = HSize;
    else if (Alignment == 2)
        x = HSize / 2;
    double y = lineHeight * index;
    if (VAlignment == 1)
        y = VSize - lineHeight * (count - index);
    else if (VAlignment == 2)
        y = lineHeight * index + (VSize - lineHeight * count) / 2;
    return ClientToOuter(QPointF(x, y));
}

bool TLabelDef::FitHeightToFont()
{
    const double height = std::ceil(Font->GetSize() * 0.376);
    if (height == VSize)
        return false;
    SetVSize(height);
    return true;
}

bool TLabelDef::FontSizeDiffers(int size) const
{
    if (FixedFont)
        return false;
    return !Text->GetWideText().trimmed().isEmpty() && Font->GetSize() != size;
}

bool TLabelDef::IsLinesEmpty() const
{
    return Lines->Count() == 0;
}

int32_t TLabelDef::ScaledFontFraction(double scale) const
{
    return Round(GetFontHeight() * 0.2 * scale);
}

// ---- Layout ----

void TLabelDef::UpdateLines()
{
    const TLabelSettings settings = GetLabelSettings();
    // Holding the shared pointer keeps the measurer alive for the whole layout, even if it is
    // replaced.
    const auto measurerRef = GetLabelTextMeasurer();
    const TLabelTextMeasurer& measurer = *measurerRef;
    const double fontHeight = GetFontHeight();
    const double width = 0.98 * HSize;
    const int maxLines = GetMaxLineCount();
    Lines->Clear();
    bool overflow = false;
    for (int p = 0; p < Text->Count() && !overflow; ++p) {
        QString paragraph;
        for (const QChar c : TrimControls(Text->GetWide(p))) {
            if (!IsDroppedCharacter(c.unicode(), settings.EnableCp1252Charset))
                paragraph += c;
        }
        // Page numbers go in before measuring, since the number and not its placeholder takes up
        // width. An empty paragraph skips the loop and leaves no line.
        QString rest = ReplacePageNumbers(paragraph);
        while (!rest.isEmpty()) {
            if (Lines->Count() >= maxLines) {
                overflow = true;
                break;
            }
            const int fit = std::clamp(measurer.FitCount(rest, *Font, fontHeight, width), 0, int(rest.size()));
            int cut = fit;
            if (WordWrap && fit < rest.size()) {
                // Back to the last blank or hyphen before the first character that does not fit.
                for (int i = fit; i >= 1; --i) {
                    // The scan starts at the first character that does not fit; a blank there
                    // keeps the whole fitting part. For "ab cd" with 4 fitting, the blank at 2
                    // gives "ab", then "cd". A hyphen moves to the next line. With no break point,
                    // cut stays at fit and the word is split.
                    if (rest[i] == QLatin1Char(' ') || rest[i] == QLatin1Char('-')) {
                        cut = i;
                        break;
                    }
                }
            }
            // Not one character fits, so rest would not get shorter and the loop would not end.
            // The leftover text counts as overflow below.
            if (cut <= 0)
                break;
            Lines->AddWide(TrimControls(rest.left(cut)));
            // Trimming removes the blank at the break, so the next line does not start with it.
            rest = TrimControls(rest.mid(cut));
            if (!WordWrap)
                break;
        }
        if (!rest.isEmpty())
            overflow = true;
    }
    // Cut to the longest text the lab takes; the cut text is reported like any overflow, so the
    // customer is warned rather than getting a silently shortened print.
    int total = 0;
    for (int i = 0; i < Lines->Count(); ++i) {
        const QString line = Lines->GetWide(i);
        if (total + line.size() > settings.MaxTextLength) {
            // With a limit of 10 and lines of 6 and 7 characters, the second keeps 10 - 6 = 4. It
            // is deleted with the lines after it, then its kept part is added back. The label's
            // own MaxLength plays no part here.
            const QString kept = line.left(std::max(0, settings.MaxTextLength - total));
            while (Lines->Count() > i)
                Lines->Delete(Lines->Count() - 1);
            if (!kept.isEmpty())
                Lines->AddWide(kept);
            overflow = true;
            break;
        }
        total += int(line.size());
    }
    TextOverflow = overflow;
}

// Replaces the whole text, so a typed text stays only with AutoText 0. Values above 3 leave it
// empty. The lines are not laid out again here.
void TLabelDef::UpdateAutoText(const QDate& date)
{
    if (AutoText == 0)
        return;
    Text->Clear();
    switch (AutoText) {
    case 1:
        // The program's own format letters ("mmmm yyyy"), as the templates write them.
        Text->AddWide(Utf8ToWide(FormatDateTimeText(AutoTextFormat, QDateTime(date, QTime(0, 0)))));
        break;
    case 2:
        // January 2024 gives "2024"; March 2024 gives "2024 / 2025", as a year begun then runs
        // into the next.
        if (date.month() == 1)
            Text->AddWide(QString::number(date.year()));
        else
            Text->AddWide(QStringLiteral("%1 / %2").arg(date.year()).arg(date.year() + 1));
        break;
    case 3:
        Text->AddWide(QString::number(date.year()));
        break;
    default:
        break;
    }
}

// ---- XML ----

void TLabelDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    // Keeps Relayout from acting on a half-read label; the one call at the end sees the complete
    // state. A failure has to clear the flag as well.
    Updating = true;
    try {
        TGraphicDef::ReadXML(node, version);
        AutoText = uint8_t(GetAttrIntDef(node, "auto_text", 0));
        AutoTextFormat = GetAttrStrDef(node, "auto_text_format", {});
        FixedFont = GetAttrBoolDef(node, "fixed_font", false);
        MultiLine = GetAttrBoolDef(node, "multi_line", true);
        // Goes through the setter, which turns a negative value into 0 instead of letting it wrap
        // to a huge unsigned number.
        SetMaxLength(GetAttrIntDef(node, "max_length", 0));
        BiDiMode = node.HasAttribute("bidi_mode") ? NameToBiDiMode(node.GetAttribute("bidi_mode"))
                                                   : GetDocumentBiDiMode();

        const TXMLNode font = node.FindChild("font");
        Font->SetColor(TColor(GetAttrIntDef(font, "color", 0)));
        Font->SetName(GetAttrStrDef(font, "name", "Arial"));
        Font->SetSize(GetAttrIntDef(font, "size", 12));
        Font->SetStyle(TFontStyles(GetAttrIntDef(font, "style", 0) & 0x0F));
        const int32_t alignment = GetAttrIntDef(font, "alignment", 0);
        // The file holds the value plus one: 1, 2, 3 become 0, 1, 2. A missing or zero value means
        // centred here, but top for the vertical alignment below.
        Alignment = alignment < 1 ? 2 : uint8_t(alignment - 1);

        const int32_t vAlignment = GetAttrIntDef(node, "v_alignment", 0);
        VAlignment = vAlignment < 1 ? 0 : uint8_t(vAlignment - 1);
        // Word wrapping is written into the font element; older files carry it on the label.
        if (!font.IsNull() && font.HasAttribute("wordwrap"))
            WordWrap = GetAttrBoolDef(font, "wordwrap", true);
        else
            WordWrap = GetAttrBoolDef(node, "wordwrap", true);

        Text->Clear();
        // Version 10000 has several text elements directly under the label; the others have one
        // text element with paragraph children.
        if (version != 10000) {
            const TXMLNode text = node.FindChild("text");
            if (!text.IsNull()) {
                for (const TXMLNode& child : text.ChildNodes()) {
                    if (child.NodeName() == "paragraph")
                        Text->AddWide(GetAttrWideStrDef(child, "value", {}));
                }
            }
        } else {
            for (const TXMLNode& child : node.ChildNodes()) {
                if (child.NodeName() != "text")
                    continue;
                QString value = GetAttrWideStrDef(child, "value", {});
                // These are the two characters backslash and n, not a line feed.
                if (value.endsWith(QStringLiteral("\\n")))
                    value.chop(2);
                Text->AddWide(value);
            }
        }
    } catch (const std::exception& e) {
        Updating = false;
        throw EWOCException::CreateFromException(e, "ProductDef.TLabelDef.ReadXML");
    }
    Updating = false;
    Relayout();
}

// Saving also refreshes Lines and TextOverflow. It calls UpdateLines rather than Relayout, so no
// change notice goes out and the layout runs even while Updating is set.
void TLabelDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TGraphicDef::WriteXML(node, writeVersion);
        // Top can be left out because ReadXML assumes it. The horizontal alignment is written even
        // when 0, since its absence would read as centred.
        if (VAlignment != 0)
            SetAttrInt(node, "v_alignment", VAlignment + 1);
        SetAttrFloat(node, "baseline", GetBaseline(), 2, true);
        SetAttrFloat(node, "lineheight", GetLineHeight(), 2, true);
        SetAttrBool(node, "fixed_font", FixedFont, true);
        SetAttrInt(node, "auto_text", AutoText, true);
        SetAttrStr(node, "auto_text_format", AutoTextFormat, true);
        SetAttrBool(node, "multi_line", MultiLine);
        SetAttrInt(node, "max_length", int32_t(MaxLength), true);
        QByteArray bidiName;
        BiDiModeToName(BiDiMode, bidiName);
        SetAttrStr(node, "bidi_mode", bidiName, true);

        const TXMLNode font = TXMLNode(node).AddChild("font");
        SetAttrStr(font, "color", "$" + ColorToHexBGR(uint32_t(Font->GetColor())));
        SetAttrStr(font, "name", Font->GetName(), true);
        SetAttrInt(font, "size", Font->GetSize(), true);
        SetAttrInt(font, "alignment", Alignment + 1);
        SetAttrBool(font, "wordwrap", WordWrap);
        SetAttrInt(font, "style", Font->GetStyle(), true);

        const TXMLNode text = TXMLNode(node).AddChild("text");
        for (int i = 0; i < Text->Count(); ++i)
            SetAttrWideStr(TXMLNode(text).AddChild("paragraph"), "value", Text->GetWide(i));
        // The computed lines are for the lab's renderer; they are never read back. They are laid
        // out from the text as it is now: the text is changed in many places (emptied, set by a
        // calendar's year), and stale lines would have the lab print a text that is gone.
        UpdateLines();
        const TXMLNode lines = TXMLNode(node).AddChild("lines");
        for (int i = 0; i < Lines->Count(); ++i)
            SetAttrWideStr(TXMLNode(lines).AddChild("line"), "value", Lines->GetWide(i));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TLabelDef.WriteXML");
    }
}

} // namespace woc
