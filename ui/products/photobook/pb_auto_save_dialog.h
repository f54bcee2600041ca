#pragma once
// The question the photo book editor asks when its document has had unsaved changes for longer
// than the auto-save interval (action 64): save now, and how often to ask. The interval lives
// in the registry value PBAutoSaveInterval; the answer "do not show again" under the message
// key DialogPBAutoSave, after which every later question saves at once without a window.
//
// The editor module the dialog saves through is reached by a slot the photo book page fills
// while it edits a document. Main thread.

#include "controls/base/unicode_form.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QDateTime>

namespace woc {

class TRegConfiguration;

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECLabel;
class TECPanel;

// What the dialog needs of the editor module.
class IAutoSaveDocument {
public:
    virtual ~IAutoSaveDocument() = default;
    // Saves the edited document at full quality, whether or not it changed.
    virtual void SavePhotoBook() = 0;
    // The time the next auto-save question is counted from.
    virtual void SetAutoSaveReferenceTime(const QDateTime& time) = 0;
};

// The editor module of the document being edited; nullptr while there is none.
void SetAutoSaveDocument(IAutoSaveDocument* document);
IAutoSaveDocument* GetAutoSaveDocument();

class TPBAutoSaveDialog : public TUnicodeForm, public IShellDialog {
    Q_OBJECT

public:
    static constexpr int kCancelResult = 7;
    static inline constexpr char kMessageKey[] = "DialogPBAutoSave";
    static inline constexpr char kIntervalValue[] = "PBAutoSaveInterval";

    explicit TPBAutoSaveDialog(TPageServices services, QWidget* parent = nullptr);

    // False when the question was silenced: the document has been saved already.
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;
    bool SkipDialog() const { return m_skip; }

    // Run once, by the constructor.
    void FormCreate() override;
    void OKButtonClick();
    void CancelButtonClick();

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* QuestionLabel = nullptr;
    TECLabel* InfoLabel = nullptr;
    TECComboBox* PBAutoSaveInterval = nullptr;
    TECCheckBox* DispControlCheck = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;

private:
    void StoreInterval();
    TRegConfiguration* Config() const;

    TPageServices m_services;

    QStringList m_intervals;
    bool m_skip = false;
};

// Registers "TPBAutoSaveDialog" with the main window's dialog registry.
void InstallAutoSaveDialog(TPageServices services);

} // namespace woc
