#pragma once
// The modal dialog in which the user writes the text of a text element or chooses the font of a
// vector panel: font name and size from the product's allowed fonts, bold, italic, underline,
// alignment, colour and a live preview. While the font compatibility check is on, a text the
// font cannot display is caught (after a pause in typing and on OK): the user switches to a font
// that can, or the characters go; OK is refused while no single allowed font covers the text.
//
// After OK the caller reads WorkingFont(), Text() and Alignment(). Main thread.

#include "controls/base/unicode_form.h"
#include "ui/products/photobook/font_dialog_services.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace woc {

class TECButton;
class TECLabel;
class TECPanel;
class TFontAttrList;
class TWOCFont;

// A font the dialog cannot offer ("Unknown error accessing font: ", "Font is not supported: ").
class EFontDialogError : public std::runtime_error {
public:
    explicit EFontDialogError(const QString& message) : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// The sizes the size list offers: the allowed sizes up to `maxSize` (0: no limit), the font's own
// size inserted in order after the last smaller one when it is not allowed (appended when none is
// smaller) and within the limit, and the limit alone when nothing else is left.
QList<int> BuildFontSizeList(const QList<int>& allowed, int fontSize, int maxSize);

// The text without every occurrence of the characters of `missing`; `caret` moves left by the
// number of characters removed before it.
QString RemoveCharacters(const QString& text, const QString& missing, int& caret);

// Which parts of the font the user may change.
enum TEditTextOption : int { etoFontName = 1, etoSize = 2, etoStyle = 4, etoAlignment = 8, etoColor = 16 };
// 0 text and font; 1 text only (a fixed font); 2 font only (an automatic text, a vector panel).
enum TEditTextMode : int { etmTextAndFont = 0, etmTextOnly = 1, etmFontOnly = 2 };

struct TEditTextParams {
    QString Text;
    const TWOCFont* Font = nullptr;
    // 0 left, 1 right, 2 centre.
    uint8_t Alignment = 0;
    const TFontAttrList* Fonts = nullptr;
    // The largest size offered (a spine label); 0 no limit.
    int MaxFontSize = 0;
    // Which stored standard font applies (0 or 1).
    int DefaultFontSlot = 0;
    // The element's reading order (a TBiDiMode value; 0 left to right).
    uint8_t ReadingOrder = 0;
    int Mode = etmTextAndFont;
    bool MultiLine = true;
    // Characters; 0 the labels' maximum text length.
    int MaxLength = 0;
    int OptionSet = 31;
};

class TEditTextDialog : public TUnicodeForm {
    Q_OBJECT

public:
    TEditTextDialog(QWidget* owner, const TEditTextParams& params, TFontDialogServices services = {});
    ~TEditTextDialog() override;

    const TWOCFont& WorkingFont() const { return *m_font; }
    // The memo's text (the single-line edit's is copied there on OK).
    QString Text() const;
    // 0 left, 1 right, 2 centre, from the alignment buttons.
    uint8_t Alignment() const;
    int MaxLength() const { return m_maxLength; }
    bool SingleLine() const { return m_singleLine; }
    // 0 none yet, 1 switch the font, 2 characters removed.
    int CoverageDecision() const { return m_coverageDecision; }
    QTimer* CoverageTimer() const { return m_timer; }

    // ---- Handlers ----
    void FontNameListBoxClick();
    void FontSizeListBoxClick();
    void BoldBtnClick(TECButton* sender);
    void TextColorButtonClick();
    void TextMemoChange();
    void SingleLineEditChange();
    void PaintPreviewPaintBox(QPainter& painter);
    // Runs the OK steps; true when the dialog may close with OK (then its result is set).
    bool OKButtonClick();
    void SetToDefaultButtonClick();
    void HelpButtonClick();
    // False keeps the dialog open: no allowed font can display the whole text.
    bool FormCloseQuery(bool cancelled);
    // The coverage check of a timer tick and of OK.
    void CheckCoverage();

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderDesc = nullptr;
    TECLabel* TextLabel = nullptr;
    QPlainTextEdit* TextMemo = nullptr;
    TECLabel* SingleLineLabel = nullptr;
    QLineEdit* SingleLineEdit = nullptr;
    TECLabel* FontNameLabel = nullptr;
    QLineEdit* FontNameEdit = nullptr;
    QListWidget* FontNameListBox = nullptr;
    TECLabel* FontSizeLabel = nullptr;
    QLineEdit* FontSizeEdit = nullptr;
    QListWidget* FontSizeListBox = nullptr;
    TECButton* BoldBtn = nullptr;
    TECButton* ItalicBtn = nullptr;
    TECButton* UnderlineBtn = nullptr;
    TECButton* LeftAlBtn = nullptr;
    TECButton* CenterAlBtn = nullptr;
    TECButton* RightAlBtn = nullptr;
    TECButton* TextColorButton = nullptr;
    TECLabel* PreviewLabel = nullptr;
    QWidget* PreviewPaintBox = nullptr;
    QCheckBox* SaveAsStandardCheck = nullptr;
    TECButton* SetToDefaultButton = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // Runs a handler of a control's signal: no exception leaves it.
    void Guarded(const std::function<void()>& handler);
    void LayOutBlocks();
    void LoadFontIntoControls(const TWOCFont& font, uint8_t alignment);
    void FillFontList(bool coverageFilter);
    void FillSizeList();
    void EnableFontControls(bool enable);
    void UpdateFontAndPreview();
    void PressAlignment(uint8_t alignment);
    QString CurrentText() const;
    bool RightToLeft() const;

    TFontDialogServices m_services;
    const TFontAttrList* m_fonts;
    std::unique_ptr<TWOCFont> m_font;
    QString m_currentFontName;
    QString m_initialText;
    int m_maxFontSize;
    int m_slot;
    uint8_t m_readingOrder;
    int m_mode;
    int m_options;
    int m_maxLength;
    bool m_singleLine;
    int m_coverageDecision = 0;
    QColor m_color;
    QTimer* m_timer = nullptr;
    bool m_loading = false;
};

} // namespace woc
