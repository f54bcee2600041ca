#pragma once
// The photo book wizard's logic: which page of the dialog shows, which buttons it offers, where
// Next and Back lead, the checks before leaving the photos page and the one final build. The
// dialog only owns the controls and hands them over as a TWizardControls; any of them may be
// missing. What the wizard needs of the editor and the dialog beyond its controls comes through
// IWizardHost, so the logic runs on a minimal form.
//
// Main thread.

#include "editor/wizard/fill_count_trial.h"
#include "editor/wizard/wizard_fill_count.h"
#include "editor/wizard/wizard_pages.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QWidget;

namespace woc {

class IBookWizardInput;
class IPhotoBookEditor;
class IWizardHost;
class TWOCApp;
class TWizardBase;

enum class TWizardPage : uint8_t { None, Intro, FormatSelect, Inside, Cover, Finish };

// The dialog's controls the wizard works with (the form's names).
struct TWizardControls {
    QStackedWidget* ContentPanel = nullptr;
    QWidget* IntroPage = nullptr;
    QWidget* FormatSelectPage = nullptr;
    QWidget* InsidePage = nullptr;
    QWidget* CoverPage = nullptr;
    QWidget* FinishPage = nullptr;
    // Buttons the wizard shows, hides, enables and disables (plain or styled ones).
    QWidget* NextButton = nullptr;
    QWidget* BackButton = nullptr;
    QWidget* CancelButton = nullptr;
    QWidget* ReadyButton = nullptr;
    QWidget* CreateButton = nullptr;
    QWidget* HelpButton = nullptr;
    QWidget* BookFullInfoButton = nullptr;
    // A plain header button takes the page's caption itself; else the host shows it.
    QAbstractButton* HeaderButton = nullptr;
    QCheckBox* TurnWizardOffCheckbox = nullptr;
    QLabel* TurnWizardOffLabel = nullptr;
    QTabWidget* InsideTabs = nullptr;
    QWidget* PhotosTab = nullptr;
    QWidget* CompositionTab = nullptr;
    QWidget* PageLayoutTab = nullptr;
};

// The settings the wizard reads once, at its creation.
struct TWizardSettings {
    int32_t FormatSelectionBorderColor = 10136843;
    int32_t FormatSelectionBorderWidth = 3;
    bool DisallowContinuationWithTooManyPictures = false;
    bool ImmediateWarningIfFull = true;
    int32_t GaugeAdditionalPages = 0;
    bool AllowAddWhenFull = false;
    // The add buttons ask before adding photos already chosen (else they skip them).
    bool AskAboutDuplicates = false;
    bool NavigateThroughSubpages = false;
    bool DisableOptimizationMessage = false;
    bool ShowIntroPage = false;
    bool ShowMaxPagesAtGaugeWhenOnlyOnePicCount = false;
    int32_t Version = 3;
    bool CanChangeFormat = true;

    static TWizardSettings Read(const TWOCApp& app);
};

// The navigation rules over the pages a dialog has.
struct TWizardNavigation {
    bool HasIntro = true;
    bool HasFormatSelect = true;
    bool SkipFormatChoice = true;
    bool ShowIntroSetting = false;

    TWizardPage PageAfterIntro(TWizardPage current) const;
    // Where Next goes from the page once its checks passed; Finish stands for the build.
    TWizardPage NextTarget(TWizardPage current, bool coverHasFrames) const;
    // Where Back goes; None: it stays.
    TWizardPage BackTarget(TWizardPage current) const;
    bool BackEnabled(TWizardPage current) const;
};

// What the wizard needs of the editor and the dialog. The editor's side implements it; tests
// fake it. Empty defaults do nothing.
class IWizardHost {
public:
    virtual ~IWizardHost() = default;
    // The cover (page 0) has a first print with a picture frame or a text field.
    virtual bool CoverHasFramesOrText() const = 0;
    // Makes the format chosen on the format page the editor's book: the window answers with
    // the format it shows as chosen and hands it to the editor's ApplyFormat.
    virtual void ApplySelectedFormat() {}
    // The product (full id) becomes the editor's book, opened on the photo book page.
    virtual void ApplyFormat(const QByteArray& /*fullId*/) {}
    // Where the window stores the user's choices for the build; none: they are not kept.
    virtual IBookWizardInput* BookInput() { return nullptr; }
    // The real build of the user input; the editor finishes the book.
    virtual void BuildBook() = 0;
    // Stops the fill count's pass and waits, serving the main thread's calls, until it ended.
    virtual void StopFillCount() {}
    // The last fill count reported the book as completely filled.
    virtual bool BookFilled() const { return true; }
    // Photos left over by the last fill count.
    virtual int LeftOverCount() const { return 0; }
    // The book the fill count measures: its sizes, fixed pages and where the photos start.
    virtual TFillCountBook FillCountBook() const { return {}; }
    // Frames of the chosen specific layout; 0 none.
    virtual int SpecificLayoutFrames() const { return 0; }
    // The pictures a page takes at an automatic photo size (0 small, 1 medium, 2 large); false
    // when the book cannot tell.
    virtual bool PicturesPerPage(int /*size*/, int& /*minimum*/, int& /*maximum*/) const { return false; }
    // The photo size the book proposes; -1 none.
    virtual int DefaultPhotoSize() const { return -1; }
    // The photo sizes automatic layout offers for the book (0 small, 1 medium, 2 large,
    // 3 standard) in the book's order, and the position of the one it proposes (-1 none). None:
    // the book cannot tell.
    virtual std::vector<int> PhotoSizeOptions(int& defaultIndex) const
    {
        defaultIndex = -1;
        return {};
    }
    // The format's layouts the specific-layout choice offers, in the format's order; their areas
    // stay valid until the format changes.
    virtual std::vector<TWizardLayout> SpecificLayouts() const { return {}; }
    // Automatic layout's trial over a copy of the book as it is now; empty: no trial.
    virtual TComputeFillCountThread::TPass MakeFillCountPass(const TTrialOptions& /*options*/) { return {}; }
    virtual void ShowHeaderPicture(const QByteArray& /*name*/) {}
    // The page's caption (empty for a page without one), when the controls hold no plain header
    // button.
    virtual void ShowHeaderCaption(const QString& /*caption*/) {}
    virtual void LoadXnf(TWizardPage /*page*/, const QString& /*fileName*/) {}
    virtual void SetUpPhotosPage() {}
    virtual void FillCoverPage() {}
    virtual void StoreInput(TWizardPage /*page*/) {}
    // The finish page's texts: the size option's name and price, the format's name.
    virtual QString SizeName() const { return {}; }
    // The pages of the book the build made; 0 before a build or when the book cannot tell.
    virtual int BuiltPageCount() const { return 0; }
    virtual QString PriceText() const { return {}; }
    virtual QString FormatName() const { return {}; }
    virtual void CloseDialog(int /*modalResult*/) {}
    // The wizard's page pictures, drawn flat from a private copy of the book on `background`:
    // the front of the cover with the photo and the title, and an inner page with the photos
    // (every inner page taking the chosen layout when `specificLayout`). Empty: none.
    virtual QImage CoverPreview(const QSize& /*size*/, const QString& /*photo*/, const QString& /*title*/,
                                const QColor& /*background*/)
    {
        return {};
    }
    virtual QImage InnerPagesPreview(const QSize& /*size*/, const QStringList& /*photos*/, bool /*specificLayout*/,
                                     const QColor& /*background*/)
    {
        return {};
    }
};

class TWizardBase {
public:
    TWizardBase(TWOCApp& app, IWizardHost& host, const TWizardControls& controls, bool force);
    ~TWizardBase();
    TWizardBase(const TWizardBase&) = delete;
    TWizardBase& operator=(const TWizardBase&) = delete;

    // The first page, after the dialog bound its controls.
    void Start();
    void ShowPage(TWizardPage page);
    TWizardPage CurrentPage() const { return m_current; }
    void Next();
    void Back();
    // The final build, once.
    void Create();

    const TWizardSettings& Settings() const { return m_settings; }
    const TWizardNavigation& Navigation() const { return m_nav; }
    bool SkipFormatChoice() const { return m_nav.SkipFormatChoice; }
    bool FormatChanged() const { return m_formatChanged; }
    bool Building() const { return m_building; }
    int BuildCount() const { return m_buildCount; }
    // Cancel asks before closing once settings were made.
    bool CloseGuard() const { return m_closeGuard; }

    QStringList Selection;
    int OverflowCount = 0;

    QString TooManyText() const;
    // The too-many message; its buttons open the tab they name.
    void ShowTooMany();
    // The dialog closes: with the "do not display" box ticked the hint comes (once, also when
    // leaving the introduction gave it already not again) and the implicit start is switched off.
    void Closing();

private:
    QWidget* PageWidget(TWizardPage page) const;
    void UpdateButtons();
    void SetNavigationEnabled(bool on);
    void ShowTab(QWidget* tab);
    bool StepTab(int direction);
    // The not-filled question: true when the answer opened a tab.
    bool AskNotFilled();

    TWOCApp& m_app;
    IWizardHost& m_host;
    TWizardControls m_c;
    TWizardSettings m_settings;
    TWizardNavigation m_nav;
    TWizardPage m_current = TWizardPage::None;
    bool m_building = false;
    bool m_formatChanged = false;
    bool m_closeGuard = false;
    bool m_insideVisited = false;
    bool m_offHintShown = false;
    bool m_offStored = false;
    bool m_navigationEnabled = true;
    int m_buildCount = 0;
};

// The dialog the wizard runs in (built with the product pages); the wizard reaches it through
// WizardDialogFactory.
class IWizardDialog {
public:
    virtual ~IWizardDialog() = default;
    // Runs the dialog modally with the wizard bound to its controls, the editor's side reached
    // through `host`; the modal result, and whether the format choice was skipped or the format
    // changed.
    virtual int Run(IWizardHost& host, bool force, bool& skippedFormatChoice, bool& formatChanged) = 0;
};
using TWizardDialogFactory = std::function<std::unique_ptr<IWizardDialog>()>;
// The registered dialog class; empty until the main window registers one.
TWizardDialogFactory& WizardDialogFactory();

// The editor's wizard start (application action 51): `force` when the user asked for it.
// True when the wizard was not wanted, or when it ended with a book.
bool StartWizard(TWOCApp& app, IPhotoBookEditor& editor, int32_t priceModel, bool force);

} // namespace woc
