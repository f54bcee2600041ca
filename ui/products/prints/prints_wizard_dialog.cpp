/*
 * Lets the customer solve the format and quality problems of the prints in the cart, one at a
 * time. The dialog builds and places the controls; a single shared controller fills them and holds
 * the problem list, the current problem, its similar ones and the crop zone. PrepareShow leads to
 * Bind, which attaches the handlers, and then to Start, which analyses the prints and shows the
 * first problem. Choices change a problem's working copy; Apply writes that copy to the cart print
 * and drops the problem from the list. Destroying the dialog resets the controller, which would
 * otherwise point to deleted controls.
 */
#include "ui/products/prints/prints_wizard_dialog.h"

#include "imaging/formats/picture_budget.h"
#include "ui/shell/shell_styles.h"
#include "ui/products/prints/frame_item_prints.h"
#include "ui/products/prints/prints_wizard_engine.h"
#include "ui/shell/progress_control.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/render/area_render.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>

namespace woc {

namespace {

// Runs a handler and reports whatever it throws under the given name. Qt's event loop does not
// support exceptions passing through it, so the handlers that can fail are wrapped in this.
template <class F>
void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

TECRadioButton* MakeRadio(QWidget* parent, const char* name)
{
    auto* radio = new TECRadioButton(parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

// A missing product gives an empty name, so the captions of RefreshDisplay can be formatted
// without a test for each format.
QString DisplayName(const TProductItem* product)
{
    return product ? product->FindXchgOwner()->DisplayName : QString();
}

void SetRadioCaption(TECRadioButton* radio, const QString& text)
{
    radio->SetCaption(WideToUtf8(text));
}

// Entries the problem list shows side by side.
constexpr int kProblemColumns = 7;

// An entry of the problem list: its background tells selected, similar or normal; the
// thumbnail sits in the middle, the format-problem icon at its left, the quality-problem icon at
// its right.
class TProblemEntryDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent and deletes it. The wizard is held by reference, which
    // holds because the controller is a static object that outlives the dialog's list.
    TProblemEntryDelegate(const TPrintsWizardBase& wizard, QListWidget* list)
        : QStyledItemDelegate(list), m_wizard(wizard), m_list(list)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The size comes from the viewport, not from the entry: a viewport 700 wide and 68 high
        // gives entries of 100 by 68. The lower bound of 1 keeps the size valid before the list
        // has been laid out.
        const QSize area = m_list->viewport()->size();
        return QSize(std::max(1, area.width() / kProblemColumns), std::max(1, area.height()));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, m_wizard.EntryColor(row));
        const TPrintsProblemList& problems = m_wizard.Problems();
        // The list items hold no data; the row number is the link to the problem. Rows and
        // m_problems must therefore keep the same order and length, and a row beyond the problems
        // shows its background alone.
        if (row >= 0 && row < int(problems.size())) {
            const TPrintsProblem& problem = *problems[size_t(row)];
            const QImage& thumb = problem.Thumbnail();
            // Centred in the entry: a thumbnail 74 wide in an entry 116 wide starts 21 pixels in.
            // A null thumbnail has width 0, so the icons then meet in the middle.
            const QPoint at(option.rect.left() + (option.rect.width() - thumb.width()) / 2,
                            option.rect.top() + (option.rect.height() - thumb.height()) / 2);
            if (!thumb.isNull())
                painter->drawImage(at, thumb);
            const QImage& format = m_wizard.FormatProblemIcon();
            if (problem.HasRatioProblem() && !format.isNull())
                painter->drawImage(QPoint(at.x() - format.width(), option.rect.top()), format);
            const QImage& quality = m_wizard.QualityProblemIcon();
            if (problem.HasQualityProblem() && !quality.isNull())
                painter->drawImage(QPoint(at.x() + thumb.width(), option.rect.top()), quality);
        }
        painter->restore();
    }

private:
    const TPrintsWizardBase& m_wizard;
    QListWidget* m_list;
};

QColor SettingColor(const TWOCApp* app, const char* key, uint32_t fallback)
{
    // A setting that gives no valid colour falls back like a missing one, and the fallback passes
    // through the same conversion as a configured value.
    const QColor color = SkinColor(uint32_t(app ? app->GetIntSetting(key, int32_t(fallback)) : int32_t(fallback)));
    return color.isValid() ? color : SkinColor(fallback);
}

} // namespace

// ---- Dialog ----

TPrintsWizardDialog::TPrintsWizardDialog(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TPrintsWizardDialog")), m_services(services)
{
    setObjectName(QStringLiteral("PrintsWizardDialog"));
    SetCaption(WideToUtf8(TranslateText("Prints Wizard")));
    // Two columns below the header, the hint and the list: the preview with its steps through
    // the problems at the left, the choices at the right; the window's buttons at the bottom.
    constexpr int w = 842, h = 600, side = 12, gap = 12;
    // The right column starts at 12 + 400 + 12 = 424 and is 842 - 424 - 12 = 406 wide. Controls at
    // its right end start at link = 842 - 12 - 140 = 690.
    constexpr int leftWidth = 400, right = side + leftWidth + gap, rightWidth = w - right - side;
    constexpr int linkWidth = 140, link = w - side - linkWidth;
    constexpr int row = 24, top = 46, columns = 180, buttonsY = h - 12 - 32;
    resize(w, h);
    {
        // The guard spans the creation and the first placing of the controls and ends with this
        // block, before the form layout is applied to the finished tree.
        TFormBuildGuard building(this);
        BackgroundPanel = MakeBackgroundPanel(this);
        HeaderButton = MakeHeaderButton(BackgroundPanel, "Wizard", WideToUtf8(TranslateText("Prints Wizard")));
        QWidget* p = BackgroundPanel;
        IssuesRemainingLabel = MakeLabel(p, "IssuesRemainingLabel", "Standard", {});
        IssuesRemainingLabel->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
        IssuesRemainingLabel->WordWrap = true; // the counts and a sentence: two lines
        IgnoredIssuesLabel = MakeLabel(p, "IgnoredIssuesLabel", "Standard", {});
        IgnoredIssuesLabel->hide();
        ProblemsListBox = new QListWidget(p);
        ProblemsListBox->setObjectName(QStringLiteral("ProblemsListBox"));
        ProblemsListBox->setFlow(QListView::LeftToRight);
        ProblemsListBox->setIconSize(QSize(74, 50));
        OriginalFormatLabel = MakeLabel(p, "OriginalFormatLabel", "Standard", TranslatedCaption("Solution preview"));
        OriginalFormatLabel->SetStyle(PickStyle("label", "Title", "Standard"));
        PreviewImage = new QLabel(p);
        PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
        PreviewImage->setAlignment(Qt::AlignCenter);
        PreviousProblemButton = MakeButton(p, "PreviousProblemButton", "Bottom_Blank", TranslatedCaption("Previous"),
                                           {}, "Grey", {}, -1);
        NextProblemButton = MakeButton(p, "NextProblemButton", "Bottom_Blank", TranslatedCaption("Next"), {}, "Grey",
                                       {}, 1);
        AspectRatioMismatchLabel = MakeLabel(p, "AspectRatioMismatchLabel", "Standard",
                                             TranslatedCaption("No match with print format."));
        // The radios are made without captions: RefreshDisplay writes them, as they name the
        // formats of the shown problem or carry the recommendation.
        StretchAndCropRadio = MakeRadio(p, "StretchAndCropRadio");
        KeepWhiteBordersRadio = MakeRadio(p, "KeepWhiteBordersRadio");
        AssignMatchingFormatRadio = MakeRadio(p, "AssignMatchingFormatRadio");
        AssignVariableFormatRadio = MakeRadio(p, "AssignVariableFormatRadio");
        CropButton_Left = MakeButton(p, "CropButton_Left", "Bottom_Blank", TranslatedCaption("<"), {}, "Grey", {}, -1);
        CropButton_Right = MakeButton(p, "CropButton_Right", "Bottom_Blank", TranslatedCaption(">"), {}, "Grey", {}, 1);
        CropButton_Up = MakeButton(p, "CropButton_Up", "Bottom_Blank", TranslatedCaption("^"), {}, "Grey", {}, -1);
        CropButton_Down = MakeButton(p, "CropButton_Down", "Bottom_Blank", TranslatedCaption("v"), {}, "Grey", {}, 1);
        PrintQualityDeficitLabel = MakeLabel(p, "PrintQualityDeficitLabel", "Standard",
                                             TranslatedCaption("Low quality on format."));
        AssignOptimalPrintFormatRadio = MakeRadio(p, "AssignOptimalPrintFormatRadio");
        IgnorePrintQualityRadio = MakeRadio(p, "IgnorePrintQualityRadio");
        RemoveFromCartRadio = MakeRadio(p, "RemoveFromCartRadio");
        // This caption depends on no problem, so it is set once here and left alone by
        // RefreshDisplay.
        SetRadioCaption(RemoveFromCartRadio, TranslateText("Remove from Cart"));
        RemoveFromCartRadio->hide();
        ApplyToSimilarCheckbox = new TECCheckBox(p);
        ApplyToSimilarCheckbox->setObjectName(QStringLiteral("ApplyToSimilarCheckbox"));
        ApplyButton = MakeButton(p, "ApplyButton", "Bottom_Blank", TranslatedCaption("Apply solution"), {}, "Grey");
        ApplyButton->SetStyle(PickStyle("button", "Bottom_Arrow-right", "Grey"));
        ResetAllButton = MakeButton(p, "ResetAllButton", "Bottom_Blank", TranslatedCaption("Reset all"), {}, "Grey");
        CloseButton = MakeButton(p, "CloseButton", "Bottom_Blank", TranslatedCaption("Close"), {}, "Grey");
        HelpButton = MakeButton(p, "HelpButton", "Bottom_Blank", TranslatedCaption("Help"), {}, "Grey");
        RatioHelpLinkButton = MakeButton(p, "RatioHelpLinkButton", "Bottom_Blank",
                                         TranslatedCaption("Help for this issue"), {}, "Grey");
        QualityHelpLinkButton = MakeButton(p, "QualityHelpLinkButton", "Bottom_Blank",
                                           TranslatedCaption("Help for this issue"), {}, "Grey");
        // The crop arrows and the help links are small: the bottom buttons' width would pile
        // them on each other.
        for (TECButton* b : {CropButton_Left, CropButton_Right, CropButton_Up, CropButton_Down})
            b->SetStyle(PickStyle("button", "PrintsStepButton", "Grey"));
        for (TECButton* b : {RatioHelpLinkButton, QualityHelpLinkButton})
            b->SetStyle(PickStyle("button", "PrintsPanelLink", "Grey"));

        SetBounds(IssuesRemainingLabel, QRect(side, top, w - 2 * side, 36));
        SetBounds(IgnoredIssuesLabel, QRect(side, top + 36, w - 2 * side, 18));
        SetBounds(ProblemsListBox, QRect(side, top + 56, w - 2 * side, 70));
        SetBounds(OriginalFormatLabel, QRect(side, columns, leftWidth, 22));
        SetBounds(PreviewImage, QRect(side, columns + row, leftWidth, 300));
        SetBounds(PreviousProblemButton, QRect(side, columns + row + 308, 90, 32));
        SetBounds(NextProblemButton, QRect(side + leftWidth - 90, columns + row + 308, 90, 32));
        SetBounds(AspectRatioMismatchLabel, QRect(right, columns, link - right - gap, 22));
        SetBounds(RatioHelpLinkButton, QRect(link, columns, linkWidth, 22));
        // y walks down the right column: the ratio choices stand at 204, 228, 252 and 276, the
        // crop arrows at 302, the quality section starts at 340 and its radios at 364.
        int y = columns + row;
        for (TECRadioButton* r : {StretchAndCropRadio, KeepWhiteBordersRadio, AssignMatchingFormatRadio,
                                  AssignVariableFormatRadio}) {
            SetBounds(r, QRect(right, y, rightWidth, 22));
            y += row;
        }
        // One pair shows at a time, the crop moving along the picture's longer free side: both
        // pairs take the same place below the choices.
        SetBounds(CropButton_Left, QRect(right + 20, y + 2, 30, 22));
        SetBounds(CropButton_Right, QRect(right + 54, y + 2, 30, 22));
        SetBounds(CropButton_Up, QRect(right + 20, y + 2, 30, 22));
        SetBounds(CropButton_Down, QRect(right + 54, y + 2, 30, 22));
        y += 40;
        SetBounds(PrintQualityDeficitLabel, QRect(right, y, link - right - gap, 22));
        SetBounds(QualityHelpLinkButton, QRect(link, y, linkWidth, 22));
        y += row;
        for (TECRadioButton* r : {AssignOptimalPrintFormatRadio, IgnorePrintQualityRadio, RemoveFromCartRadio}) {
            SetBounds(r, QRect(right, y, rightWidth, 22));
            y += row;
        }
        SetBounds(ApplyToSimilarCheckbox, QRect(right, columns + row + 308 + 5, link - right - gap, 22));
        SetBounds(ApplyButton, QRect(link, columns + row + 308, linkWidth, 32));
        SetBounds(ResetAllButton, QRect(side, buttonsY, 110, 32));
        SetBounds(HelpButton, QRect(w - side - 2 * 110 - 8, buttonsY, 110, 32));
        SetBounds(CloseButton, QRect(w - side - 110, buttonsY, 110, 32));
    }
    // The two sections are separate choices.
    for (TECRadioButton* r : {StretchAndCropRadio, KeepWhiteBordersRadio, AssignMatchingFormatRadio,
                              AssignVariableFormatRadio})
        r->setAutoExclusive(false);
    // The radios share one parent, and Qt would treat them as a single exclusive group: a quality
    // choice would clear the ratio choice. Bind supplies the exclusion within each section
    // instead.
    for (TECRadioButton* r : {AssignOptimalPrintFormatRadio, IgnorePrintQualityRadio, RemoveFromCartRadio})
        r->setAutoExclusive(false);
    ApplyFormLayout(this, 3);
    // Has to run before the alignment below, which reads the widths the buttons have by then.
    RefreshButtonLooks(this);
    // The buttons take their caption's width; those at the right keep the right margin.
    const auto alignRight = [](TECButton* button, int rightEdge) {
        SetBounds(button, QRect(rightEdge - button->width(), button->y(), button->width(), button->height()));
    };
    for (TECButton* b : {RatioHelpLinkButton, QualityHelpLinkButton, ApplyButton, CloseButton})
        alignRight(b, width() - side);
    // Comes last because it hangs on the x that the Close button has just been given.
    alignRight(HelpButton, CloseButton->x() - 8);
}

// The controller outlives the dialog and must let go of it. Qt deletes the child controls later,
// in the base class destructor, so Reset can still reach the preview and the other children here.
TPrintsWizardDialog::~TPrintsWizardDialog()
{
    GetPrintsWizardBase().Reset();
}

// Bind has to come before Start: Start fills the list and reads the settings through the bound
// dialog. The answer is false when the customer cancelled the analysis.
bool TPrintsWizardDialog::StartWizard(TPrintCartItemData* print)
{
    TPrintsWizardBase& wizard = GetPrintsWizardBase();
    wizard.Bind(this);
    TWOCApp* app = App();
    return wizard.Start(print, app ? app->Cart.get() : nullptr);
}

// Answers false, with the controller untouched, when the subject is no prints frame, holds no
// print, or there is no cart. The print is looked up among the cart's items before the wizard
// starts on it.
bool TPrintsWizardDialog::PrepareShow(QObject* subject, const QStringList& arguments)
{
    Q_UNUSED(arguments);
    auto* frame = qobject_cast<TFrameItemPrints*>(subject);
    TPrintCartItemData* print = frame ? frame->Item() : nullptr;
    TWOCApp* app = App();
    if (!print || !app || !app->Cart)
        return false;
    const std::vector<TCartItemData*> items = app->Cart->Items();
    if (std::find(items.begin(), items.end(), print) == items.end())
        return false; // a print that left the cart meanwhile
    return StartWizard(print);
}

namespace {

// The wizard's engine as the prints page knows it: it keeps the page the notices go to.
class TPrintsWizardEngine : public IPrintsWizardEngine {
public:
    void SetPrintsPage(QWidget* page) override { m_page = page; }
    QWidget* PrintsPage() const override { return m_page; }

private:
    // A QPointer turns null when the page is destroyed, so PrintsNoticePage then falls back to the
    // application's current page instead of posting to a deleted one.
    QPointer<QWidget> m_page;
};

} // namespace

// The page set on the engine goes first, the application's current page second. The result can be
// null, so callers test it before posting.
QObject* PrintsNoticePage(const TWOCApp* app)
{
    if (IPrintsWizardEngine* engine = GetPrintsWizardEngine(); engine && engine->PrintsPage())
        return engine->PrintsPage();
    return app ? app->CurrentPage : nullptr;
}

// Registers how to make the engine and, under its class name, the dialog. The services are
// captured by value because the stored function is called after this one has returned.
void InstallPrintsWizard(TPageServices services)
{
    SetPrintsWizardEngineMaker([] { return std::make_unique<TPrintsWizardEngine>(); });
    ShellDialogClasses().Set("TPrintsWizardDialog", [services](QWidget* owner) -> QDialog* {
        return new TPrintsWizardDialog(services, owner);
    });
}

// The Close button, Apply after the last problem and QDialog's own reject, which Escape triggers,
// all end here. The notice goes out for a rejected dialog too, since Apply may have changed prints
// before it was closed.
void TPrintsWizardDialog::done(int result)
{
    // The prints page redraws its prints whatever the dialog did.
    if (QObject* page = PrintsNoticePage(App()))
        PostWOCMessage(page, kRefreshPrintRowsMessage, 0, 1);
    QDialog::done(result);
}

// ---- Controller ----

TPrintsWizardBase& GetPrintsWizardBase()
{
    // One controller serves one dialog after another, created at the first call. Problems, colours
    // and icons live in it, which is why Bind starts with a Reset.
    static TPrintsWizardBase wizard;
    return wizard;
}

TPrintsWizardBase::TPrintsWizardBase() = default;
TPrintsWizardBase::~TPrintsWizardBase() = default;

// The application is reached through the dialog, so this is null while no dialog is bound; callers
// have a default or a test for that.
TWOCApp* TPrintsWizardBase::App() const
{
    return m_dialog ? m_dialog->App() : nullptr;
}

// Attaches the controller to a dialog, or with null just detaches it. The signal connections name
// the controller as receiver, which lets Reset find and cut them again. The OnClick handlers are
// plain members of the buttons and are replaced by the next assignment.
void TPrintsWizardBase::Bind(TPrintsWizardDialog* dialog)
{
    Reset();
    m_dialog = dialog;
    if (!dialog)
        return;
    TPrintsWizardDialog* d = dialog;
    // Radios of one section exclude each other; the controller keeps that, since its own
    // settings must not fire a chain of choices.
    auto exclusive = [this](std::vector<TECRadioButton*> group) {
        for (TECRadioButton* r : group) {
            // Checking a radio clears the others of its group. Changes made under m_updating are
            // skipped, as RefreshDisplay sets the whole section itself.
            connect(r, &QAbstractButton::toggled, this, [this, r, group](bool checked) {
                if (!checked || m_updating)
                    return;
                for (TECRadioButton* other : group) {
                    if (other != r && other->isChecked()) {
                        // Blocked, so clearing the other radio does not run handlers of its own in
                        // the middle of the exclusion.
                        const QSignalBlocker block(other);
                        other->setChecked(false);
                    }
                }
            });
        }
    };
    exclusive({d->StretchAndCropRadio, d->KeepWhiteBordersRadio, d->AssignMatchingFormatRadio,
               d->AssignVariableFormatRadio});
    exclusive({d->AssignOptimalPrintFormatRadio, d->IgnorePrintQualityRadio, d->RemoveFromCartRadio});
    // After the exclusion, so that a choice reads the section's one checked radio.
    auto choice = [this](bool checked) {
        if (checked)
            Guarded("TPrintsWizardBase.ChoiceClick", [this] { ChoiceClick(); });
    };
    // Qt calls the slots of a signal in the order they were connected, so the exclusion above has
    // finished when ChoiceClick reads the radios.
    for (TECRadioButton* r : {d->StretchAndCropRadio, d->KeepWhiteBordersRadio, d->AssignMatchingFormatRadio,
                              d->AssignVariableFormatRadio, d->AssignOptimalPrintFormatRadio,
                              d->IgnorePrintQualityRadio, d->RemoveFromCartRadio})
        connect(r, &QAbstractButton::toggled, this, choice);
    d->PreviousProblemButton->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.StepProblem", [this] { StepProblem(-1); }); };
    d->NextProblemButton->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.StepProblem", [this] { StepProblem(1); }); };
    d->ApplyButton->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.Apply", [this] { Apply(); }); };
    d->ResetAllButton->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.ResetAll", [this] { ResetAll(); }); };
    // Closes through the dialog's own done, which also posts the refresh of the prints page.
    d->CloseButton->OnClick = [d](QObject*) { d->done(QDialog::Rejected); };
    // The returned handler keeps the topic as a bare pointer, so it has to be given string
    // literals.
    const auto help = [d](const char* topic) {
        return [d, topic](QObject*) {
            Guarded("TPrintsWizardBase.HelpClick", [d, topic] {
                if (TWOCApp* app = d->App())
                    app->ExecuteAction(kActHelp, QString::fromLatin1(topic));
            });
        };
    };
    d->HelpButton->OnClick = help("54");
    d->RatioHelpLinkButton->OnClick = help("55");
    d->QualityHelpLinkButton->OnClick = help("56");
    // An arrow moves the zone by one pixel of the fitted bitmap, not of the photo: with 3000 photo
    // pixels shown on 400, one click is 7.5 photo pixels.
    d->CropButton_Left->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.CropButtonClick", [this] { MoveCrop(-1, 0); }); };
    d->CropButton_Right->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.CropButtonClick", [this] { MoveCrop(1, 0); }); };
    d->CropButton_Up->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.CropButtonClick", [this] { MoveCrop(0, -1); }); };
    d->CropButton_Down->OnClick = [this](QObject*) { Guarded("TPrintsWizardBase.CropButtonClick", [this] { MoveCrop(0, 1); }); };
    // Unticking passes null, which empties m_similar: the entries lose their similar colour and
    // the caption counts 0.
    connect(d->ApplyToSimilarCheckbox, &QAbstractButton::toggled, this, [this](bool checked) {
        Guarded("TPrintsWizardBase.SimilarClick", [this, checked] { UpdateSimilar(checked ? m_current : nullptr); });
    });
    d->ProblemsListBox->setItemDelegate(new TProblemEntryDelegate(*this, d->ProblemsListBox));
    // Holds because the delegate's sizeHint ignores the index and depends on the viewport alone.
    d->ProblemsListBox->setUniformItemSizes(true);
    // With tracking on, moves arrive without a pressed button too; PreviewMouseMove needs those to
    // change the cursor over the zone.
    d->PreviewImage->setMouseTracking(true);
    d->PreviewImage->installEventFilter(this);
    // Selecting an entry shows its problem. The row is -1 when the list is emptied, and m_updating
    // marks row changes the controller makes itself; both are passed over.
    connect(d->ProblemsListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        Guarded("TPrintsWizardBase.ProblemClick", [this, row] {
            if (!m_updating && row >= 0 && row < int(m_problems.size()))
                ShowProblem(m_problems[size_t(row)].get());
        });
    });
}

// Detaches from the dialog while its controls still exist, then forgets the problems. It is
// harmless without a dialog, and runs both before a new Bind and from the dialog's destructor.
void TPrintsWizardBase::Reset()
{
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->PreviewImage->removeEventFilter(this);
    }
    m_previewBitmap = QImage();
    // The connections start at the child controls, not at the dialog, so the controller has to be
    // disconnected from the children one by one.
    for (QObject* child : m_dialog ? m_dialog->findChildren<QObject*>() : QList<QObject*>())
        child->disconnect(this);
    m_dialog = nullptr;
    // m_current and m_similar are plain pointers into m_problems, so they go before the objects
    // they point to.
    m_current = nullptr;
    m_similar.clear();
    m_problems.clear();
}

// Collects the problem prints, analyses them behind a progress window and shows the one the wizard
// was opened for. False means cancelled; a missing cart or a cart without problems still gives
// true, with an empty list.
bool TPrintsWizardBase::Start(TPrintCartItemData* print, TCart* cart)
{
    m_cart = cart;
    m_current = nullptr;
    m_similar.clear();
    m_problems.clear();
    m_previewBitmap = QImage();
    ReadColors();
    if (const TWOCApp* app = App())
        m_smallerFormatQuality = float(ReadFloatSetting(app->Settings, "pwiz_smaller_format_quality", 0.5));
    if (cart) {
        for (TPrintCartItemData* p : FindProblemPrints(*cart, print))
            m_problems.push_back(std::make_unique<TPrintsProblem>(p, m_smallerFormatQuality));
    }
    // The problems are created first and analysed in a second pass, so the total is known before
    // the first progress step.
    const int total = int(m_problems.size());
    // The program's progress window, with its cancel button.
    auto cancelled = std::make_shared<bool>(false);
    // The flag is shared, because the progress window holds the cancel handler and may keep it
    // longer than this call lasts. The share passed on is done / count, so 3 of 4 gives 0.75, and
    // 0 for an empty count.
    const auto progress = [cancelled](int done, int count) {
        PostAppProgress(kAppProgressReplaceable, WideToUtf8(TranslateText("Analyzing prints problems")),
                        [cancelled](QObject*) { *cancelled = true; }, count > 0 ? float(done) / float(count) : 0.f);
        return !*cancelled; // posting ran the progress window's events, its cancel button too
    };
    // Hides the progress window on the normal way out, on a cancel and when an analysis throws. It
    // lives until Start returns, so the window is still up while the problems are shown below.
    struct TEndProgress {
        ~TEndProgress() { PostAppProgress(kAppProgressHide, {}, {}, 0); }
    } endProgress;
    for (int i = 0; i < total; ++i) {
        const TProductItem* product = m_problems[size_t(i)]->CartPrint()->GetProduct();
        // A print without a product is analysed with a size of 0 by 0.
        m_problems[size_t(i)]->Init(product ? product->GetWidthMM() : 0, product ? product->GetHeightMM() : 0);
        if (!progress(i + 1, total)) {
            // The problems analysed so far are dropped as well. The list box has not been filled
            // yet, so rows and problems still agree.
            m_problems.clear();
            return false;
        }
    }
    LoadProblemIcons();
    FillList();
    // Opens at the print the wizard was called for. If that print is not among the problems,
    // m_current stays null and nothing is selected.
    for (const auto& p : m_problems) {
        if (p->CartPrint() == print) {
            ShowProblem(p.get());
            break;
        }
    }
    // Needed for the case where the loop showed nothing: the counts at the top still have to be
    // written.
    RefreshDisplay();
    return true;
}

// Rebuilds the list box with one bare item per problem, in the order of m_problems. The items
// belong to the list, and clearing it deletes the old ones.
void TPrintsWizardBase::FillList()
{
    if (!m_dialog)
        return;
    // Clearing and adding items can change the current row; the flag keeps the row handler from
    // showing a problem meanwhile.
    m_updating = true;
    QListWidget& list = *m_dialog->ProblemsListBox;
    QPalette palette = list.palette();
    // Colours the part of the list not covered by entries like a normal entry.
    palette.setColor(QPalette::Base, m_colors.Normal);
    list.setPalette(palette);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.clear();
    // The delegate draws each entry from its problem.
    for (size_t i = 0; i < m_problems.size(); ++i)
        new QListWidgetItem(&list);
    m_updating = false;
}

// Makes a problem the current one and brings the whole dialog in line with it. Null, or the
// problem shown already, changes nothing, so a moved crop zone survives a second click on the same
// entry.
void TPrintsWizardBase::ShowProblem(TPrintsProblem* problem)
{
    if (!problem || problem == m_current || !m_dialog)
        return;
    m_current = problem;
    // The cached picture belongs to the previous problem. Two photos can have the same fitted
    // size, so the size test in UpdatePreview alone would not notice the change.
    m_previewBitmap = QImage();
    const auto at = std::find_if(m_problems.begin(), m_problems.end(), [&](const auto& p) { return p.get() == problem; });
    const int row = int(at - m_problems.begin());
    // The selection follows the problem here, so the row handler must not take it for a click and
    // call back.
    m_updating = true;
    m_dialog->ProblemsListBox->setCurrentRow(row);
    m_updating = false;
    m_dialog->PreviousProblemButton->setEnabled(row > 0);
    m_dialog->NextProblemButton->setEnabled(row < int(m_problems.size()) - 1);
    m_dialog->OriginalFormatLabel->SetWideCaption(
        FormatWide(TranslateText("Format %s"), {DisplayName(problem->CartPrint()->GetProduct())}));
    // Comes before the refresh, which chooses the arrow pair from the zone and draws it.
    InitCropZone();
    // The radios show this problem's choices before they are read back.
    RefreshDisplay();
    ApplyChoicesToCopy(*problem);
    UpdateSimilar(problem);
    // Moving the crop zone of the former problem may have disabled the box.
    m_dialog->ApplyToSimilarCheckbox->setEnabled(true);
}

void TPrintsWizardBase::StepProblem(int step)
{
    if (!m_dialog || m_problems.empty())
        return;
    // Stays at the ends of the list. With nothing selected the current row is -1, and a step in
    // either direction lands on row 0: -1 + 1 = 0, and -2 is raised to 0.
    const int row = std::clamp(m_dialog->ProblemsListBox->currentRow() + step, 0, int(m_problems.size()) - 1);
    ShowProblem(m_problems[size_t(row)].get());
}

// Takes the radios into the working copy after the customer checked one, then looks for similar
// problems again. Programmatic changes are kept out by m_updating.
void TPrintsWizardBase::ChoiceClick()
{
    if (!m_dialog || m_updating || !m_current)
        return;
    ApplyChoicesToCopy(*m_current);
    UpdateSimilar(m_current);
    if (m_dialog->StretchAndCropRadio->isChecked()) {
        // Starts again from the part of the photo its frame shows, dropping earlier moves. The
        // preview is then drawn once more, because the refresh inside ApplyChoicesToCopy still
        // used the former zone.
        InitCropZone();
        UpdatePreview();
    }
    m_dialog->ApplyToSimilarCheckbox->setEnabled(!m_dialog->RemoveFromCartRadio->isChecked());
}

// Rebuilds a problem's working copy in three steps: the cart print's state, the choices read from
// the radios, then the solution that belongs to those choices. The radios are the shown ones even
// when another problem is passed, which is how Apply carries the current choices over to similar
// problems.
void TPrintsWizardBase::ApplyChoicesToCopy(TPrintsProblem& problem)
{
    TPrintCartItemData& copy = *problem.WorkingCopy();
    const TPrintCartItemData& print = *problem.CartPrint();
    // Starting from the print again leaves nothing behind of a choice tried earlier. The cart
    // print itself is not changed before WriteBack.
    copy.SetProduct(print.GetProduct());
    copy.SetTargetRatio(print.TargetRatio);
    copy.SetFittingKeepProduct(print.GetFittingMode());
    copy.WizardFlags[kRatioAcceptedFlag] = print.WizardFlags[kRatioAcceptedFlag];
    copy.WizardFlags[kQualityAcceptedFlag] = print.WizardFlags[kQualityAcceptedFlag];
    if (m_dialog) {
        const TPrintsWizardDialog& d = *m_dialog;
        // Choices are read for the kinds of problem this print has. If no ratio radio is checked,
        // the problem keeps the ratio choice it stores.
        if (problem.HasRatioProblem()) {
            if (d.StretchAndCropRadio->isChecked())
                problem.SetRatioChoice(rcCrop);
            else if (d.KeepWhiteBordersRadio->isChecked())
                problem.SetRatioChoice(rcBorders);
            else if (d.AssignVariableFormatRadio->isChecked())
                problem.SetRatioChoice(rcVariable);
            else if (d.AssignMatchingFormatRadio->isChecked())
                problem.SetRatioChoice(rcMatching);
        }
        if (problem.HasQualityProblem()) {
            // Keeping the resolution is the fallback, so this section gives a definite choice even
            // with no radio checked.
            problem.SetQualityChoice(d.AssignOptimalPrintFormatRadio->isChecked() ? qcSmaller
                                     : d.RemoveFromCartRadio->isChecked()         ? qcRemove
                                                                                  : qcKeep);
        }
    }
    // Without a solution for the choices the copy stays equal to the cart print in product, ratio
    // and fitting, and applying it leaves those as they were.
    if (TSolution* solution = problem.GetCurrentSolution()) {
        copy.SetProduct(solution->Product());
        copy.SetTargetRatio(solution->Candidate->TargetRatio);
        copy.SetFittingKeepProduct(solution->Candidate->GetFittingMode());
    } else {
        LogMessage("No printswizard solution found!");
    }
    RefreshDisplay();
}

// Collects the problems that count as similar to the given one; null empties the set. The entries
// are pointers into m_problems and are valid until that problem is removed.
void TPrintsWizardBase::UpdateSimilar(TPrintsProblem* problem)
{
    m_similar.clear();
    if (problem) {
        for (const auto& p : m_problems) {
            if (AreSimilarProblems(*problem, *p))
                m_similar.push_back(p.get());
        }
    }
    if (m_dialog) {
        m_dialog->ApplyToSimilarCheckbox->SetCaption(WideToUtf8(
            FormatWide(TranslateText("Apply changes to all similar issues (%d)"), {int(m_similar.size())})));
        // The delegate asks EntryColor while painting, so a changed set shows after a repaint and
        // the items need no update.
        m_dialog->ProblemsListBox->viewport()->update();
    }
}

// Selected wins over similar, and similar over normal, so the current entry keeps its own colour
// although it may be in the similar set. A row outside the problems counts as normal.
QColor TPrintsWizardBase::EntryColor(int row) const
{
    if (m_dialog && row == m_dialog->ProblemsListBox->currentRow())
        return m_colors.Selected;
    if (row >= 0 && row < int(m_problems.size())
        && std::find(m_similar.begin(), m_similar.end(), m_problems[size_t(row)].get()) != m_similar.end())
        return m_colors.Similar;
    return m_colors.Normal;
}

void TPrintsWizardBase::ReadColors()
{
    const TWOCApp* app = App();
    m_colors.Selected = SettingColor(app, "pwiz_thumbcolor_selected", 0xE2B498);
    m_colors.Normal = SettingColor(app, "pwiz_thumbcolor_normal", 0xEDECEC);
    m_colors.Similar = SettingColor(app, "pwiz_thumbcolor_similar", 0xEDECEC);
    m_colors.ThumbBackground =
        uint32_t(app ? app->GetIntSetting("print_item_thumb_background_color", int32_t(0x1FFFFFFF)) : 0x1FFFFFFF);
    // Used unconverted as alpha, red, green, blue. The default has alpha 0x60, 96 of 255, so the
    // cut areas are covered with about 38 percent black.
    m_colors.CutArea = uint32_t(app ? app->GetIntSetting("pw_cutarea_color", int32_t(0x60000000)) : 0x60000000);
}

void TPrintsWizardBase::LoadProblemIcons()
{
    if (m_iconsLoaded)
        return;
    // Set before the attempt, so icons that cannot be loaded are tried once and not at each start
    // of the wizard. They stay null then, and the delegate draws without them.
    m_iconsLoaded = true;
    // A design without the icons shows the thumbnails alone.
    try {
        const TWOCApp* app = App();
        TECResourceManager& resources = app && app->Resources ? *app->Resources : GetResourceManager();
        m_qualityIcon = resources.GetGPBitmap(QStringLiteral("images/optimizer_icon_quality-problem.png"));
        m_formatIcon = resources.GetGPBitmap(QStringLiteral("images/optimizer_icon_format-problem.png"));
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Prints wizard: problem icons not loaded: ") + e.what());
    }
}

// Writes the current problem into the controls: captions, offers, recommendation, checked radios,
// arrows and preview. It reads the problem, not the radios, so a choice has to be stored in the
// problem before this is called or it is overwritten.
void TPrintsWizardBase::RefreshDisplay()
{
    if (!m_dialog)
        return;
    TPrintsWizardDialog& d = *m_dialog;
    d.IssuesRemainingLabel->SetWideCaption(FormatWide(
        TranslateText("%d photos with %d issues remaining. Here you can crop or resize your photos to match the print "
                      "format and assign smaller formats for better print quality."),
        {int(m_problems.size()), CountIssues(m_problems)}));
    d.IgnoredIssuesLabel->SetWideCaption(
        FormatWide(TranslateText("Ignored issues: %d"), {CountIgnoredIssues(m_problems)}));
    TPrintsProblem* q = m_current;
    // Without a current problem the counts are the part that can be filled; the other controls
    // keep what they show.
    if (!q)
        return;
    const bool ratio = q->HasRatioProblem();
    const bool quality = q->HasQualityProblem();
    TProductItem* variable = q->GetVariableProduct();
    TProductItem* matching = q->GetMatchingProduct();
    TProductItem* smaller = q->GetSmallerFormatProduct();
    // Crop, borders, matching, variable: the order of the ratio choices.
    const bool ratioOffered[4] = {ratio && (q->ClassicalAllowed || q->Allowed43), ratio && q->FitInAllowed,
                                  ratio && matching != nullptr, ratio && variable != nullptr};
    // A section of a problem the print does not have says so: a greyed "No match with print
    // format." above greyed remedies read as a problem nobody can solve.
    d.AspectRatioMismatchLabel->SetWideCaption(
        TranslateText(ratio ? "No match with print format." : "The picture matches the print format."));
    d.PrintQualityDeficitLabel->SetWideCaption(
        TranslateText(quality ? "Low quality on format." : "The picture's quality suits the print format."));
    d.AspectRatioMismatchLabel->setEnabled(ratio);
    // Offered decides what can be chosen, visible below decides what is shown at all; the two are
    // set separately.
    d.StretchAndCropRadio->setEnabled(ratioOffered[rcCrop]);
    d.AssignVariableFormatRadio->setEnabled(ratioOffered[rcVariable]);
    d.AssignMatchingFormatRadio->setEnabled(ratioOffered[rcMatching]);
    d.KeepWhiteBordersRadio->setEnabled(ratioOffered[rcBorders]);
    d.PrintQualityDeficitLabel->setEnabled(quality);
    // Without a smaller format there is nothing to assign, so keeping the resolution is what
    // remains of the two choices shown here.
    d.AssignOptimalPrintFormatRadio->setEnabled(quality && smaller);
    d.IgnorePrintQualityRadio->setEnabled(quality);

    // The radios change below for display; the flag keeps ChoiceClick from reading a half-set
    // section back into the problem.
    m_updating = true;
    d.StretchAndCropRadio->setVisible(q->ClassicalAllowed);
    d.KeepWhiteBordersRadio->setVisible(q->FitInAllowed);
    // The variable and the matching format stand in for each other: one of the two radios is
    // visible, depending on what the problem allows.
    d.AssignVariableFormatRadio->setVisible(q->VariableAllowed);
    d.AssignMatchingFormatRadio->setVisible(!q->VariableAllowed);
    QString optimal = FormatWide(TranslateText("Assign smaller format %s"), {DisplayName(smaller)});
    QString variableText = FormatWide(TranslateText("Assign variable format %s"), {DisplayName(variable)});
    QString matchingText = FormatWide(TranslateText("Assign matching format %s"), {DisplayName(matching)});
    QString crop = FormatWide(TranslateText("Crop to Format %s"), {DisplayName(q->CartPrint()->GetProduct())});
    QString borders = TranslateText("Keep white borders");
    QString keep = TranslateText("Keep resolution");
    if (!q->Solutions().empty()) {
        // The front of the solutions is taken as the best one, and its properties decide which
        // captions get the mark.
        const TSolution& best = *q->Solutions().front();
        const QString recommended = TranslateText(" (Recommended)");
        // Sufficient quality in the best solution recommends the smaller format if there is one;
        // insufficient quality recommends keeping the resolution.
        if (best.IsQualitySufficient()) {
            if (smaller)
                optimal += recommended;
        } else {
            keep += recommended;
        }
        switch (best.GetRatioKind()) {
        case rcCrop:
            crop += recommended;
            break;
        case rcBorders:
            borders += recommended;
            break;
        case rcMatching:
            // The mark is left off when there is no such product, as the caption would recommend a
            // format without a name.
            if (matching)
                matchingText += recommended;
            break;
        default:
            if (variable)
                variableText += recommended;
            break;
        }
    }
    SetRadioCaption(d.AssignOptimalPrintFormatRadio, optimal);
    SetRadioCaption(d.AssignVariableFormatRadio, variableText);
    SetRadioCaption(d.AssignMatchingFormatRadio, matchingText);
    SetRadioCaption(d.StretchAndCropRadio, crop);
    SetRadioCaption(d.KeepWhiteBordersRadio, borders);
    SetRadioCaption(d.IgnorePrintQualityRadio, keep);
    // In the order of ratioOffered. The index is compared with GetRatioChoice below, so crop,
    // borders, matching and variable must keep the values 0 to 3.
    TECRadioButton* ratioRadios[] = {d.StretchAndCropRadio, d.KeepWhiteBordersRadio, d.AssignMatchingFormatRadio,
                                     d.AssignVariableFormatRadio};
    // From the offer, not from the radio's state: while the wizard starts, the window below it is
    // disabled (the analysis' progress), and so is every radio of the dialog.
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(ratioRadios[i]);
        // A stored choice that is not offered leaves the four radios unchecked rather than showing
        // a remedy the print cannot have.
        ratioRadios[i]->setChecked(q->GetRatioChoice() == i && ratioOffered[i]);
    }
    {
        const QSignalBlocker a(d.AssignOptimalPrintFormatRadio), b(d.IgnorePrintQualityRadio), c(d.RemoveFromCartRadio);
        d.AssignOptimalPrintFormatRadio->setChecked(quality && q->GetQualityChoice() == qcSmaller);
        d.IgnorePrintQualityRadio->setChecked(quality && q->GetQualityChoice() != qcSmaller);
        d.RemoveFromCartRadio->setChecked(false);
    }
    m_updating = false;

    // Without a crop zone the bitmap size is the invalid -1 by -1, and 0 < -1 is false, so the
    // left and right pair shows.
    const bool vertical = CropMovesVertically(m_crop.Zone, m_crop.Bitmap);
    d.CropButton_Up->setVisible(vertical);
    d.CropButton_Down->setVisible(vertical);
    d.CropButton_Left->setVisible(!vertical);
    d.CropButton_Right->setVisible(!vertical);
    // A print without a ratio problem keeps its whole picture, whatever choice it stores.
    const bool cropping = ratio && q->GetRatioChoice() == rcCrop;
    // The four arrows are enabled together, wherever the zone stands. An arrow at the edge has no
    // effect, since MoveCrop stops when nothing is left of the move; after a move ShowCropMoved
    // sets them singly.
    for (TECButton* b : {d.CropButton_Left, d.CropButton_Right, d.CropButton_Up, d.CropButton_Down})
        b->setEnabled(cropping);
    UpdatePreview();
}

// Places the zone on the part of the photo its frame shows. The layout is emptied first, so a
// print without a usable photo or size leaves an invalid bitmap, which UpdatePreview tests before
// drawing.
void TPrintsWizardBase::InitCropZone()
{
    m_crop = {};
    if (!m_current || !m_dialog)
        return;
    TPictureDef* frame = m_current->CartPrint()->GetFirstPictureDef();
    if (!frame || !frame->Photo || frame->Photo->HSize <= 0 || frame->Photo->VSize <= 0)
        return;
    const TPhotoDef& photo = *frame->Photo;
    if (photo.PixelWidth <= 0 || photo.PixelHeight <= 0)
        return;
    // The part of the photo its frame shows, wherever the customer moved it.
    const QRect visible = CalculatePhotoCopyRect(frame, photo.PixelWidth, photo.PixelHeight, 6);
    // The namespace is needed: inside the class the plain name means this method. The size of the
    // preview control bounds the bitmap, so the zone is in pixels of what is shown.
    m_crop = woc::InitCropZone(photo.PixelWidth, photo.PixelHeight, visible.left(), visible.top(),
                               m_dialog->PreviewImage->width(), m_dialog->PreviewImage->height());
}

void TPrintsWizardBase::MoveCrop(int dx, int dy)
{
    if (!m_dialog || !m_current)
        return;
    // The present zone becomes the starting point, so repeated clicks add up. MoveCropZone reads
    // it from the saved copy while it writes the new zone.
    m_savedZone = m_crop.Zone;
    if (!MoveCropZone(m_savedZone, dx, dy, m_crop.Bitmap, m_crop.Zone))
        return;
    ShowCropMoved();
}

// Where the bitmap's corner lies inside the preview control: in a 400 by 300 control a 400 by 267
// bitmap starts at (0, 16). It has to agree with the centred alignment given to the label, or the
// mouse would miss the drawn zone.
QPoint TPrintsWizardBase::PreviewOffset() const
{
    if (!m_dialog)
        return {};
    // The preview control centres the bitmap.
    const QRect contents = m_dialog->PreviewImage->contentsRect();
    return contents.topLeft() + QPoint((contents.width() - m_crop.Bitmap.width()) / 2,
                                       (contents.height() - m_crop.Bitmap.height()) / 2);
}

// A drag is measured from these two values: the point of the press and the zone as it was then.
void TPrintsWizardBase::PreviewMouseDown(const QPoint& at)
{
    m_mouseDown = at;
    m_savedZone = m_crop.Zone;
}

void TPrintsWizardBase::PreviewMouseMove(const QPoint& at, Qt::MouseButtons buttons)
{
    if (!m_dialog)
        return;
    QLabel& preview = *m_dialog->PreviewImage;
    const QPoint offset = PreviewOffset();
    // This QRect constructor includes its second corner, while the zone's right and bottom edges
    // are exclusive, hence the - 1.
    const QRect zone = QRect(QPoint(m_crop.Zone.Left, m_crop.Zone.Top),
                             QPoint(m_crop.Zone.Right - 1, m_crop.Zone.Bottom - 1))
                           .translated(offset);
    // Outside the zone the normal cursor returns and the move is ignored, in the middle of a drag
    // too. A drag that comes back continues from the press point, as that is still stored.
    if (!m_current || !m_dialog->StretchAndCropRadio->isChecked() || !zone.contains(at)) {
        preview.unsetCursor();
        return;
    }
    preview.setCursor(Qt::SizeAllCursor);
    if (!(buttons & Qt::LeftButton))
        return;
    // The zone follows the pointer from where it was pressed, as far as the picture reaches.
    TCropZone moved = m_savedZone;
    // The answer is not needed: moved starts as the saved zone, so a pointer back at its press
    // point puts the zone back. With rows 33 to 234 on a 267 high bitmap, dragging 60 down moves
    // it by 33, to 66 and 267.
    MoveCropZone(m_savedZone, at.x() - m_mouseDown.x(), at.y() - m_mouseDown.y(), m_crop.Bitmap, moved);
    // Many mouse moves change nothing once the zone has reached the edge; this saves drawing the
    // preview again.
    if (moved == m_crop.Zone)
        return;
    m_crop.Zone = moved;
    ShowCropMoved();
}

// Watches the preview control's mouse without taking events away: they go on to the base class,
// whose filter lets them through to the label.
bool TPrintsWizardBase::eventFilter(QObject* watched, QEvent* event)
{
    if (m_dialog && watched == m_dialog->PreviewImage) {
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            Guarded("TPrintsWizardBase.PreviewMouseDown", [&] { PreviewMouseDown(at); });
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const Qt::MouseButtons buttons = mouse->buttons();
            Guarded("TPrintsWizardBase.PreviewMouseMove", [&] { PreviewMouseMove(at, buttons); });
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Guarded("TPrintsWizardBase.SaveWeightingDebugFile", [&] { SaveWeightingDebugFile(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

// A double click on the preview gets here, but it has an effect in debug mode and with a problem
// shown. A file that cannot be written is logged and does not raise.
void TPrintsWizardBase::SaveWeightingDebugFile()
{
    if (!IsDebugMode() || m_current == nullptr)
        return;
    QFileDialog dialog(m_dialog, QStringLiteral("Save weighting debug file"), QString(),
                       QStringLiteral("All files (*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (ShowModalDialog(&dialog, false) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!WriteWeightingDebugFile(*m_current, dialog.selectedFiles().constFirst()))
        LogMessage("The weighting debug file could not be written");
}

// Brings the dialog in line after an arrow or a drag; both callers have checked m_dialog.
// Disabling the box is enough to keep similar problems out even while it is ticked, because Apply
// also tests whether it is enabled. ShowProblem enables it again.
void TPrintsWizardBase::ShowCropMoved()
{
    // A moved zone belongs to this picture only.
    m_dialog->ApplyToSimilarCheckbox->setEnabled(false);
    // A zone with rows 66 to 267 on a 267 high bitmap can go up but not down, so the Down arrow is
    // greyed.
    const TCropMoves moves = PossibleCropMoves(m_crop.Zone, m_crop.Bitmap);
    m_dialog->CropButton_Left->setEnabled(moves.Left);
    m_dialog->CropButton_Right->setEnabled(moves.Right);
    m_dialog->CropButton_Up->setEnabled(moves.Up);
    m_dialog->CropButton_Down->setEnabled(moves.Down);
    UpdatePreview();
}

// Draws one of two pictures: for cropping, the whole photo with the cut areas darkened; otherwise
// the print as its working copy draws it. If neither gives an image, the null pixmap at the end
// clears the preview.
void TPrintsWizardBase::UpdatePreview()
{
    if (!m_dialog || !m_current)
        return;
    QImage image;
    QRect marked; // the crop zone where the preview shows it, none outside the crop mode
    if (m_current->HasRatioProblem() && m_current->GetRatioChoice() == rcCrop) {
        if (m_crop.Bitmap.isValid() && !m_crop.Bitmap.isEmpty()) {
            marked = QRect(QPoint(m_crop.Zone.Left, m_crop.Zone.Top),
                           QPoint(m_crop.Zone.Right - 1, m_crop.Zone.Bottom - 1))
                         .translated(PreviewOffset());
            // Read once per problem: the zone is redrawn on every move of the mouse.
            if (m_previewBitmap.isNull() || m_previewBitmap.size() != m_crop.Bitmap) {
                QImageReader reader(m_current->CartPrint()->GetPictureFileName());
                // Scaled while reading to exactly the fitted size, so the zone's coordinates apply
                // to this bitmap without conversion.
                reader.setScaledSize(m_crop.Bitmap);
                // The overlay is painted into the picture, and QPainter cannot paint on an indexed
                // image; RGB32 avoids that. A failed read leaves a null image, so the next call
                // tries again.
                m_previewBitmap = ReadPictureWithinBudget(reader).convertToFormat(QImage::Format_RGB32);
            }
            // The overlay goes on a copy. Drawn on the cached picture, the bands of earlier zones
            // would pile up with each move.
            image = m_previewBitmap.copy();
            if (!image.isNull())
                DrawCropOverlay(image, m_crop.Zone, m_colors.CutArea);
        }
    } else {
        TPrintCartItemData& copy = *m_current->WorkingCopy();
        if (copy.DrawPreview(QRect(QPoint(), m_dialog->PreviewImage->size()), m_colors.ThumbBackground, true, true))
            image = copy.PreviewBitmap;
    }
    m_dialog->PreviewImage->setPixmap(QPixmap::fromImage(image));
    // The marked zone is kept on the label as a property, in the label's own coordinates; it is a
    // null rectangle when no crop is shown.
    m_dialog->PreviewImage->setProperty("MarkedZone", marked);
}

// Carries to the cart print the same five values that ApplyChoicesToCopy takes from it. A value
// added to one of the two has to be added to the other, or the choice is lost or an old value is
// written back.
void TPrintsWizardBase::WriteBack(TPrintsProblem& problem)
{
    TPrintCartItemData& print = *problem.CartPrint();
    const TPrintCartItemData& copy = *problem.WorkingCopy();
    print.SetProduct(copy.GetProduct());
    print.SetTargetRatio(copy.TargetRatio);
    print.SetFittingKeepProduct(copy.GetFittingMode());
    print.WizardFlags[kRatioAcceptedFlag] = copy.WizardFlags[kRatioAcceptedFlag];
    print.WizardFlags[kQualityAcceptedFlag] = copy.WizardFlags[kQualityAcceptedFlag];
}

// Replaces the print's photo by a new file that holds the zone alone. It works on m_crop, which
// belongs to the current problem, so it must not be called for another one.
void TPrintsWizardBase::ApplyCrop(TPrintsProblem& problem)
{
    TPrintCartItemData& print = *problem.CartPrint();
    TPictureDef* frame = print.GetFirstPictureDef();
    if (!frame || !frame->Photo)
        return;
    TPhotoDef& photo = *frame->Photo;
    // The zone is converted from the fitted bitmap to the photo: rows 33 to 234 of 267 become 1506
    // rows from row 248 of a 2000 high photo.
    const QRect pixels = CropZoneToImagePixels(m_crop.Zone, m_crop.Bitmap, photo.PixelWidth, photo.PixelHeight);
    // A photo cropped before keeps the name of its first file, so a second crop does not make the
    // earlier temporary picture the original.
    const QString original = photo.OriginalFileName.isEmpty() ? photo.File : photo.OriginalFileName;
    // This can throw. It stands before the photo is changed, so after a failure the print still
    // has its former picture.
    const QString cropped = CropPictureToTempJpeg(photo.File, pixels);
    photo.SetPhotoFile(cropped, original, true, photo.SourceFileName, paOutsideDefault, false);
    print.SetFittingKeepProduct(print.GetFittingMode());
}

// Takes a problem out of the list box and the controller together. Pointers to it are dropped
// first, since erasing it from m_problems destroys it; the caller's pointer must not be used
// afterwards.
void TPrintsWizardBase::RemoveProblem(TPrintsProblem* problem)
{
    m_similar.erase(std::remove(m_similar.begin(), m_similar.end(), problem), m_similar.end());
    if (m_current == problem)
        m_current = nullptr;
    const auto at = std::find_if(m_problems.begin(), m_problems.end(), [&](const auto& p) { return p.get() == problem; });
    if (at == m_problems.end())
        return;
    const int row = int(at - m_problems.begin());
    // Taking out the item moves the list's current row. Unflagged, the row handler would show a
    // problem while rows and m_problems are one apart.
    m_updating = true;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (m_dialog)
        delete m_dialog->ProblemsListBox->takeItem(row);
    m_updating = false;
    m_problems.erase(at);
}

// Carries out the choices for the current problem and, if the box is ticked and enabled, first for
// the similar ones. Solved problems leave the list; the dialog then shows the first one left or
// closes when there is none.
void TPrintsWizardBase::Apply()
{
    if (!m_dialog || !m_current)
        return;
    TPrintsWizardDialog& d = *m_dialog;
    if (d.ApplyToSimilarCheckbox->isEnabled() && d.ApplyToSimilarCheckbox->isChecked()) {
        // A copy is needed, as RemoveProblem takes entries out of m_similar during the loop.
        const std::vector<TPrintsProblem*> similar = m_similar;
        for (TPrintsProblem* s : similar) {
            // The current problem may be in the similar set. It is treated on its own below, where
            // removal and cropping are handled, and its radios are still needed for the others.
            if (s == m_current)
                continue;
            ApplyChoicesToCopy(*s);
            WriteBack(*s);
            RemoveProblem(s);
        }
    }
    TPrintsProblem* problem = m_current;
    bool remove = true;
    if (problem->GetQualityChoice() == qcRemove) {
        TWOCApp* app = App();
        // Without an application there is nobody to ask, and the answer counts as no.
        const bool yes = app && app->ShowMessageDialogW(TranslateText("Are you sure the print shall be removed from cart?"),
                                                        mlLeft, mkConfirmation,
                                                        {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0) == kMrYes;
        // The print is not deleted here: its address is posted to the prints page, which is left
        // to act on it.
        if (QObject* page = PrintsNoticePage(app); yes && page)
            PostWOCMessage(page, kRemovePrintMessage, 0, reinterpret_cast<intptr_t>(problem->CartPrint()));
        // After a no, the problem stays listed and current, and the customer can choose again.
        remove = yes;
    } else {
        ApplyChoicesToCopy(*problem);
        WriteBack(*problem);
        // The file is cut after the choices are written back, because ApplyCrop sets the print's
        // fitting mode again for the new photo. Problems treated through the similar box do not
        // get here, as the zone was made for this photo.
        if (problem->HasRatioProblem() && problem->GetRatioChoice() == rcCrop)
            ApplyCrop(*problem); // a failure leaves the problem listed
    }
    if (remove)
        RemoveProblem(problem);
    if (!m_problems.empty()) {
        // m_current is null when the problem was removed, and the list starts again at its first
        // entry. After a declined removal it is still set, and the refresh alone follows.
        if (!m_current)
            ShowProblem(m_problems.front().get());
        RefreshDisplay();
    } else {
        d.done(QDialog::Accepted);
    }
}

// Resets the problems still listed, not just the shown one. Those already applied have left the
// list, so what was written to their prints stays.
void TPrintsWizardBase::ResetAll()
{
    for (const auto& p : m_problems)
        p->Reset();
    RefreshDisplay();
}

} // namespace woc
