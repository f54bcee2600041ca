#pragma once
// The dialog that replaces a font a loaded product document uses but the system lacks: it lists
// the allowed fonts that can display the texts of every element using the missing font (all
// allowed fonts while the compatibility check is off), previews the chosen one, and on OK the
// caller reads the working font's name. No covering font leaves the list empty and only
// "Cancel" usable. Main thread.

#include "controls/base/unicode_form.h"
#include "ui/products/photobook/font_dialog_services.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;

namespace woc {

class TECButton;
class TECLabel;
class TECPanel;
class TFontAttrList;
class TLabelDef;
class TWOCFont;

class TSubstituteFontDialog : public TUnicodeForm {
    Q_OBJECT

public:
    TSubstituteFontDialog(QWidget* owner, const std::vector<const TLabelDef*>& elements, const QString& missingFont,
                          const TFontAttrList& fonts, TFontDialogServices services = {});
    ~TSubstituteFontDialog() override;

    // The chosen font (its name after OK).
    const TWOCFont& WorkingFont() const { return *m_font; }

    void FontNameListBoxClick();
    void PaintPreviewPaintBox(QPainter& painter);

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderDesc = nullptr;
    TECLabel* InfoLabel = nullptr;
    TECLabel* FontLabel = nullptr;
    QLineEdit* FontNameEdit = nullptr;
    QListWidget* FontNameListBox = nullptr;
    TECLabel* PreviewLabel = nullptr;
    QWidget* PreviewPanel = nullptr;
    QWidget* PreviewPaintBox = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;

private:
    void FillFontList();
    void UpdateFontAndPreview();

    std::unique_ptr<TWOCFont> m_font;
    const TFontAttrList& m_fonts;
    QStringList m_texts;
    TFontDialogServices m_services;
};

} // namespace woc
