#pragma once
// Two small modal dialogs: the settings of an image DVD in the cart (title, seconds per picture,
// background music, picture order) and the prompt for a keyword's new text. Main thread.

#include "controls/base/unicode_form.h"
#include "ui/shell/page_services.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace woc {

class TECButton;
class TECComboBox;
class TECEdit;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TImageDVDCartItemData;

// The seconds of the display time box: its number, 5 when it is empty or no number.
int32_t DisplayTimeSeconds(const QString& text);

// What OK writes into the DVD item; an order of none leaves the item's order.
struct TImageDVDChoice {
    QString Title;
    QString DisplayTime;
    QString Theme;
    std::optional<uint8_t> Order;
};
void WriteImageDVDChoice(const TImageDVDChoice& choice, TImageDVDCartItemData& item);

class TImageDVDDialog : public TUnicodeForm {
    Q_OBJECT

public:
    explicit TImageDVDDialog(TPageServices services, QWidget* parent = nullptr);

    // Keeps the item (not owned) and shows its values.
    void SetCartItem(TImageDVDCartItemData* item);
    void OKButtonClick();

    TECButton* HeaderButton = nullptr;
    TECPanel* ImageDVDPanel = nullptr;
    TECEdit* edtTitle = nullptr;
    TECEdit* edtDisplaytime = nullptr;
    TECComboBox* cbTheme = nullptr;
    TECRadioButton* rbChrono = nullptr;
    TECRadioButton* rbAlpha = nullptr;
    TECRadioButton* rbManual = nullptr;
    TECLabel* InfoLabel = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;

private:
    TPageServices m_services;
    TImageDVDCartItemData* m_item = nullptr;
};

class TRenameKeywordDialog : public TUnicodeForm {
    Q_OBJECT

public:
    explicit TRenameKeywordDialog(QWidget* parent = nullptr);
    ~TRenameKeywordDialog() override;

    void KeywordEditChange();

    TECButton* DialogTitle = nullptr;
    TECLabel* InstructionLabel = nullptr;
    TECLabel* PromptLabel = nullptr;
    TECEdit* KeywordEdit = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
};

} // namespace woc
