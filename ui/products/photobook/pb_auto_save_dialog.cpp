/*
 * Asks the user whether to save the photo book being edited and how often to be asked again, and
 * saves when the answer is OK. The constructor builds the controls and then lets FormCreate fill
 * the interval list from the registry configuration. If the question was silenced earlier,
 * FormCreate saves at once and PrepareShow tells the caller to leave the window closed. The
 * document is reached through one module-wide pointer, which is read at the moment of saving.
 */
#include "ui/products/photobook/pb_auto_save_dialog.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "ui/shell/shell_styles.h"

#include <exception>
#include <memory>

namespace woc {

namespace {
constexpr int kWidth = 420;
constexpr int kHeight = 272;
constexpr int kMargin = 14;

// Borrowed, not owned: whoever sets it has to set nullptr before the document goes, since saving
// and Cancel call through it.
IAutoSaveDocument* g_document = nullptr;

// Saving runs inside a button handler: a failure is logged, never thrown into the event loop.
void SaveDocument(IAutoSaveDocument* document)
{
    if (document == nullptr)
        return;
    try {
        document->SavePhotoBook();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Photo book auto-save failed: ") + e.what());
    }
}
} // namespace

void SetAutoSaveDocument(IAutoSaveDocument* document) { g_document = document; }
IAutoSaveDocument* GetAutoSaveDocument() { return g_document; }

TPBAutoSaveDialog::TPBAutoSaveDialog(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TPBAutoSaveDialog")), m_services(services)
{
    setObjectName(QStringLiteral("PBAutoSaveDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kWidth, kHeight);
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, QByteArray(), "Photo album auto-save");

    QuestionLabel = new TECLabel(BackgroundPanel);
    QuestionLabel->setObjectName(QStringLiteral("QuestionLabel"));
    QuestionLabel->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
    QuestionLabel->SetLabelCaption("Would you like to save your photo album?");
    SetBounds(QuestionLabel, QRect(kMargin, 50, kWidth - 2 * kMargin, 20));

    InfoLabel = new TECLabel(BackgroundPanel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->SetStyle(PickStyle("label", "BG01_Text", "Standard"));
    InfoLabel->WordWrap = true;
    InfoLabel->SetLabelCaption("Please choose how often your photo album should automatically be saved. The timing "
                               "can also be adjusted in settings.");
    SetBounds(InfoLabel, QRect(kMargin, 76, kWidth - 2 * kMargin, 48));

    PBAutoSaveInterval = new TECComboBox(BackgroundPanel);
    PBAutoSaveInterval->setObjectName(QStringLiteral("PBAutoSaveInterval"));
    PBAutoSaveInterval->SetStyle("Standard");
    SetBounds(PBAutoSaveInterval, QRect(kMargin, 132, 180, 24));

    DispControlCheck = new TECCheckBox(BackgroundPanel);
    DispControlCheck->setObjectName(QStringLiteral("DispControlCheck"));
    DispControlCheck->SetStyle("Standard");
    SetBounds(DispControlCheck, QRect(kMargin, 170, kWidth - 2 * kMargin, 22));

    OKButton = new TECButton(BackgroundPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    OKButton->SetCaption("OK");
    OKButton->SetModalResult(QDialog::Accepted);
    OKButton->SetDefault(true);
    SetBounds(OKButton, QRect(kWidth - kMargin - 2 * 100 - 10, kHeight - 42, 100, 28));
    SetAnchors(OKButton, akRight | akBottom);

    CancelButton = new TECButton(BackgroundPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CancelButton->SetCaption("Cancel");
    CancelButton->SetModalResult(kCancelResult);
    CancelButton->SetCancel(true);
    SetBounds(CancelButton, QRect(kWidth - kMargin - 100, kHeight - 42, 100, 28));
    SetAnchors(CancelButton, akRight | akBottom);

    OKButton->OnClick = [this](QObject*) { OKButtonClick(); };
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };
    // The build guard ends before EnsureCreated, so FormCreate works on a finished set of
    // controls.
    building.reset();
    EnsureCreated();
    RefreshButtonLooks(this);
}

void TPBAutoSaveDialog::FormCreate()
{
    DispControlCheck->SetCaption("Do not show this message anymore.");
    TWOCApp* app = m_services.App();
    m_intervals = app != nullptr ? app->AutoSaveIntervals : QStringList{};
    if (m_intervals.isEmpty())
        m_intervals = QStringLiteral("0, 5, 15, 30").split(QStringLiteral(", "));
    // The captions pair with m_intervals by position. With the fallback list, index 2 is both 15
    // and "Every 15 min", so a change to one list needs the same change in the other.
    PBAutoSaveInterval->SetItemsCommaText("\"Don't ask\",\"Every 5 min\",\"Every 15 min\",\"Every 30 min\"");

    int index = 0;
    TRegConfiguration* config = Config();
    if (config != nullptr) {
        const int def = app != nullptr ? app->GetIntSetting("def_pb_auto_save_interval", 15) : 15;
        const int stored = config->GetIntValue(kIntervalValue, def);
        // A stored 15 matches the third entry of the fallback list and selects index 2. A value
        // that is not in the list leaves index 0 selected.
        for (int i = 0; i < m_intervals.size(); ++i)
            if (m_intervals.at(i).trimmed().toInt() == stored) {
                index = i;
                break;
            }
    }
    if (index < PBAutoSaveInterval->count())
        PBAutoSaveInterval->setCurrentIndex(index);

    // Answer 0 is what OKButtonClick stores when the check box is set. The save happens here,
    // inside the constructor, so the document has to be registered by then.
    if (config != nullptr && config->HasMessageAnswer(kMessageKey) && config->GetMessageAnswer(kMessageKey) == 0) {
        m_skip = true;
        SaveDocument(GetAutoSaveDocument());
    }
}

bool TPBAutoSaveDialog::PrepareShow(QObject* /*subject*/, const QStringList& /*arguments*/) { return !m_skip; }

void TPBAutoSaveDialog::StoreInterval()
{
    const int index = PBAutoSaveInterval->currentIndex();
    // Without a configuration or a valid row nothing is written, and the stored value stays as it
    // was.
    if (TRegConfiguration* config = Config(); config != nullptr && index >= 0 && index < m_intervals.size())
        config->WriteElement(kIntervalValue, m_intervals.at(index).trimmed().toUtf8());
}

void TPBAutoSaveDialog::OKButtonClick()
{
    StoreInterval();
    // The check box counts on OK alone: Cancel stores the interval but leaves the message answer
    // untouched.
    if (DispControlCheck->isChecked())
        if (TRegConfiguration* config = Config())
            config->SetMessageAnswer(kMessageKey, 0);
    SaveDocument(GetAutoSaveDocument());
}

void TPBAutoSaveDialog::CancelButtonClick()
{
    StoreInterval();
    // Cancel saves nothing but restarts the wait: the next question is counted from now instead of
    // from the old reference time.
    if (IAutoSaveDocument* document = GetAutoSaveDocument())
        document->SetAutoSaveReferenceTime(QDateTime::currentDateTime());
}

TRegConfiguration* TPBAutoSaveDialog::Config() const
{
    TWOCApp* app = m_services.App();
    return app != nullptr ? app->RegConfig.get() : nullptr;
}

void InstallAutoSaveDialog(TPageServices services)
{
    // The factory keeps its own copy of the services, because it can run long after this function
    // has returned.
    ShellDialogClasses().Set("TPBAutoSaveDialog", [services](QWidget* owner) -> QDialog* {
        return new TPBAutoSaveDialog(services, owner);
    });
}

} // namespace woc
