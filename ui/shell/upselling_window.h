#pragma once
// The savings tip before an order: the order interface's savings text, "Modify order" (3) and
// "Continue order process" (5, which leads to the order page), and the choice whether tips show
// again (registry value ShowUpselling), written whenever the window closes. Main thread.

#include "controls/base/unicode_form.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QStringList>

namespace woc {

class TECButton;
class TECCheckBox;
class TECLabel;
class TECPanel;

class TUpsellingForm : public TUnicodeForm, public IShellDialog {
    Q_OBJECT

public:
    static constexpr int kModifyOrder = 3;
    static constexpr int kContinueOrder = 5;

    explicit TUpsellingForm(TPageServices services, QWidget* parent = nullptr);

    void SetSavingsText(const QString& text);
    // Action 23 hands the savings text as the first argument.
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* TitleLabel = nullptr;
    TECLabel* InfoLabel = nullptr;
    TECButton* AbortButton = nullptr;
    TECButton* ContinueButton = nullptr;
    TECCheckBox* UpsellingCheckbox = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPageServices m_services;
};

} // namespace woc
