/*
 * Offers replacement fonts for a set of elements and previews the selected one on a fixed sample
 * text. The constructor copies the elements' texts, builds the controls and fills the list with
 * the allowed fonts that pass the coverage test. After that a selection change drives the rest:
 * the handler copies the row's name to the read-only edit, the working font takes its name from
 * that edit, and a repaint of the preview box draws with the working font. OK is enabled only
 * while a row is selected.
 */
#include "ui/products/photobook/dialog_substitute_font.h"

#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/pb_definitions.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "ui/shell/shell_styles.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

#include <cstdlib>

namespace woc {

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 380;
constexpr int kPreviewHeightPixels = 20;
constexpr TColor kPreviewColor = 0x666666;
constexpr char kPreviewText[] = "AaBbYyZz";

// Paints the preview box through the dialog.
class TPreviewPainter : public QObject {
public:
    // The box becomes the parent, so Qt deletes this filter together with it and the dialog needs
    // no pointer.
    TPreviewPainter(QWidget* box, std::function<void(QPainter&)> paint) : QObject(box), m_paint(std::move(paint))
    {
        box->installEventFilter(this);
    }

protected:
    // Returning true stops the box's own painting; other events pass on to it. The cast holds
    // because the filter is installed only on the widget given to the constructor.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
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

// Keeps a reference to the font list, so the caller's list must outlive the dialog, while the
// element pointers are used only in here. The services are completed first, so later calls need no
// test for an empty callback.
TSubstituteFontDialog::TSubstituteFontDialog(QWidget* owner, const std::vector<const TLabelDef*>& elements,
                                             const QString& missingFont, const TFontAttrList& fonts,
                                             TFontDialogServices services)
    : TUnicodeForm(owner, QStringLiteral("TSubstituteFontDialog")), m_font(std::make_unique<TWOCFont>()),
      m_fonts(fonts), m_services(CompleteFontDialogServices(std::move(services)))
{
    for (const TLabelDef* element : elements)
        if (element != nullptr && element->Text)
            m_texts << element->Text->GetWideText();

    setObjectName(QStringLiteral("SubstituteFontDialog"));
    resize(kWidth, kHeight);
    {
        TFormBuildGuard guard(this);
        BackgroundPanel = MakeBackgroundPanel(this);
        HeaderDesc = MakeHeaderButton(BackgroundPanel, QByteArray(), WideToUtf8(TranslateText("Substitute font")));
        InfoLabel = MakeLabel(BackgroundPanel, "InfoLabel", "BG01_Text", {}, QRect(16, 48, kWidth - 32, 48));
        InfoLabel->WordWrap = true;
        FontLabel = MakeLabel(BackgroundPanel, "FontLabel", "BG01_Text", TranslatedCaption("Font:"),
                              QRect(16, 104, 200, 20));
        FontNameEdit = new QLineEdit(BackgroundPanel);
        FontNameEdit->setObjectName(QStringLiteral("FontNameEdit"));
        FontNameEdit->setReadOnly(true);
        SetBounds(FontNameEdit, QRect(16, 126, 200, 24));
        FontNameListBox = new QListWidget(BackgroundPanel);
        FontNameListBox->setObjectName(QStringLiteral("FontNameListBox"));
        SetBounds(FontNameListBox, QRect(16, 152, 200, 160));
        PreviewLabel = MakeLabel(BackgroundPanel, "PreviewLabel", "BG01_Text", TranslatedCaption("Preview:"),
                                 QRect(232, 104, 190, 20));
        PreviewPanel = new QWidget(BackgroundPanel);
        PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
        // Starts at 232 and is 440 - 248 = 192 wide, so it ends at 424 and leaves a margin of 16.
        SetBounds(PreviewPanel, QRect(232, 126, kWidth - 248, 186));
        PreviewPaintBox = new QWidget(PreviewPanel);
        PreviewPaintBox->setObjectName(QStringLiteral("PreviewPaintBox"));
        SetAlign(PreviewPaintBox, alClient);
        OKButton = MakeButton(BackgroundPanel, "OKButton", "Bottom_Blank", TranslatedCaption("OK"),
                              QRect(kWidth - 236, kHeight - 44, 106, 28), "Grey");
        OKButton->SetModalResult(1);
        SetAnchors(OKButton, akRight | akBottom);
        OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
        OKButton->SetDefault(true);
        CancelButton = MakeButton(BackgroundPanel, "CancelButton", "Bottom_Blank", TranslatedCaption("Cancel"),
                                  QRect(kWidth - 122, kHeight - 44, 106, 28), "Grey");
        CancelButton->SetModalResult(2);
        SetAnchors(CancelButton, akRight | akBottom);
        CancelButton->SetCancel(true);
    }
    new TPreviewPainter(PreviewPaintBox, [this](QPainter& painter) { PaintPreviewPaintBox(painter); });
    connect(FontNameListBox, &QListWidget::itemSelectionChanged, this, [this] { FontNameListBoxClick(); });

    // Gives FillFontList a name to look up; the null test covers an allowed list without entries.
    if (const TFontAttr* first = m_fonts.GetItem(0))
        m_font->SetName(first->Name);
    FillFontList();
    UpdateFontAndPreview();
    InfoLabel->SetWideCaption(FormatWide(
        TranslateText("The font %s from the photo album file is currently not available. Please choose another font."),
        {missingFont}));
}

// Defined here because the header only forward-declares TWOCFont, and the unique_ptr needs the
// full type to delete it.
TSubstituteFontDialog::~TSubstituteFontDialog() = default;

void TSubstituteFontDialog::FillFontList()
{
    OKButton->setEnabled(false);
    const bool check = m_services.CompatibilityCheckOn();
    QStringList names;
    for (int i = 0; i < m_fonts.Count(); ++i) {
        const QString name = Utf8ToWide(m_fonts.GetItem(i)->Name);
        bool covers = true;
        if (check)
            for (const QString& text : m_texts) {
                // Only the yes or no counts, so the missing characters go unused. One uncovered
                // text excludes the font: with three texts, a failure on the second skips the
                // third.
                QString missing;
                if (!m_services.Covers(name, text, missing)) {
                    covers = false;
                    break;
                }
            }
        if (covers)
            names << name;
    }
    // Refilling the list could signal selection changes while it is half built. Signals stay
    // blocked to the end of the method, which is why it calls the click handler itself.
    const QSignalBlocker blocker(FontNameListBox);
    FontNameListBox->clear();
    FontNameListBox->addItems(names);
    if (!names.isEmpty()) {
        // A working font that was filtered out gives -1, and row 0 is taken: with B and C left and
        // A as the working font, B is selected.
        int index = names.indexOf(Utf8ToWide(m_font->GetName()));
        FontNameListBox->setCurrentRow(index >= 0 ? index : 0);
        OKButton->setEnabled(true);
    }
    FontNameListBoxClick();
}

void TSubstituteFontDialog::FontNameListBoxClick()
{
    const QListWidgetItem* item = FontNameListBox->currentItem();
    // A row can stay current after its selection is cleared, so both are tested.
    if (item == nullptr || !item->isSelected()) {
        OKButton->setEnabled(false);
        return;
    }
    FontNameEdit->setText(item->text());
    UpdateFontAndPreview();
    OKButton->setEnabled(true);
}

void TSubstituteFontDialog::UpdateFontAndPreview()
{
    // A failure leaves the font as it was; the preview shows what there is.
    try {
        m_font->SetName(WideToUtf8(FontNameEdit->text()));
        // Negative here and made positive again for drawing: -20 becomes a size of 20.0.
        m_font->SetHeight(-kPreviewHeightPixels);
        m_font->SetColor(kPreviewColor);
        m_font->SetStyle(0);
    } catch (const std::exception&) {
    }
    PreviewPaintBox->update();
}

void TSubstituteFontDialog::PaintPreviewPaintBox(QPainter& painter)
{
    const QRect box = PreviewPaintBox->rect();
    painter.fillRect(box, Qt::white);
    TGPStringFormat format;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    format.Alignment = AlignmentToStringAlignment(2, rightToLeft);
    format.LineAlignment = TStringAlignment::Center;
    // QRect's right() and bottom() lie one short of the edge: a box 192 wide from 0 gives 191, so
    // 1 is added to centre over the full box.
    DrawWOCFontText(painter, QString::fromLatin1(kPreviewText), *m_font, rightToLeft, 0, &format, m_font->GetColor(),
                    box.left(), box.top(), box.right() + 1, box.bottom() + 1, float(std::abs(m_font->GetHeight())));
}

} // namespace woc
