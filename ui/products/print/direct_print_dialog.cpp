/*
 * Shows the window in which the user picks printer, sheets and number of copies, and passes those
 * choices to a TDirectPrint controller that does the actual work. Build lays out the controls,
 * FormCreate makes the controller and connects the handlers, and the caller then sets file, page
 * and scale, calls PrepareDialog and, if that succeeds, ShowModal. A change of the sheet choice is
 * gathered by Choice, applied by the controller and read back by ShowPosition, so the labels, step
 * buttons and preview follow the controller's state. While the code itself fills controls,
 * m_updating keeps SelectionChanged from applying half-set values. A run still going is cancelled
 * and waited for before ShowModal returns.
 */
#include "ui/products/print/direct_print_dialog.h"

#include "app/cart/quantity_limits.h"
#include "app/core/action_table.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/ui/form_utils.h"
#include "ui/shell/shell_styles.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <exception>

namespace woc {

namespace {
// The columns add up to the width: the left panels take 10 to 300, the preview panel starts at 306
// and is 278 wide, so it ends at 584 and leaves a margin of 10. Changing one of these numbers
// means checking the others.
constexpr int kWidth = 594;
constexpr int kHeight = 562;
constexpr int kColumn = 290;

// The panel belongs to its Qt parent, so callers keep plain pointers and delete nothing. Bounds
// are relative to that parent, and the title label leaves 10 pixels free on both sides.
TECPanel* MakePanel(QWidget* parent, const char* name, const QByteArray& title, const QRect& bounds)
{
    auto* panel = new TECPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->SetStyle(PickStyle("panel", "DirectPrintPanel", "Standard"));
    SetBounds(panel, bounds);
    MakeLabel(panel, nullptr, "DirectPrint_Title", title, QRect(10, 6, bounds.width() - 20, 20));
    return panel;
}

// Works for a control class that has a constructor taking the parent widget, and a SetStyle. As
// with MakePanel, the parent owns the result.
template <class Control>
Control* MakeControl(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->SetStyle("Standard");
    SetBounds(control, bounds);
    return control;
}

// Handlers run inside Qt's event dispatch: a failure is logged, never thrown through it.
template <class F>
void Guarded(const char* where, F&& handler)
{
    // The handler runs before Guarded returns, so a lambda may capture locals by reference, as the
    // paint handler does with its painter.
    try {
        handler();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Direct print dialog, ") + where + ": " + e.what());
    }
}

// Uses the same dashes that Build puts in the labels, so a detail the printer does not supply
// looks the same before and after a printer is shown.
QString OrDashes(const QString& text) { return text.isEmpty() ? QStringLiteral("---") : text; }

// The left column's three panels reach 512 from 50; the preview column ends with them.
constexpr int kPreviewPanelHeight = 462;
// Comes to 352. What is taken off, from the top: 34 for the title, a gap of 8, the step buttons at
// 28, a gap of 8, the paper size line at 20 and 12 below it. Build places the rows with the same
// numbers, so both must change together.
constexpr int kPreviewWellHeight = kPreviewPanelHeight - 34 - 8 - 28 - 8 - 20 - 12;
} // namespace

TDirectPrintPaintBox::TDirectPrintPaintBox(QWidget* parent) : QWidget(parent) {}

// The white fill comes first, so the box stays plain paper when OnPaint is not set or when the
// handler fails before it draws.
void TDirectPrintPaintBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (OnPaint)
        OnPaint(painter);
}

// A null printer service is allowed: FormCreate then makes the Qt one. A given service is only
// held here until FormCreate moves it into the controller.
TDirectPrintDialog::TDirectPrintDialog(TPageServices services, QWidget* parent, std::unique_ptr<IPrinterService> printer)
    : TUnicodeForm(parent, QStringLiteral("TDirectPrintDialog")), m_services(services),
      m_printerService(std::move(printer))
{
    setObjectName(QStringLiteral("DirectPrintDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kWidth, kHeight);
    // Build has to come before EnsureCreated, because FormCreate sets and connects the controls
    // that Build creates.
    Build();
    EnsureCreated();
}

// FormClose may have run already; resetting an empty pointer does nothing, so the second call is
// harmless.
TDirectPrintDialog::~TDirectPrintDialog()
{
    // Freed without having been closed: the controller goes here, after its print thread.
    FormClose();
}

void TDirectPrintDialog::Build()
{
    // Held by pointer so that the guard can end at the reset further down, before the button looks
    // are refreshed and their sizes read, and not only when the function returns.
    auto building = std::make_unique<TFormBuildGuard>(this);
    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, "DirectPrint", "Print");

    // Printer.
    PrinterSetupPanel = MakePanel(BackgroundPanel, "PrinterSetupPanel", "Printer", QRect(10, 50, kColumn, 166));
    PrinterSettingsButton =
        MakeButton(PrinterSetupPanel, "PrinterSettingsButton", "Bottom_Blank", "Settings", QRect(190, 4, 90, 24),
                   "Grey");
    MakeLabel(PrinterSetupPanel, nullptr, "BG01_Text", "Name:", QRect(10, 42, 68, 20));
    PrinterComboBox = MakeControl<TECComboBox>(PrinterSetupPanel, "PrinterComboBox", QRect(80, 38, 200, 24));
    // The three arrays run in parallel, one entry per row. The last holds the addresses of the
    // member pointers, so the loop can fill the members themselves. Rows start at 70, 92, 114 and
    // 136, and the last one ends at 156 in a panel 166 high.
    const char* captions[] = {"Status:", "Type:", "Location:", "Comment:"};
    const char* names[] = {"PrinterStatusLabel", "PrinterTypeLabel", "PrinterPlaceLabel", "PrinterCommentLabel"};
    TECLabel** values[] = {&PrinterStatusLabel, &PrinterTypeLabel, &PrinterPlaceLabel, &PrinterCommentLabel};
    for (int i = 0; i < 4; ++i) {
        MakeLabel(PrinterSetupPanel, nullptr, "BG01_Text", captions[i], QRect(10, 70 + 22 * i, 68, 20));
        *values[i] = MakeLabel(PrinterSetupPanel, names[i], "BG01_Text", "---", QRect(80, 70 + 22 * i, 200, 20));
    }

    // Pages.
    PagesPanel = MakePanel(BackgroundPanel, "PagesPanel", "Pages", QRect(10, 222, kColumn, 132));
    // The radio buttons carry no text of their own; the labels beside them do, and eventFilter
    // passes clicks on those labels on. All three buttons sit on the same panel, since Qt makes
    // radio buttons exclude each other among siblings.
    AllPagesRadioButton = MakeControl<TECRadioButton>(PagesPanel, "AllPagesRadioButton", QRect(10, 32, 20, 20));
    CurrentPageRadioButton = MakeControl<TECRadioButton>(PagesPanel, "CurrentPageRadioButton", QRect(10, 54, 20, 20));
    PagesRadioButton = MakeControl<TECRadioButton>(PagesPanel, "PagesRadioButton", QRect(10, 76, 20, 20));
    rbAllPagesLabel = MakeLabel(PagesPanel, "rbAllPagesLabel", "BG01_Text", "All pages", QRect(32, 33, 120, 20));
    rbCurrentPageLabel = MakeLabel(PagesPanel, "rbCurrentPageLabel", "BG01_Text", "Current page",
                                   QRect(32, 55, 120, 20));
    rbPagesLabel = MakeLabel(PagesPanel, "rbPagesLabel", "BG01_Text", "Pages", QRect(32, 77, 60, 20));
    // These tags are the values rbLabelClick tests for; a changed number here leaves that label
    // without effect.
    SetControlTag(rbAllPagesLabel, 1);
    SetControlTag(rbCurrentPageLabel, 2);
    SetControlTag(rbPagesLabel, 3);
    PagesEdit = MakeControl<TECEdit>(PagesPanel, "PagesEdit", QRect(100, 74, 180, 24));
    PagesDescriptionLabel = MakeLabel(PagesPanel, "PagesDescriptionLabel", "BG01_Text",
                                      "Specify the pages you wish to print.  Example: 1,2,3,6-8,12",
                                      QRect(10, 100, kColumn - 20, 30));
    PagesDescriptionLabel->WordWrap = true;

    // Settings.
    SettingsPanel = MakePanel(BackgroundPanel, "SettingsPanel", "Settings", QRect(10, 356, kColumn, 156));
    MakeLabel(SettingsPanel, nullptr, "BG01_Text", "Quantity:", QRect(10, 34, 70, 20));
    CopiesQuantityEdit = MakeControl<TECEdit>(SettingsPanel, "CopiesQuantityEdit", QRect(80, 30, 36, 24));
    CopiesIncreaseButton =
        MakeButton(SettingsPanel, "CopiesIncreaseButton", "IncreaseDecrease", "", QRect(120, 28, 28, 28), "Grey");
    CopiesDecreaseButton =
        MakeButton(SettingsPanel, "CopiesDecreaseButton", "IncreaseDecrease", "", QRect(152, 28, 28, 28), "Grey");
    CopiesIncreaseButton->SetIndivImageID("Increase");
    CopiesDecreaseButton->SetIndivImageID("Decrease");
    // The tag is the step that UpDownButtonClick adds to the number of copies.
    SetControlTag(CopiesIncreaseButton, 1);
    SetControlTag(CopiesDecreaseButton, -1);
    SortPageCheckBox = MakeControl<TECCheckBox>(SettingsPanel, "SortPageCheckBox", QRect(10, 62, 20, 20));
    cbSortLabel = MakeLabel(SettingsPanel, "cbSortLabel", "BG01_Text", "Sort", QRect(32, 63, 120, 20));
    MakeLabel(SettingsPanel, nullptr, "BG01_Text", "Print:", QRect(10, 90, 70, 20));
    PrintSelectionComboBox = MakeControl<TECComboBox>(SettingsPanel, "PrintSelectionComboBox", QRect(80, 86, 200, 24));
    // The order matters: Choice casts the item's index straight to TPrintSelection and clamps it
    // to 0 to 2, so a new or moved entry needs changes in both places.
    PrintSelectionComboBox->SetItemsCommaText("\"all pages\",\"odd pages only\",\"even pages only\"");
    PrintEmptyPagesEndCheckBox =
        MakeControl<TECCheckBox>(SettingsPanel, "PrintEmptyPagesEndCheckBox", QRect(10, 114, 20, 20));
    cbPrintEmptyPagesEndLabel = MakeLabel(SettingsPanel, "cbPrintEmptyPagesEndLabel", "BG01_Text",
                                          "Do not print empty pages at the end", QRect(32, 115, 250, 20));
    SplitPrintJobCheckBox = MakeControl<TECCheckBox>(SettingsPanel, "SplitPrintJobCheckBox", QRect(10, 134, 20, 20));
    SplitPrintJobLabel = MakeLabel(SettingsPanel, "SplitPrintJobLabel", "BG01_Text", "Split print jobs",
                                   QRect(32, 135, 250, 20));
    // Numbered from 1 again, apart from the tags of the radio labels: tag 1 means Sort here but
    // All pages there. The eventFilter tells the two groups apart by the label, not by the tag.
    SetControlTag(cbSortLabel, 1);
    SetControlTag(cbPrintEmptyPagesEndLabel, 2);
    SetControlTag(SplitPrintJobLabel, 3);

    // Preview: the sheet lies centred on a grey well as tall as the column allows, whichever way
    // round the paper is turned; the steps and the paper's size follow in one line each.
    PreviewPanel = MakePanel(BackgroundPanel, "PreviewPanel", "Preview", QRect(306, 50, 278, kPreviewPanelHeight));
    PreviewWell = new TECPanel(PreviewPanel);
    PreviewWell->setObjectName(QStringLiteral("PreviewWell"));
    PreviewWell->SetStyle(PickStyle("panel", "Box", "Standard"));
    SetBounds(PreviewWell, QRect(10, 34, 258, kPreviewWellHeight));
    BorderPanel = new TECPanel(PreviewWell);
    BorderPanel->setObjectName(QStringLiteral("BorderPanel"));
    BorderPanel->SetStyle(PickStyle("panel", "MediaInfo", "Standard"));
    // The border is 254 square, 2 pixels more on each side than the paint box of 250. In the well
    // of 352 its top is (352 - 254) / 2 = 49. This is only the starting place; ShowPosition moves
    // it once a sheet has been laid out.
    SetBounds(BorderPanel, QRect(2, (kPreviewWellHeight - 254) / 2, 254, 254));
    PaintBox = new TDirectPrintPaintBox(BorderPanel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    SetBounds(PaintBox, QRect(2, 2, 250, 250));
    // 34 + 352 + 8 = 394. The paper size line starts 36 below that and ends at 450, which leaves
    // the 12 pixels counted in kPreviewWellHeight.
    const int stepsTop = 34 + kPreviewWellHeight + 8;
    PreviousPageButton =
        MakeButton(PreviewPanel, "PreviousPageButton", "Icon", "Previous", QRect(10, stepsTop, 40, 28), "Grey");
    NextPageButton = MakeButton(PreviewPanel, "NextPageButton", "Icon", "Next", QRect(228, stepsTop, 40, 28), "Grey");
    PreviousPageButton->SetIndivImageID("Slideshow_previous");
    NextPageButton->SetIndivImageID("Slideshow_next");
    SetControlTag(PreviousPageButton, -1);
    SetControlTag(NextPageButton, 1);
    PageCountLabel =
        MakeLabel(PreviewPanel, "PageCountLabel", "BG01_Text_Center", "", QRect(54, stepsTop + 4, 170, 20));
    PaperSizeLabel = MakeLabel(PreviewPanel, "PaperSizeLabel", "BG01_Text_Center", "",
                               QRect(10, stepsTop + 36, 258, 20));

    // Bottom.
    OKButton = MakeButton(BackgroundPanel, "OKButton", "Bottom_Blank", "OK",
                          QRect(kWidth - 10 - 2 * 110 - 8, kHeight - 44, 110, 30), "Green");
    OKButton->SetDefault(true);
    // Its left edge is 594 - 10 - 110 = 474. OK starts at 356 and ends at 466, which leaves the
    // gap of 8 between them.
    CloseButton = MakeButton(BackgroundPanel, "CloseButton", "Bottom_Blank", "Close",
                             QRect(kWidth - 10 - 110, kHeight - 44, 110, 30), "Grey");
    CloseButton->SetIndivImageID("Close");
    CloseButton->SetCancel(true);
    HelpButton = MakeButton(BackgroundPanel, "HelpButton", "Bottom_Blank", "Help", QRect(10, kHeight - 44, 110, 30),
                            "Grey");
    HelpButton->SetIndivImageID("Help");
    HelpButton->setVisible(false);
    for (QWidget* button : {static_cast<QWidget*>(OKButton), static_cast<QWidget*>(CloseButton)})
        SetAnchors(button, akRight | akBottom);
    SetAnchors(HelpButton, akLeft | akBottom);
    building.reset();
    RefreshButtonLooks(this);
    // The buttons take the size their style asks for: the neighbours follow them.
    QRect decrease = CopiesDecreaseButton->geometry();
    // QRect's right() is the last pixel inside, left + width - 1, so adding 5 leaves a gap of 4.
    // With the built size of 28 the left button ends at 147 and this one starts at 152, where it
    // already was; another width from the style moves it.
    decrease.moveLeft(CopiesIncreaseButton->geometry().right() + 5);
    SetBounds(CopiesDecreaseButton, decrease);
    QRect settings = PrinterSettingsButton->geometry();
    // Moves the whole rectangle and keeps its width, so a wider button grows to the left: one 90
    // wide gets its left edge at 191.
    settings.moveRight(kColumn - 10);
    SetBounds(PrinterSettingsButton, settings);
}

void TDirectPrintDialog::FormCreate()
{
    // Without an application the window keeps the title it has.
    if (TWOCApp* app = m_services.App())
        setWindowTitle(QString::fromUtf8(app->AppTitle));
    m_controller = std::make_unique<TDirectPrint>(m_services, m_printerService ? std::move(m_printerService) : MakeQtPrinterService());

    // The starting values are set before the signals are connected, so none of them reaches
    // SelectionChanged while no document is loaded. For the same reason the copies buttons are
    // updated by hand.
    AllPagesRadioButton->setChecked(true);
    PrintEmptyPagesEndCheckBox->setChecked(true);
    SplitPrintJobCheckBox->setChecked(true);
    CopiesQuantityEdit->SetText("1");
    UpdateCopiesButtons();

    OKButton->OnClick = [this](QObject*) { Guarded("OK", [this] { OKButtonClick(); }); };
    CloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };
    PrinterSettingsButton->OnClick = [this](QObject*) { Guarded("settings", [this] { PrinterSettingsButtonClick(); }); };
    HelpButton->OnClick = [this](QObject*) { HelpButtonClick(); };
    CopiesIncreaseButton->OnClick = [this](QObject*) { UpDownButtonClick(GetControlTag(CopiesIncreaseButton)); };
    CopiesDecreaseButton->OnClick = [this](QObject*) { UpDownButtonClick(GetControlTag(CopiesDecreaseButton)); };
    CopiesQuantityEdit->OnWideKeyPress = [this](QObject*, char16_t& key) { CopiesQuantityEditKeyPress(key); };
    connect(CopiesQuantityEdit, &QLineEdit::textChanged, this, [this] { CopiesQuantityEditChange(); });
    connect(CopiesQuantityEdit, &QLineEdit::editingFinished, this, [this] { CopiesQuantityEditExit(); });
    for (TECLabel* label : {rbAllPagesLabel, rbCurrentPageLabel, rbPagesLabel, cbSortLabel, cbPrintEmptyPagesEndLabel,
                            SplitPrintJobLabel})
        label->installEventFilter(this);

    // The controller's handlers.
    PreviousPageButton->OnClick = [this](QObject*) {
        Guarded("previous", [this] {
            m_controller->Previous();
            ShowPosition();
        });
    };
    NextPageButton->OnClick = [this](QObject*) {
        Guarded("next", [this] {
            m_controller->Next();
            ShowPosition();
        });
    };
    PaintBox->OnPaint = [this](QPainter& painter) {
        Guarded("preview", [this, &painter] { painter.drawImage(0, 0, m_controller->PreviewImage()); });
    };
    // Qt sends activated only for a choice made by the user, so setCurrentIndex in ShowPrinter
    // does not come back here. ShowPrinter is needed even after a refusal: it sets the list back
    // to the printer the controller kept.
    connect(PrinterComboBox, &QComboBox::activated, this, [this](int index) {
        Guarded("printer", [this, index] {
            m_controller->ChangePrinter(index);
            ShowPrinter();
            ShowPosition();
        });
    });
    for (TECRadioButton* radio : {AllPagesRadioButton, CurrentPageRadioButton, PagesRadioButton})
        connect(radio, &QAbstractButton::toggled, this, [this](bool on) {
            // Going from one radio button to another toggles both; acting only on the one switched
            // on applies the choice once.
            if (on)
                SelectionChanged();
        });
    connect(PrintSelectionComboBox, &QComboBox::currentIndexChanged, this, [this] { SelectionChanged(); });
    connect(PrintEmptyPagesEndCheckBox, &QAbstractButton::toggled, this, [this] { SelectionChanged(); });
    PagesEdit->OnWideKeyPress = [](QObject*, char16_t& key) {
        if (!IsPagesEditKey(QChar(key)))
            key = 0;
    };
    connect(PagesEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Pasted text does not pass the key filter above, so the whole text is cleaned here as
        // well. CleanPagesText must leave its own result unchanged, or setting the text would call
        // this handler without end.
        const QString clean = CleanPagesText(text);
        if (clean != text) {
            PagesEdit->SetWideText(clean);
            return; // the change comes back
        }
        SelectionChanged();
    });
}

void TDirectPrintDialog::FormClose()
{
    // Waits for a running print thread, serving its calls to this thread.
    m_controller.reset();
}

void TDirectPrintDialog::closeEvent(QCloseEvent* event)
{
    TUnicodeForm::closeEvent(event);
}

// These three need the controller, so they may not be called after FormClose. Set the values
// before PrepareDialog, which loads the file.
void TDirectPrintDialog::SetPrintScale(double scale) { m_controller->SetPrintScale(scale); }
void TDirectPrintDialog::SetDocumentFile(const QString& fileName) { m_controller->SetFileName(fileName); }
void TDirectPrintDialog::SetCurrentPage(int32_t page) { m_controller->SetCurrentPage(page); }

// On failure the controls are left as they were, and the controller has already shown the message.
// The caller must then not show the window.
bool TDirectPrintDialog::PrepareDialog()
{
    if (!m_controller->PrepareDialog())
        return false;
    // Filling the pages text and the selection list sends change signals; without the flag each
    // would apply a choice to the new sheets before the controls are all set.
    m_updating = true;
    PrinterComboBox->clear();
    PrinterComboBox->addItems(m_controller->PrinterNames());
    PagesEdit->SetWideText(m_controller->InitialPagesText());
    PrintSelectionComboBox->setCurrentIndex(0);
    m_updating = false;
    // Matches All pages, which FormCreate checks; SelectionChanged enables the edit when Pages is
    // chosen.
    PagesEdit->setEnabled(false);
    ShowPrinter();
    ShowPosition();
    return true;
}

int TDirectPrintDialog::ShowModal()
{
    // The controller is tested afterwards because FormClose may have freed it while the window was
    // open. Cancelling before waiting limits the wait to the sheet being drawn; waiting alone
    // would last for the whole run.
    const int result = ShowModalDialog(this, true);
    // A run still going when the window closes ends before the window is freed.
    if (m_controller && m_controller->IsPrinting()) {
        m_controller->PrintDone();
        m_controller->WaitForPrint();
    }
    return result;
}

TSheetChoice TDirectPrintDialog::Choice() const
{
    TSheetChoice choice;
    // All pages is the fallback when neither of the other two buttons is checked. The pages text
    // is passed along in every case, with Range telling whether it counts.
    choice.Range = PagesRadioButton->isChecked() ? prPages : CurrentPageRadioButton->isChecked() ? prCurrent : prAll;
    choice.PagesText = PagesEdit->WideText();
    // A combo box with nothing selected reports -1, which the clamp turns into 0, the entry for
    // all pages.
    choice.Selection = static_cast<TPrintSelection>(std::clamp(PrintSelectionComboBox->currentIndex(), 0, 2));
    choice.SkipTrailingEmpty = PrintEmptyPagesEndCheckBox->isChecked();
    return choice;
}

// Does nothing while the code fills the controls or once the controller is gone. Otherwise the
// choice is applied first and ShowPosition called second, because applying it moves the preview to
// the first selected sheet.
void TDirectPrintDialog::SelectionChanged()
{
    if (m_updating || !m_controller)
        return;
    Guarded("selection", [this] {
        PagesEdit->setEnabled(PagesRadioButton->isChecked());
        TSheetChoice choice = Choice();
        m_controller->ApplyChoice(choice);
        ShowPosition();
    });
}

void TDirectPrintDialog::ShowPrinter()
{
    m_updating = true;
    PrinterComboBox->setCurrentIndex(m_controller->PrinterIndex());
    m_updating = false;
    const TPrinterDetails& details = m_controller->Details();
    PrinterStatusLabel->SetWideCaption(m_controller->StatusText());
    PrinterTypeLabel->SetWideCaption(OrDashes(details.Driver));
    PrinterPlaceLabel->SetWideCaption(OrDashes(details.Location));
    PrinterCommentLabel->SetWideCaption(OrDashes(details.Comment));
    PaperSizeLabel->SetWideCaption(PaperSizeText(m_controller->PaperMillimetres(), m_controller->Landscape()));
}

// Call this after anything that may change the sheet, copy, paper or printer: labels, buttons and
// preview are not refreshed by the controller itself.
void TDirectPrintDialog::ShowPosition()
{
    PageCountLabel->SetWideCaption(m_controller->PageLabel());
    // The paper turns with the sheet shown on it.
    PaperSizeLabel->SetWideCaption(PaperSizeText(m_controller->PaperMillimetres(), m_controller->Landscape()));
    NextPageButton->setEnabled(m_controller->CanNext());
    PreviousPageButton->setEnabled(m_controller->CanPrevious());
    const QRect border = m_controller->BorderBounds();
    // The box is empty until a sheet has been laid out; Build's placement then stays. Only the
    // size of the border bounds is used, since the position is worked out from the well: a border
    // of 254 x 180 in the well of 258 x 352 goes to 2, 86.
    if (!m_controller->PreviewBox().isEmpty()) {
        SetBounds(BorderPanel, QRect(QPoint((PreviewWell->width() - border.width()) / 2,
                                            (PreviewWell->height() - border.height()) / 2),
                                     border.size()));
        SetBounds(PaintBox, QRect(QPoint(2, 2), m_controller->PreviewBox()));
    }
    // Two sheets of the same format give the same geometry, which alone would cause no repaint.
    // The update asks for one, and the new picture is fetched in the paint handler.
    PaintBox->update();
}

void TDirectPrintDialog::OKButtonClick()
{
    TDirectPrintOptions options;
    options.Copies = Copies();
    options.Sort = SortPageCheckBox->isChecked();
    options.SplitJobs = SplitPrintJobCheckBox->isChecked();
    // The result can be dropped, since Print itself shows the message for an invalid pages text
    // and refuses a second run while one is going on. The choice is read afresh from the controls.
    m_controller->Print(options, Choice());
}

void TDirectPrintDialog::CloseButtonClick() { close(); }

void TDirectPrintDialog::PrinterSettingsButtonClick()
{
    // The setup may change the paper, and with it the shape of the preview, so printer details and
    // position are both shown again.
    m_controller->RunPrinterSetup(this);
    ShowPrinter();
    ShowPosition();
}

void TDirectPrintDialog::HelpButtonClick()
{
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActHelp, QStringLiteral("59"));
}

// Text that is not a whole number, or is too large for an int, counts as one copy.
int TDirectPrintDialog::Copies() const
{
    bool ok = false;
    const int copies = CopiesQuantityEdit->WideText().toInt(&ok);
    return ok ? copies : 1;
}

// An empty text or 0 becomes 1 at once. Setting it raises the change signal again, and that second
// pass updates the buttons.
void TDirectPrintDialog::CopiesQuantityEditChange()
{
    bool ok = false;
    const int copies = CopiesQuantityEdit->WideText().toInt(&ok);
    if (!ok || copies == 0) {
        CopiesQuantityEdit->SetWideText(QStringLiteral("1"));
        return; // the change comes back
    }
    UpdateCopiesButtons();
}

void TDirectPrintDialog::CopiesQuantityEditExit()
{
    if (CopiesQuantityEdit->WideText().isEmpty())
        CopiesQuantityEdit->SetWideText(QStringLiteral("1"));
}

void TDirectPrintDialog::CopiesQuantityEditKeyPress(char16_t& key)
{
    key = FilterDigitKey(key);
    if (key == 0)
        return;
    QChar typed(key);
    // Selected characters are about to be replaced, so they do not count towards the length: with
    // "12" in the edit and the "2" selected, the length is 2 - 1 = 1. The key is checked in a
    // QChar copy and must be written back, or a rejection would be lost.
    RejectKeyAtMaxLength(typed, kCopiesDigits,
                         static_cast<int32_t>(CopiesQuantityEdit->WideText().size()
                                              - CopiesQuantityEdit->selectedText().size()));
    key = typed.unicode();
}

void TDirectPrintDialog::UpDownButtonClick(int step)
{
    // The clamp keeps the result in range whatever was typed: 1 with step -1 gives 0 and stays 1,
    // and a step up from kMaxCopies stays there.
    CopiesQuantityEdit->SetWideText(QString::number(std::clamp(Copies() + step, 1, kMaxCopies)));
    UpdateCopiesButtons();
}

void TDirectPrintDialog::UpdateCopiesButtons()
{
    const int copies = Copies();
    CopiesDecreaseButton->setEnabled(copies > 1);
    CopiesIncreaseButton->setEnabled(copies < kMaxCopies);
}

// Checking the button raises its toggled signal, which applies the choice; a click on the label of
// the button already checked changes nothing.
void TDirectPrintDialog::rbLabelClick(int tag)
{
    if (tag == 1)
        AllPagesRadioButton->setChecked(true);
    else if (tag == 2)
        CurrentPageRadioButton->setChecked(true);
    else if (tag == 3)
        PagesRadioButton->setChecked(true);
}

// The box for empty pages applies the new choice through its toggled signal. Sort and Split print
// jobs have no such handler, as they are read only when OK is clicked.
void TDirectPrintDialog::cbLabelClick(int tag)
{
    TECCheckBox* box = tag == 1 ? SortPageCheckBox : tag == 2 ? PrintEmptyPagesEndCheckBox
                                                  : tag == 3 ? SplitPrintJobCheckBox
                                                             : nullptr;
    if (box != nullptr)
        box->setChecked(!box->isChecked());
}

// Acts when the left button is released over a label and still passes the event on, so the label's
// own handling goes ahead.
bool TDirectPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const int tag = GetControlTag(watched);
        if (watched == rbAllPagesLabel || watched == rbCurrentPageLabel || watched == rbPagesLabel)
            rbLabelClick(tag);
        else if (watched == cbSortLabel || watched == cbPrintEmptyPagesEndLabel || watched == SplitPrintJobLabel)
            cbLabelClick(tag);
    }
    return TUnicodeForm::eventFilter(watched, event);
}

// The returned pointer owns the dialog, although the main form is handed over as its parent
// widget, so release it before that form is destroyed.
std::unique_ptr<IDirectPrintDialog> MakeDirectPrintDialog(TWOCApp& app)
{
    QWidget* parent = app.MainForm;
    // A machine without printers (a test machine, a kiosk that keeps the sheets) may name a PDF
    // file pattern holding "%1": the one printer "PDF" then writes job n to that file.
    const QString pdfPattern = qEnvironmentVariable("WOC_DIRECT_PRINT_PDF");
    // A value without "%1" is ignored, because successive jobs could not get different file names;
    // the dialog then starts without a service and FormCreate makes the usual one.
    if (pdfPattern.contains(QLatin1String("%1")))
        return std::make_unique<TDirectPrintDialog>(app, parent, MakeQtPrinterService(pdfPattern));
    return std::make_unique<TDirectPrintDialog>(app, parent);
}

} // namespace woc
