/*
 * Builds the backup page's controls in code and ties them to the organizer module, which holds the
 * backup's state. User input goes to the module as a mode, a flag or a triggered action; the
 * module reports back through OnBackupChanged, and Mirror then copies its state into the controls.
 * The Mirroring flag keeps that copying from being taken for user input. The recorder's status and
 * progress arrive separately, by signal, when the page uses the program's own disc recorder. The
 * module must outlive the page, whose destructor unhooks the callback and the recorder.
 */
#include "ui/pages/cd_backup_page.h"

#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "browser/disc/disc_recorder.h"
#include "browser/organizer/backup_recorder.h"
#include "browser/organizer/ctx_organizing.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QAction>

#include <cmath>
#include <exception>

namespace woc {

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 360;
constexpr int kInset = 16;

// Runs a handler and logs a std::exception under the given name, so that it does not travel on
// into Qt's event handling. Exceptions of other types pass through.
template <class F>
void Guarded(const char* where, F&& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        LogMessage(QByteArray(where) + ": " + e.what());
    }
}

// The index is the module's BackupMode and also the index in ModeRadioButtons, so the order must
// stay the same in all three. The text is translated with its %s, which Mirror replaces with the
// totals.
const char* const kModeCaptions[3] = {
    "Save all photos, which have not yet been saved (%s)",
    "Save all photos (%s)",
    "Only save selected photos (%s)",
};

} // namespace

// Works in two stages: it first lays out the controls, which needs no module, then binds them to
// the module and the recorder. A module or recorder passed in is not owned.
TFrameCDBackup::TFrameCDBackup(TPageServices services, QWidget* parent, TCtxOrganizing* module,
                               IBackupRecorder* recorder)
    : QWidget(parent)
    , m_services(services)
    , Module(module ? module : GetCtxOrganizing())
    , Recorder(recorder)
{
    setObjectName(QStringLiteral("CDBackupFrame"));
    MarkAsFrame(this, QStringLiteral("TCDBackupFrame"));
    resize(kWidth, kHeight);
    {
        TFormBuildGuard building(this);
        TECPanel* background = MakeBackgroundPanel(this);
        MakeHeaderButton(background, "CDBackup", "Burn backup on CD");

        const auto label = [background](const char* name, const QByteArray& style, const QRect& bounds) {
            auto* l = new TECLabel(background);
            l->setObjectName(QString::fromLatin1(name));
            l->SetStyle(style);
            SetBounds(l, bounds);
            return l;
        };
        const int full = kWidth - 2 * kInset;
        // top is the running y of the next row: the radio buttons land at 52, 80 and 108, and the
        // recorder row at 142 after the gap of 6.
        int top = 52;
        const char* const radioNames[3] = {"BackupArchiveRadioButton", "BackupAllRadioButton", "BackupSelectedRadioButton"};
        for (int i = 0; i < 3; ++i) {
            auto* radio = new TECRadioButton(background);
            radio->setObjectName(QString::fromLatin1(radioNames[i]));
            radio->SetStyle("Standard");
            radio->SetCaption(WideToUtf8(TranslateText(kModeCaptions[i])));
            SetBounds(radio, QRect(kInset, top, full, 24));
            // A change of choice toggles two buttons, one off and one on; the checked test lets
            // only the new choice through. Mirroring blocks the toggles that Mirror causes itself.
            connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
                if (checked && !Mirroring)
                    Guarded("TFrameCDBackup.BackupModeChanged", [this] { BackupModeChanged(); });
            });
            ModeRadioButtons[static_cast<size_t>(i)] = radio;
            top += 28;
        }
        top += 6;
        label("RecorderLabel", "Standard", QRect(kInset, top + 4, 90, 20))->SetLabelCaption(WideToUtf8(TranslateText("Recorder:")));
        RecorderComboBox = new TECComboBox(background);
        RecorderComboBox->setObjectName(QStringLiteral("RecorderComboBox"));
        SetBounds(RecorderComboBox, QRect(kInset + 96, top, full - 96, 26));
        // activated comes from a choice by the user and not from setCurrentIndex, so filling the
        // list below does not start a recorder change.
        connect(RecorderComboBox, qOverload<int>(&QComboBox::activated), this,
                [this](int) { Guarded("TFrameCDBackup.RecorderChange", [this] { RecorderChange(); }); });
        top += 34;
        MediumInfoLabel = label("MediumInfoLabel", "Standard", QRect(kInset, top, full, 20));
        top += 24;
        CloseMediumCheckBox = new TECCheckBox(background);
        CloseMediumCheckBox->setObjectName(QStringLiteral("CloseMediumCheckBox"));
        CloseMediumCheckBox->SetStyle("Standard");
        CloseMediumCheckBox->SetCaption(WideToUtf8(TranslateText("Finish medium after writing is complete")));
        SetBounds(CloseMediumCheckBox, QRect(kInset, top, full, 24));
        connect(CloseMediumCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
            if (Module)
                Module->CloseMedium = checked;
        });
        top += 30;
        ProgressBar = new TECGauge(background);
        ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        SetBounds(ProgressBar, QRect(kInset, top, full, 16));
        top += 22;
        BurnStatusLabel = label("BurnStatusLabel", "Standard", QRect(kInset, top, full, 20));
        top += 22;
        ErrorLabel = label("ErrorLabel", "Error", QRect(kInset, top, full, 20));

        const auto button = [background](const char* name, const QRect& bounds) {
            auto* b = new TECButton(background);
            b->setObjectName(QString::fromLatin1(name));
            b->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
            SetBounds(b, bounds);
            return b;
        };
        const int bottom = kHeight - 46;
        // Four buttons with three gaps of 8 fill the row: (488 - 24) / 4 = 116, which puts them at
        // x 16, 140, 264 and 388, the last ending at 504, the right inset.
        const int w = (full - 3 * 8) / 4;
        ErasewMediumButton = button("ErasewMediumButton", QRect(kInset, bottom, w, 32));
        UpdateInfoButton = button("UpdateInfoButton", QRect(kInset + (w + 8), bottom, w, 32));
        CDBurnButton = button("CDBurnButton", QRect(kInset + 2 * (w + 8), bottom, w, 32));
        CDBurnButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
        CloseButton = button("CloseButton", QRect(kInset + 3 * (w + 8), bottom, w, 32));
        HelpButton = button("HelpButton", QRect(kInset, bottom - 40, w, 32));
        HelpButton->SetCaption(WideToUtf8(TranslateText("Help")));
        HelpButton->hide();
        HelpButton->OnClick = [this](QObject*) {
            Guarded("TFrameCDBackup.HelpButtonClick", [this] {
                if (TWOCApp* app = m_services.App())
                    app->ExecuteAction(kActHelp, QString::fromLatin1(kBackupHelpTopic));
            });
        };
    }
    // Without a module the page stays a bare layout. Mirror, BackupModeChanged and the destructor
    // test for it as well.
    if (!Module)
        return;
    // The buttons take caption and enabled state from the module's actions.
    const std::pair<TECButton*, QAction*> bindings[] = {
        {ErasewMediumButton, Module->EraseMediumAction},
        {UpdateInfoButton, Module->UpdateMediaInfoAction},
        {CDBurnButton, Module->WriteDiscAction},
        {CloseButton, Module->CloseBackupAction},
    };
    for (const auto& [b, action] : bindings) {
        // The init captures copy the two pointers, as the loop's bindings end with each turn while
        // the lambda lives on in the connection.
        const auto follow = [b = b, action = action] {
            b->SetCaption(WideToUtf8(action->text()));
            b->setEnabled(action->isEnabled());
        };
        // Called once by hand for the initial state, since changed reports only later changes. The
        // button is the connection's context, so the link ends with it.
        follow();
        connect(action, &QAction::changed, b, follow);
        b->OnClick = [action = action](QObject*) { action->trigger(); };
    }
    // Close also ends the dialog, once the backup lets it.
    CloseButton->OnClick = [this](QObject*) {
        // This handler replaces the one the loop above has set, so it has to be assigned after the
        // loop. The page closes its surrounding window but not itself when it is the top-level
        // window.
        Module->CloseBackupAction->trigger();
        if (QWidget* dialog = window(); dialog && dialog != this)
            dialog->close();
    };

    // Only in this case are the disc recorder's signals connected; with a recorder passed in,
    // RecorderStatus and RecorderProgress are left for the caller to call.
    if (!Recorder) {
        auto own = std::make_unique<TDiscBackupRecorder>();
        TDiscRecorder* disc = GetDiscRecorder();
        connect(disc, &TDiscRecorder::Status, this, [this](const QString& text, int32_t) { RecorderStatus(text); });
        connect(disc, &TDiscRecorder::Progress, this, [this](int percent, const QString& text) { RecorderProgress(percent, text); });
        // The plain pointer is taken before the move, which changes the owner but not the object's
        // address.
        Recorder = own.get();
        OwnRecorder = std::move(own);
    }
    RecorderComboBox->AssignWideItems(Recorder->Recorders());
    // Preselects the first recorder, or nothing when the list is empty.
    RecorderComboBox->setCurrentIndex(RecorderComboBox->count() > 0 ? 0 : -1);
    // The callback and the recorder are set before PrepareBackup, so that changes it reports
    // already reach the page. The Mirror call at the end shows the state even if the preparation
    // failed or reported nothing.
    Module->OnBackupChanged = [this] { Mirror(); };
    Module->SetBackupRecorder(Recorder);
    Guarded("TFrameCDBackup.PrepareBackup", [this] { Module->PrepareBackup(); });
    Mirror();
}

TFrameCDBackup::~TFrameCDBackup()
{
    // The callback captures this page, and the recorder may be OwnRecorder, which is destroyed
    // right after this body. The module must keep neither.
    if (Module) {
        Module->OnBackupChanged = nullptr;
        Module->SetBackupRecorder(nullptr);
    }
}

void TFrameCDBackup::Mirror()
{
    if (!Module)
        return;
    // setChecked below emits toggled; without the flag this would run BackupModeChanged and
    // trigger a media update from within a mere refresh.
    Mirroring = true;
    // Mode, recorder and the finish option can be changed only while no backup runs. The buttons
    // are not handled here, as they follow their actions.
    const bool idle = Module->BackupState() == TCtxOrganizing::bsIdle;
    for (int i = 0; i < 3; ++i) {
        TECRadioButton* radio = ModeRadioButtons[static_cast<size_t>(i)];
        radio->SetCaption(WideToUtf8(TranslateText(kModeCaptions[i]).replace(QLatin1String("%s"), Module->BackupTotalsText(i))));
        radio->setChecked(Module->BackupMode == i);
        radio->setEnabled(idle);
    }
    RecorderComboBox->setEnabled(idle);
    CloseMediumCheckBox->setEnabled(idle);
    MediumInfoLabel->SetWideCaption(Module->MediumInfo());
    BurnStatusLabel->SetWideCaption(Module->BurnStatus());
    Mirroring = false;
}

void TFrameCDBackup::BackupModeChanged()
{
    if (!Module)
        return;
    for (int i = 0; i < 3; ++i) {
        if (ModeRadioButtons[static_cast<size_t>(i)]->isChecked()) {
            Module->BackupMode = i;
            break;
        }
    }
    // Refreshes the medium information for the new mode. A disabled action ignores the trigger.
    Module->UpdateMediaInfoAction->trigger();
}

void TFrameCDBackup::RecorderChange()
{
    // An empty list has index -1, so no recorder is selected then, but the refresh below still
    // runs. It goes through BackupModeChanged, which stores the same mode again and triggers the
    // update.
    if (Recorder && RecorderComboBox->currentIndex() >= 0)
        Recorder->SelectRecorder(RecorderComboBox->currentText());
    BackupModeChanged();
}

void TFrameCDBackup::RecorderStatus(const QString& text)
{
    // Mirror writes the same label from the module's BurnStatus, so the latest of the two texts is
    // shown.
    BurnStatusLabel->SetWideCaption(text);
}

void TFrameCDBackup::RecorderProgress(int percent, const QString& text)
{
    // Values outside the range are limited to the gauge's ends: 130 shows as 100 and -5 as 0.
    ProgressBar->SetProgress(static_cast<int>(std::nearbyint(std::clamp(percent, 0, 100))));
    BurnStatusLabel->SetWideCaption(text);
}

bool TFrameCDBackup::event(QEvent* e)
{
    if (TWOCMessage* message = AsWOCMessage(e, kCanLeavePageMessage)) {
        // A result of 1 refuses to leave the page, which happens only while the module's backup is
        // busy. Without a module, or when it is idle, the answer is 0.
        message->Result = Module && !Module->IsBackupIdle() ? 1 : 0;
        return true;
    }
    return QWidget::event(e);
}

void InstallCDBackupPage(TPageServices services)
{
    // The factory keeps its own copy of the services, as it runs after this function has returned.
    // It passes no module or recorder, so the page takes the defaults.
    ShellFrameClasses().Set("TCDBackupFrame",
                            [services](QWidget* parent) -> QWidget* { return new TFrameCDBackup(services, parent); });
}

} // namespace woc
