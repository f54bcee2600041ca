/*
 * Lets the user edit a text, its font or both, with a preview of the result. The constructor
 * builds the controls, loads the text and font and fills the lists; later changes reach the
 * handlers through Guarded. Picking a family leads from FontNameListBoxClick to FillSizeList to
 * FontSizeListBoxClick, and ends in UpdateFontAndPreview, which copies the controls into m_font,
 * the font the preview draws. Where the compatibility check is on, text changes start a timer for
 * CheckCoverage, which may narrow the font list or drop characters. OKButtonClick repeats that
 * check before it accepts the dialog.
 */
#include "ui/products/photobook/dialog_edit_text.h"

#include "app/core/app_message_box.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/pb_definitions.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "ui/shell/shell_styles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>

namespace woc {

namespace {

constexpr int kWidth = 560;
constexpr int kGap = 16;
// Counted from the last text change, because TextMemoChange restarts the timer each time.
constexpr int kCoverageDelayMs = 1000;
constexpr char kPreviewText[] = "AaBbYyZz";
constexpr char kHelpTopic[] = "34";
constexpr int kHelpAction = 9;

// A button that stays down until pressed again. The tool style: its narrow borders leave the
// letter room in the 32 pixels the row gives each button.
TECButton* MakeToggle(QWidget* parent, const char* name, const char* caption)
{
    TECButton* button = MakeButton(parent, name, "Bottom_Blank", TranslatedCaption(caption), {}, "Grey");
    button->SetStyle(PickStyle("button", "ImageeditorTool", "Grey"));
    button->SetAllowAllUp(true);
    return button;
}

// Packs red into the lowest byte, then green, then blue, and drops alpha: red 255, green 128, blue
// 0 gives 0x0080FF.
TColor QColorToTColor(const QColor& color)
{
    return TColor(uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16));
}

// Paints a box through a callback.
class TBoxPainter : public QObject {
public:
    // The box is the parent, so it owns the painter and deletes it; the creator keeps no pointer.
    TBoxPainter(QWidget* box, std::function<void(QPainter&)> paint) : QObject(box), m_paint(std::move(paint))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt lets a painter open on a widget only during its paint event, so the callback must
        // finish its drawing here. Returning true keeps the box's own paint handler from running
        // afterwards.
        if (event->type() == QEvent::Paint) {
            QPainter painter(static_cast<QWidget*>(watched));
            m_paint(painter);
            return true;
        }
        return false;
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

// Builds the sizes to offer from the family's own list, cut at maxSize; a maxSize of 0 or less
// means no limit. The current size is added if the family doesn't list it and the limit allows it,
// so that an existing text can keep its size.
QList<int> BuildFontSizeList(const QList<int>& allowed, int fontSize, int maxSize)
{
    QList<int> sizes;
    for (int size : allowed)
        if (maxSize <= 0 || size <= maxSize)
            sizes << size;
    if (fontSize > 0 && !allowed.contains(fontSize) && (maxSize <= 0 || fontSize <= maxSize)) {
        int at = int(sizes.size());
        // Looks for the gap the size falls into. With sizes 8, 10, 14 and fontSize 12, index 1
        // matches (10 is below 12, 14 above), so at becomes 2 and the list ends as 8, 10, 12, 14.
        for (int i = 0; i < sizes.size(); ++i)
            if (sizes[i] < fontSize && (i + 1 == sizes.size() || sizes[i + 1] > fontSize)) {
                at = i + 1;
                break;
            }
        sizes.insert(at, fontSize);
    }
    // When the limit shuts out everything, the limit itself is the one choice: allowed 12 and 14
    // with maxSize 8 gives just 8.
    if (sizes.isEmpty() && maxSize > 0)
        sizes << maxSize;
    return sizes;
}

// Drops every character found in missing and moves the caret with the text. For "aXbXc" without X
// and a caret at 3, the X at index 1 lies before the caret and the one at 3 doesn't, so the result
// is "abc" with the caret at 2, still behind the b. An empty missing returns the text as it was.
QString RemoveCharacters(const QString& text, const QString& missing, int& caret)
{
    QSet<QChar> gone;
    for (QChar c : missing)
        gone.insert(c);
    QString result;
    result.reserve(text.size());
    int newCaret = caret;
    for (int i = 0; i < text.size(); ++i) {
        if (gone.contains(text[i])) {
            // Compares with the caller's caret, not newCaret, since i counts positions in the old
            // text.
            if (i < caret)
                --newCaret;
            continue;
        }
        result += text[i];
    }
    caret = std::max(0, newCaret);
    return result;
}

// ---- Construction ----

TEditTextDialog::TEditTextDialog(QWidget* owner, const TEditTextParams& params, TFontDialogServices services)
    : TUnicodeForm(owner, QStringLiteral("TEditTextDialog")), m_services(CompleteFontDialogServices(std::move(services))),
      m_fonts(params.Fonts), m_maxFontSize(params.MaxFontSize), m_slot(params.DefaultFontSlot),
      m_readingOrder(params.ReadingOrder), m_mode(params.Mode), m_options(params.OptionSet),
      m_maxLength(params.MaxLength > 0 ? params.MaxLength : GetLabelSettings().MaxTextLength),
      m_singleLine(!params.MultiLine)
{
    // From here on nothing runs through Guarded, so an EFontDialogError raised by FillFontList or
    // FillSizeList leaves the constructor and reaches whoever creates the dialog.
    setObjectName(QStringLiteral("EditTextDialog"));
    BuildControls();
    m_timer = new QTimer(this);
    m_timer->setInterval(kCoverageDelayMs);
    // The timer would repeat, but CheckCoverage stops it first thing, so one pause in typing
    // brings one check.
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, [this] { Guarded([this] { CheckCoverage(); }); });
    m_font = std::make_unique<TWOCFont>();
    m_initialText = params.Text.left(m_maxLength);

    // The signals are already connected, so filling the controls would call the handlers. This
    // flag makes TextMemoChange and UpdateFontAndPreview return at once; without it a half-filled
    // dialog would be copied into m_font and the coverage timer would start.
    m_loading = true;
    // An existing text keeps the font it came with, and the text-only and font-only modes use the
    // given font even for an empty text. Otherwise an empty text is a new one and starts with the
    // standard font of its slot.
    if (!m_initialText.isEmpty() || m_mode == etmTextOnly || m_mode == etmFontOnly) {
        if (params.Font != nullptr)
            LoadFontIntoControls(*params.Font, params.Alignment);
        else
            PressAlignment(params.Alignment);
    } else {
        TWOCFont standard;
        uint8_t alignment = 0;
        m_services.LoadDefaultFont(standard, alignment, m_slot);
        LoadFontIntoControls(standard, alignment);
    }
    TextMemo->setLayoutDirection(RightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    SingleLineEdit->setLayoutDirection(TextMemo->layoutDirection());
    SetToDefaultButton->setEnabled(m_services.HasDefaultFont(m_slot));
    // Comes after the font is loaded, because it selects the row by m_font's name. No coverage
    // filter yet: the full list is shown as the dialog opens.
    FillFontList(false);
    TextMemo->setPlainText(m_initialText);
    SingleLineEdit->setText(m_initialText);
    m_loading = false;
    // Does the copy into m_font that m_loading held back, so the font agrees with the rows that
    // were selected, for instance when its family or size isn't on offer.
    UpdateFontAndPreview();

    SingleLineEdit->setMaxLength(m_maxLength);
    // A single line has no room for breaks, and they are removed without a space: "a", CR, LF, "b"
    // becomes "ab". Loading is over here, so a text that changes is handled like typed input.
    QString line = SingleLineEdit->text();
    line.remove(u'\n');
    line.remove(u'\r');
    SingleLineEdit->setText(line);
    FillSizeList();
    // A text-only dialog has no font to check: OK follows the text.
    if (m_mode == etmTextOnly)
        OKButton->setEnabled(!m_initialText.isEmpty());
    LayOutBlocks();
}

TEditTextDialog::~TEditTextDialog() = default;

void TEditTextDialog::BuildControls()
{
    TFormBuildGuard guard(this);
    resize(kWidth, 560);
    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderDesc = MakeHeaderButton(BackgroundPanel, QByteArray(), WideToUtf8(TranslateText("Insert text")));

    TextLabel = MakeLabel(BackgroundPanel, "TextLabel", "BG01_Text", TranslatedCaption("Your text:"));
    TextMemo = new QPlainTextEdit(BackgroundPanel);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SingleLineLabel = MakeLabel(BackgroundPanel, "SingleLineLabel", "BG01_Text", TranslatedCaption("Your text:"));
    SingleLineEdit = new QLineEdit(BackgroundPanel);
    SingleLineEdit->setObjectName(QStringLiteral("SingleLineEdit"));

    FontNameLabel = MakeLabel(BackgroundPanel, "FontNameLabel", "BG01_Text", TranslatedCaption("Font type:"));
    FontNameEdit = new QLineEdit(BackgroundPanel);
    FontNameEdit->setObjectName(QStringLiteral("FontNameEdit"));
    FontNameEdit->setReadOnly(true);
    FontNameListBox = new QListWidget(BackgroundPanel);
    FontNameListBox->setObjectName(QStringLiteral("FontNameListBox"));
    FontSizeLabel = MakeLabel(BackgroundPanel, "FontSizeLabel", "BG01_Text", TranslatedCaption("Font size:"));
    FontSizeEdit = new QLineEdit(BackgroundPanel);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setReadOnly(true);
    FontSizeListBox = new QListWidget(BackgroundPanel);
    FontSizeListBox->setObjectName(QStringLiteral("FontSizeListBox"));
    // These sizes stand until FillSizeList puts in those of the selected family.
    for (int size : ParseFontSizeList(QString::fromLatin1(kDefaultFontSizes)))
        FontSizeListBox->addItem(QString::number(size));

    // The design has no pictures for these buttons: their letters stand for them.
    BoldBtn = MakeToggle(BackgroundPanel, "BoldBtn", "B");
    ItalicBtn = MakeToggle(BackgroundPanel, "ItalicBtn", "I");
    UnderlineBtn = MakeToggle(BackgroundPanel, "UnderlineBtn", "U");
    LeftAlBtn = MakeToggle(BackgroundPanel, "LeftAlBtn", "L");
    CenterAlBtn = MakeToggle(BackgroundPanel, "CenterAlBtn", "C");
    RightAlBtn = MakeToggle(BackgroundPanel, "RightAlBtn", "R");
    TextColorButton = MakeButton(BackgroundPanel, "TextColorButton", "Bottom_Blank", TranslatedCaption("Font color"),
                                 {}, "Grey");
    PreviewLabel = MakeLabel(BackgroundPanel, "PreviewLabel", "BG01_Text", TranslatedCaption("Preview:"));
    PreviewPaintBox = new QWidget(BackgroundPanel);
    PreviewPaintBox->setObjectName(QStringLiteral("PreviewPaintBox"));
    SaveAsStandardCheck = new QCheckBox(TranslateText("Save as standard font setting"), BackgroundPanel);
    SaveAsStandardCheck->setObjectName(QStringLiteral("SaveAsStandardCheck"));
    SetToDefaultButton = MakeButton(BackgroundPanel, "SetToDefaultButton", "Bottom_Blank",
                                    TranslatedCaption("Apply standard setting"), {}, "Grey");

    HelpButton = MakeButton(BackgroundPanel, "HelpButton", "Bottom_Blank", TranslatedCaption("Help"), {}, "Grey",
                            "Help");
    OKButton = MakeButton(BackgroundPanel, "OKButton", "Bottom_Blank", TranslatedCaption("OK"), {}, "Grey", "OKButton");
    OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    OKButton->SetDefault(true);
    // OK starts disabled. EnableFontControls turns it on once a usable font is selected; in a
    // text-only dialog the constructor and TextMemoChange decide.
    OKButton->setEnabled(false);
    CancelButton = MakeButton(BackgroundPanel, "CancelButton", "Bottom_Blank", TranslatedCaption("Cancel"), {}, "Grey");
    CancelButton->SetCancel(true);
    // Cancel closes with its own result. OK gets none here, because OKButtonClick may refuse to
    // close and sets the result itself.
    CancelButton->SetModalResult(2);

    new TBoxPainter(PreviewPaintBox, [this](QPainter& painter) { PaintPreviewPaintBox(painter); });
    // Qt sends this signal for rows selected by code as well as by the user. Code that refills the
    // lists therefore blocks it and calls the click handler once itself.
    connect(FontNameListBox, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { FontNameListBoxClick(); }); });
    connect(FontSizeListBox, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { FontSizeListBoxClick(); }); });
    for (TECButton* button : {BoldBtn, ItalicBtn, UnderlineBtn, LeftAlBtn, CenterAlBtn, RightAlBtn})
        button->OnClick = [this, button](QObject*) { Guarded([this, button] { BoldBtnClick(button); }); };
    TextColorButton->OnClick = [this](QObject*) { Guarded([this] { TextColorButtonClick(); }); };
    connect(TextMemo, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { TextMemoChange(); }); });
    connect(SingleLineEdit, &QLineEdit::textChanged, this, [this] { Guarded([this] { SingleLineEditChange(); }); });
    SetToDefaultButton->OnClick = [this](QObject*) { Guarded([this] { SetToDefaultButtonClick(); }); };
    HelpButton->OnClick = [this](QObject*) { Guarded([this] { HelpButtonClick(); }); };
    OKButton->OnClick = [this](QObject*) { Guarded([this] { OKButtonClick(); }); };
}

// Places the blocks the mode shows one below the other; the dialog takes their height.
void TEditTextDialog::LayOutBlocks()
{
    const bool showText = m_mode != etmFontOnly;
    const bool showFont = m_mode != etmTextOnly;
    // y is the top of the next block, and each block adds its own height, so a hidden block leaves
    // no gap. The first one starts below the header.
    int y = 52;
    const int w = kWidth - 2 * kGap;
    TextLabel->setVisible(showText && !m_singleLine);
    TextMemo->setVisible(showText && !m_singleLine);
    SingleLineLabel->setVisible(showText && m_singleLine);
    SingleLineEdit->setVisible(showText && m_singleLine);
    if (showText) {
        SetBounds(m_singleLine ? SingleLineLabel : TextLabel, QRect(kGap, y, w, 20));
        if (m_singleLine) {
            SetBounds(SingleLineEdit, QRect(kGap, y + 22, w, 26));
            y += 56;
        } else {
            SetBounds(TextMemo, QRect(kGap, y + 22, w, 110));
            y += 140;
        }
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             FontNameLabel, FontNameEdit, FontNameListBox, FontSizeLabel, FontSizeEdit, FontSizeListBox, BoldBtn,
             ItalicBtn, UnderlineBtn, LeftAlBtn, CenterAlBtn, RightAlBtn, TextColorButton, PreviewLabel,
             PreviewPaintBox})
        control->setVisible(showFont);
    SaveAsStandardCheck->setVisible(m_mode == etmTextAndFont);
    SetToDefaultButton->setVisible(m_mode == etmTextAndFont);
    if (showFont) {
        SetBounds(FontNameLabel, QRect(kGap, y, 200, 20));
        SetBounds(FontNameEdit, QRect(kGap, y + 22, 200, 24));
        SetBounds(FontNameListBox, QRect(kGap, y + 48, 200, 120));
        SetBounds(FontSizeLabel, QRect(228, y, 80, 20));
        SetBounds(FontSizeEdit, QRect(228, y + 22, 80, 24));
        SetBounds(FontSizeListBox, QRect(228, y + 48, 80, 120));
        // Both button rows start 16 pixels right of the size list, which ends at 308. A step of 36
        // leaves 4 pixels between the 32 pixel buttons.
        int x = 324;
        for (TECButton* button : {BoldBtn, ItalicBtn, UnderlineBtn}) {
            SetBounds(button, QRect(x, y + 22, 32, 28));
            x += 36;
        }
        x = 324;
        for (TECButton* button : {LeftAlBtn, CenterAlBtn, RightAlBtn}) {
            SetBounds(button, QRect(x, y + 56, 32, 28));
            x += 36;
        }
        SetBounds(TextColorButton, QRect(324, y + 92, 140, 28));
        SetBounds(PreviewLabel, QRect(kGap, y + 176, 200, 20));
        SetBounds(PreviewPaintBox, QRect(kGap, y + 198, w, 70));
        y += 276;
        if (m_mode == etmTextAndFont) {
            SetBounds(SaveAsStandardCheck, QRect(kGap, y + 4, 300, 22));
            SetBounds(SetToDefaultButton, QRect(kWidth - kGap - 200, y, 200, 28));
            y += 34;
        }
    }
    // The last 52 pixels hold the bottom buttons. A multi-line text with font controls goes from
    // 52 to 192, 468 and 502, so the dialog is 554 high; a single line with text only ends at 108
    // and gives 160.
    const int height = y + 52;
    SetBounds(HelpButton, QRect(kGap, height - 40, 100, 28));
    SetBounds(CancelButton, QRect(kWidth - kGap - 110, height - 40, 110, 28));
    SetBounds(OKButton, QRect(kWidth - kGap - 230, height - 40, 110, 28));
    resize(kWidth, height);
    setMinimumHeight(height);
}

// ---- Font controls ----

bool TEditTextDialog::RightToLeft() const
{
    return m_readingOrder != 0;
}

// Makes the three buttons act as one choice with exactly one down: 1 is right, 2 is center, and
// any other value counts as left.
void TEditTextDialog::PressAlignment(uint8_t alignment)
{
    LeftAlBtn->SetDown(alignment != 1 && alignment != 2);
    RightAlBtn->SetDown(alignment == 1);
    CenterAlBtn->SetDown(alignment == 2);
}

// Reads back what PressAlignment set, with 0 for left.
uint8_t TEditTextDialog::Alignment() const
{
    if (RightAlBtn->Down())
        return 1;
    if (CenterAlBtn->Down())
        return 2;
    return 0;
}

// Takes a font over into m_font and the controls. Color, style buttons and alignment must be set
// before a family is selected, because the selection can run UpdateFontAndPreview, which would
// write the old button states and color back into m_font.
void TEditTextDialog::LoadFontIntoControls(const TWOCFont& font, uint8_t alignment)
{
    m_font->CopyFrom(font);
    const TColor color = font.GetColor();
    m_color = ColorToQColor(color);
    BoldBtn->SetDown((font.GetStyle() & fsBold) != 0);
    ItalicBtn->SetDown((font.GetStyle() & fsItalic) != 0);
    UnderlineBtn->SetDown((font.GetStyle() & fsUnderline) != 0);
    PressAlignment(alignment);
    // In the constructor the list is still empty, so this part is skipped and FillFontList selects
    // the rows instead.
    if (FontNameListBox->count() > 0) {
        // The match ignores case. If the family isn't listed the selection stays, and the next
        // UpdateFontAndPreview puts the name shown in FontNameEdit back into m_font.
        const QList<QListWidgetItem*> found =
            FontNameListBox->findItems(Utf8ToWide(font.GetName()), Qt::MatchFixedString);
        if (!found.isEmpty())
            FontNameListBox->setCurrentItem(found.first());
        FontNameListBoxClick();
        const QList<QListWidgetItem*> size = FontSizeListBox->findItems(QString::number(font.GetSize()), Qt::MatchExactly);
        if (!size.isEmpty())
            FontSizeListBox->setCurrentItem(size.first());
        // UpdateFontAndPreview reads the size from this edit, not from the list, so the edit is
        // set even when no row matched.
        FontSizeEdit->setText(QString::number(font.GetSize()));
    }
}

// Lists the families on offer, in the order of m_fonts. With coverageFilter set and the
// compatibility check on, a family stays only if it covers the current text, so the list may end
// up empty.
void TEditTextDialog::FillFontList(bool coverageFilter)
{
    if (m_mode == etmTextOnly || m_fonts == nullptr)
        return;
    const bool filter = coverageFilter && m_services.CompatibilityCheckOn();
    const QString text = CurrentText();
    QStringList names;
    for (int i = 0; i < m_fonts->Count(); ++i) {
        const QString name = Utf8ToWide(m_fonts->GetItem(i)->Name);
        QString missing;
        if (filter && !m_services.Covers(name, text, missing))
            continue;
        names << name;
    }
    QStringList shown;
    for (int i = 0; i < FontNameListBox->count(); ++i)
        shown << FontNameListBox->item(i)->text();
    // Refilled only if the names differ, which keeps the list from losing its scroll position and
    // selection for nothing.
    if (shown != names) {
        const QSignalBlocker blocker(FontNameListBox);
        FontNameListBox->clear();
        FontNameListBox->addItems(names);
    }
    if (!names.isEmpty()) {
        const QSignalBlocker blocker(FontNameListBox);
        int index = names.indexOf(Utf8ToWide(m_font->GetName()));
        // A text in a font not listed starts on the first font the dialog can take: one without
        // its styles would be refused as the dialog opens.
        for (int i = 0; index < 0 && i < names.size(); ++i) {
            if (m_services.FamilyHasStyles(names[i]))
                index = i;
        }
        FontNameListBox->setCurrentRow(index >= 0 ? index : 0);
        // With a font selected again, the next uncovered text asks the user anew. If no font is
        // left the earlier answer stays, so that CheckCoverage doesn't repeat the question after a
        // choice to switch.
        m_coverageDecision = 0;
    }
    // Called directly because the row was set with signals blocked. With an empty list it clears
    // FontNameEdit, while m_currentFontName below keeps the last name.
    FontNameListBoxClick();
    if (!FontNameEdit->text().isEmpty())
        m_currentFontName = FontNameEdit->text();
}

void TEditTextDialog::FontNameListBoxClick()
{
    const QListWidgetItem* item = FontNameListBox->currentItem();
    if (item != nullptr && item->isSelected()) {
        // Skips the refill when this family is already shown. That matters because one selection
        // can arrive here twice, through the signal and through a direct call such as the one in
        // LoadFontIntoControls.
        if (item->text() != FontNameEdit->text() || item->text() != m_currentFontName) {
            FontNameEdit->setText(item->text());
            m_currentFontName = item->text();
            FillSizeList();
        }
    } else if (m_services.CompatibilityCheckOn()) {
        // No selection under the check means that no listed font covers the text. FormCloseQuery
        // recognizes this state by the empty edit.
        FontNameEdit->clear();
    }
}

void TEditTextDialog::FillSizeList()
{
    // A text-only dialog keeps the element's font; it has no font to check.
    if (m_mode == etmTextOnly || m_fonts == nullptr)
        return;
    const QString name = FontNameEdit->text().isEmpty() ? m_currentFontName : FontNameEdit->text();
    const TFontAttr* attr = m_fonts->FindByName(WideToUtf8(name));
    if (attr == nullptr) {
        EnableFontControls(false);
        throw EFontDialogError(TranslateText("Unknown error accessing font: ") + name);
    }
    // A current size above the limit isn't offered: with size 40, limit 24 and family sizes 8, 12,
    // 48 the list is 8 and 12, and row 0 below selects 8.
    const QList<int> sizes = BuildFontSizeList(attr->Sizes, m_font->GetSize(), m_maxFontSize);
    {
        const QSignalBlocker blocker(FontSizeListBox);
        FontSizeListBox->clear();
        for (int size : sizes)
            FontSizeListBox->addItem(QString::number(size));
        const int index = sizes.indexOf(m_font->GetSize());
        if (!sizes.isEmpty())
            FontSizeListBox->setCurrentRow(index >= 0 ? index : 0);
    }
    if (!m_services.FamilyHasStyles(name)) {
        // Turns off OK and the style controls before raising the error, so a family without its
        // styles can't be accepted; the error text reaches the user through Guarded.
        EnableFontControls(false);
        throw EFontDialogError(TranslateText("Font is not supported: ") + name);
    }
    EnableFontControls(true);
    FontSizeListBoxClick();
}

// Each control needs both a usable font and its option bit. The family edit and list ignore
// enable, since picking another family is the way out of an unusable one.
void TEditTextDialog::EnableFontControls(bool enable)
{
    const TFontAttr* attr = m_fonts ? m_fonts->FindByName(WideToUtf8(FontNameEdit->text())) : nullptr;
    FontNameEdit->setEnabled((m_options & etoFontName) != 0);
    FontNameListBox->setEnabled((m_options & etoFontName) != 0);
    FontSizeEdit->setEnabled(enable && (m_options & etoSize) != 0);
    FontSizeListBox->setEnabled(enable && (m_options & etoSize) != 0);
    const bool style = enable && (m_options & etoStyle) != 0;
    BoldBtn->setEnabled(style && (attr == nullptr || attr->CanBold));
    ItalicBtn->setEnabled(style && (attr == nullptr || attr->CanItalic));
    UnderlineBtn->setEnabled(style && (attr == nullptr || attr->CanUnderline));
    for (TECButton* button : {LeftAlBtn, CenterAlBtn, RightAlBtn})
        button->setEnabled(enable && (m_options & etoAlignment) != 0);
    TextColorButton->setEnabled(enable && (m_options & etoColor) != 0);
    SaveAsStandardCheck->setEnabled(enable);
    OKButton->setEnabled(enable);
}

void TEditTextDialog::FontSizeListBoxClick()
{
    if (const QListWidgetItem* item = FontSizeListBox->currentItem())
        FontSizeEdit->setText(item->text());
    UpdateFontAndPreview();
}

// Serves all six buttons: an alignment button releases the other two, a style button just flips
// its own state.
void TEditTextDialog::BoldBtnClick(TECButton* sender)
{
    if (sender == LeftAlBtn)
        PressAlignment(0);
    else if (sender == RightAlBtn)
        PressAlignment(1);
    else if (sender == CenterAlBtn)
        PressAlignment(2);
    else if (sender != nullptr)
        sender->SetDown(!sender->Down());
    UpdateFontAndPreview();
}

void TEditTextDialog::TextColorButtonClick()
{
    QColor color = m_color;
    if (ShowColorDialog(color, this)) {
        m_color = color;
        UpdateFontAndPreview();
    }
}

// Copies the controls into m_font, which is what the preview draws and OKButtonClick may store as
// standard. An empty family or an unreadable size leaves the old value in place. An exception is
// logged here and goes no further, and the preview is still repainted.
void TEditTextDialog::UpdateFontAndPreview()
{
    if (m_mode == etmTextOnly || m_loading)
        return;
    try {
        const TFontAttr* attr = m_fonts ? m_fonts->FindByName(WideToUtf8(FontNameEdit->text())) : nullptr;
        if (!FontNameEdit->text().isEmpty())
            m_font->SetName(WideToUtf8(FontNameEdit->text()));
        bool ok = false;
        const int size = FontSizeEdit->text().trimmed().toInt(&ok);
        if (ok)
            m_font->SetSize(size);
        m_font->SetColor(m_color.isValid() ? QColorToTColor(m_color) : TColor(0));
        TFontStyles style = 0;
        // The button may be down for a family that has no bold. The style is then left out but the
        // button stays down, so bold returns when a family that has it is picked.
        if (BoldBtn->Down() && (attr == nullptr || attr->CanBold))
            style |= fsBold;
        if (ItalicBtn->Down() && (attr == nullptr || attr->CanItalic))
            style |= fsItalic;
        if (UnderlineBtn->Down() && (attr == nullptr || attr->CanUnderline))
            style |= fsUnderline;
        m_font->SetStyle(style);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Text dialog font update: ") + e.what());
    }
    PreviewPaintBox->update();
}

void TEditTextDialog::PaintPreviewPaintBox(QPainter& painter)
{
    const QRect box = PreviewPaintBox->rect();
    painter.fillRect(box, Qt::white);
    // An empty or blank text shows the sample letters, so the font can still be judged.
    QString text = CurrentText().trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(kPreviewText);
    TGPStringFormat format;
    format.Alignment = AlignmentToStringAlignment(Alignment(), RightToLeft());
    format.LineAlignment = TStringAlignment::Center;
    if (RightToLeft())
        format.Flags |= StringFormatFlagsDirectionRightToLeft;
    // QRect's right and bottom name the last pixel inside, hence the + 1: a box 528 wide has
    // right() 527. The height can be negative, so its size without the sign is passed.
    DrawWOCFontText(painter, text, *m_font, RightToLeft(), 0, &format, m_font->GetColor(), box.left(), box.top(),
                    box.right() + 1, box.bottom() + 1, float(std::abs(m_font->GetHeight())));
}

// ---- Text ----

QString TEditTextDialog::CurrentText() const
{
    return m_singleLine ? SingleLineEdit->text() : TextMemo->toPlainText();
}

// Reads the memo in both modes. A single-line text gets there only in OKButtonClick, so until then
// this returns the text as it was loaded.
QString TEditTextDialog::Text() const
{
    return TextMemo->toPlainText();
}

void TEditTextDialog::TextMemoChange()
{
    if (m_loading)
        return;
    // The memo has no length limit of its own.
    if (TextMemo->toPlainText().size() > m_maxLength) {
        QTextCursor cursor = TextMemo->textCursor();
        // The text is cut at its end and the caret is kept inside it: with a limit of 10, a paste
        // that gives 13 characters and a caret at 13 leaves 10 and 10. Signals are blocked because
        // setPlainText would call this method again.
        const int caret = std::min(cursor.position(), m_maxLength);
        const QSignalBlocker blocker(TextMemo);
        TextMemo->setPlainText(TextMemo->toPlainText().left(m_maxLength));
        cursor = TextMemo->textCursor();
        cursor.setPosition(caret);
        TextMemo->setTextCursor(cursor);
    }
    // Starting a running timer begins its interval again, so the check waits until typing pauses.
    if (m_services.CompatibilityCheckOn())
        m_timer->start();
    // An empty text is accepted only if there was one at the start, which lets the user clear an
    // existing text but not add an empty one.
    OKButton->setEnabled(!CurrentText().isEmpty() || !m_initialText.isEmpty());
    UpdateFontAndPreview();
}

void TEditTextDialog::SingleLineEditChange()
{
    TextMemoChange();
}

// Deals with characters the current font can't show. Either the list is narrowed to fonts that
// cover the text, or the characters are removed and the font may stay. Nothing happens when the
// check is off or the font covers the text.
void TEditTextDialog::CheckCoverage()
{
    // Stopped before the question opens, or the timer would fire again while the message is on
    // screen.
    m_timer->stop();
    if (!m_services.CompatibilityCheckOn())
        return;
    QString missing;
    if (!m_currentFontName.isEmpty() && m_services.Covers(m_currentFontName, CurrentText(), missing))
        return;
    // A choice to switch that found no fitting font is still in force, so the question isn't asked
    // again.
    bool switchFont = m_coverageDecision == 1;
    if (!switchFont && !m_currentFontName.isEmpty()) {
        // Without an application to ask, the font is switched and the text stays whole; only an
        // explicit no removes characters.
        int answer = kMrYes;
        if (TWOCApp* app = m_services.App)
            answer = app->ShowMessageDialogW(
                FormatWide(TranslateText("The font %s cannot display all characters of your text. Do you want to switch to a "
                                         "font which can display all characters? If you choose no, all characters that "
                                         "cannot be displayed with the selected font will be removed."),
                           {m_currentFontName}),
                mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0,
                WideToUtf8(TranslateText("Do not show this message anymore.")), "RemoveCharactersThatCannotBeDisplayed");
        switchFont = answer != kMrNo;
    }
    if (switchFont) {
        m_coverageDecision = 1;
    } else {
        m_coverageDecision = 2;
        if (m_singleLine) {
            int caret = SingleLineEdit->cursorPosition();
            const QString text = RemoveCharacters(SingleLineEdit->text(), missing, caret);
            SingleLineEdit->setText(text);
            SingleLineEdit->setCursorPosition(caret);
        } else {
            // Setting the text moves the caret to the start, so its position is read first,
            // corrected by RemoveCharacters and put back through a fresh cursor.
            QTextCursor cursor = TextMemo->textCursor();
            int caret = cursor.position();
            const QString text = RemoveCharacters(TextMemo->toPlainText(), missing, caret);
            TextMemo->setPlainText(text);
            cursor = TextMemo->textCursor();
            cursor.setPosition(std::min(caret, int(text.size())));
            TextMemo->setTextCursor(cursor);
        }
        // Setting the shortened text ran TextMemoChange, which started the timer again.
        m_timer->stop();
    }
    FillFontList(true);
}

// ---- Buttons and closing ----

bool TEditTextDialog::OKButtonClick()
{
    // The timer may still be waiting after the last key press, so the check is made now.
    CheckCoverage();
    // Text() reads the memo, so the single line must be copied there before the dialog closes. The
    // copy also starts the timer through TextMemoChange, hence the stop further down.
    if (m_singleLine)
        TextMemo->setPlainText(SingleLineEdit->text());
    if (SaveAsStandardCheck->isChecked() && m_mode == etmTextAndFont)
        m_services.SaveDefaultFont(*m_font, Alignment(), m_slot);
    m_timer->stop();
    if (!FormCloseQuery(false))
        return false;
    SetModalResult(1);
    return true;
}

// Refuses to close while the check has left no usable font, which shows as an empty FontNameEdit.
// Cancelling, a text-only dialog and a check that is off pass at once.
bool TEditTextDialog::FormCloseQuery(bool cancelled)
{
    if (cancelled || !m_services.CompatibilityCheckOn() || m_mode == etmTextOnly || !FontNameEdit->text().isEmpty())
        return true;
    if (TWOCApp* app = m_services.App)
        app->ShowMessageDialogW(TranslateText("Your text cannot be displayed using a single font. Please split up your text."),
                                mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    return false;
}

void TEditTextDialog::SetToDefaultButtonClick()
{
    TWOCFont standard;
    uint8_t alignment = 0;
    m_services.LoadDefaultFont(standard, alignment, m_slot);
    LoadFontIntoControls(standard, alignment);
    // Needed when the standard font has the family and size already selected: no selection changes
    // then, so nothing else would copy the new color and style into m_font.
    UpdateFontAndPreview();
}

void TEditTextDialog::HelpButtonClick()
{
    if (TWOCApp* app = m_services.App)
        app->ExecuteAction(kHelpAction, QString::fromLatin1(kHelpTopic));
}

void TEditTextDialog::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    SetActiveControl(m_singleLine ? static_cast<QWidget*>(SingleLineEdit) : static_cast<QWidget*>(TextMemo));
}

// Wraps the handlers that Qt signals and buttons call, since Qt doesn't support exceptions that
// leave a handler. A font error is shown with its own message; other exceptions are logged as
// well.
void TEditTextDialog::Guarded(const std::function<void()>& handler)
{
    // A font the dialog cannot offer is told to the user; the dialog stays usable.
    try {
        handler();
    } catch (const EFontDialogError& e) {
        if (TWOCApp* app = m_services.App)
            app->ShowMessageDialogW(e.Message, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Text dialog: ") + e.what());
        if (TWOCApp* app = m_services.App)
            app->ShowMessageDialogW(QString::fromUtf8(e.what()), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
}

} // namespace woc
