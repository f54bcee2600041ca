/*
 * Settles how several dropped pictures are spread over the pages. QueryDragDrop returns a
 * remembered answer at once; otherwise it fills the form from the document, runs it and reads the
 * result from the form's public fields. The form's OK handler therefore writes Answer and
 * EntryChosen before it sets the modal result. TPhotoBookDensitySource links the list entries to
 * the book's density index, which is changed only after a confirmed choice.
 */
#include "editor/photobook/drag_drop_query.h"

#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "editor/photobook/editor_application.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "model/documents/photo_book_def.h"

#include <QEvent>
#include <QMouseEvent>

namespace woc {

namespace {

// OKButtonClick reports this value and QueryDragDrop treats every other result as cancelled, so a
// custom runner has to return it as well to confirm.
constexpr int kMrOkResult = 1;
constexpr int kClientWidth = 440;
constexpr int kClientHeight = 229;

QByteArray Tr(const char* text)
{
    return WideToUtf8(TranslateText(QByteArray(text)));
}

template <class T>
T* Place(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    SetBounds(control, bounds);
    return control;
}

} // namespace

// Fills two lists of equal length: the text shown and the density it stands for. It returns false
// when no entry is left, and the caller then hides the list.
bool TPhotoBookDensitySource::PicturesPerPageOptions(QStringList& texts, QList<int>& values) const
{
    texts.clear();
    values.clear();
    std::unique_ptr<QStringList> choices;
    try {
        choices = m_book.GetPageCountChoices();
    } catch (const EWOCException&) {
        // A book without usable layouts offers no choice; the question then shows no list.
        return false;
    }
    if (!choices || choices->isEmpty())
        return false;
    for (qsizetype i = 0; i < choices->size(); ++i) {
        // Looks for the lowest density from 0 to 2 that leads to this entry. If densities 0 and 1
        // both lead to the first entry and 2 to the second, the values become 0 and 2.
        int value = -1;
        for (int density = 0; density < 3 && value < 0; ++density) {
            if (m_book.IndexOfPageCountChoice(density, *choices) == int(i))
                value = density;
        }
        // An entry no density leads to is left out of both lists, which keeps them in step.
        if (value < 0)
            continue;
        texts << choices->at(i);
        values << value;
    }
    return !texts.isEmpty();
}

int TPhotoBookDensitySource::PicturesPerPage() const
{
    return m_book.DensityIndex;
}

void TPhotoBookDensitySource::SetPicturesPerPage(int value)
{
    m_book.DensityIndex = value;
}

TDragDropQueryForm::TDragDropQueryForm(QWidget* parent, const QByteArray& caption)
    : TUnicodeForm(parent, QStringLiteral("TDragDropQueryForm"))
{
    setObjectName(QStringLiteral("DragDropQueryForm"));
    SetCaption(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(kClientWidth, kClientHeight);

    Panel = Place<TECPanel>(this, "Panel", QRect(0, 0, kClientWidth, kClientHeight));
    Panel->SetStyle("PopupFrame");
    SetAlign(Panel, alClient);

    HeaderButton = Place<TECButton>(Panel, "HeaderButton", QRect(10, 8, kClientWidth - 20, 30));
    HeaderButton->SetStyle("HeaderDesc");
    HeaderButton->SetIndivImageID("Dialog_DragDrop");
    HeaderButton->SetCaption(Tr("Insert multiple pictures"));
    // Disabled because the button serves only as a heading and has no click handler.
    HeaderButton->setEnabled(false);

    DistributeRadioButton = Place<TECRadioButton>(Panel, "DistributeRadioButton", QRect(16, 48, 18, 20));
    DistributeRadioButton->SetStyle("BG01_Text");
    DistributeRadioButton->GroupID = 1;
    DistributeRadioButton->setChecked(true);
    DistributeRadioButtonLabel =
        Place<TECLabel>(Panel, "DistributeRadioButtonLabel", QRect(36, 48, kClientWidth - 50, 20));
    DistributeRadioButtonLabel->SetStyle("BG01_Text");
    DistributeRadioButtonLabel->SetLabelCaption(Tr("Arrange images on multiple pages"));
    // The label stands for the radio button's caption: it takes the clicks.
    DistributeRadioButtonLabel->SetActive(true);
    DistributeRadioButtonLabel->installEventFilter(this);

    DistributeInfoLabel = Place<TECLabel>(Panel, "DistributeInfoLabel", QRect(36, 70, kClientWidth - 50, 34));
    DistributeInfoLabel->SetStyle("BG01_Text");
    DistributeInfoLabel->WordWrap = true;
    DistributeInfoLabel->SetLabelCaption(
        Tr("For pages that have the option 'Auto-Layout' activated the following options are taken into account:"));

    PicturesPerPageCombobox = Place<TECComboBox>(Panel, "PicturesPerPageCombobox", QRect(36, 108, 240, 22));
    PicturesPerPageCombobox->setEditable(false);

    AllOnThisPageRadioButton =
        Place<TECRadioButton>(Panel, "AllOnThisPageRadioButton", QRect(16, 140, kClientWidth - 30, 20));
    AllOnThisPageRadioButton->SetStyle("BG01_Text");
    AllOnThisPageRadioButton->GroupID = 1;
    AllOnThisPageRadioButton->SetCaption(Tr("Arrange all images on a single page"));

    DontShowAgainCheckbox = Place<TECCheckBox>(Panel, "DontShowAgainCheckbox", QRect(16, 192, kClientWidth - 216, 20));
    DontShowAgainCheckbox->SetStyle("Bottom_Text");
    DontShowAgainCheckbox->SetCaption(Tr("Don't show this message again"));

    OKButton = Place<TECButton>(Panel, "OKButton", QRect(kClientWidth - 196, 186, 90, 30));
    OKButton->SetStyle("Bottom_Blank");
    OKButton->SetIndivImageID("OK");
    OKButton->SetCaption(Tr("OK"));
    OKButton->SetDefault(true);
    SetAnchors(OKButton, akRight | akBottom);
    OKButton->OnClick = [this](QObject*) { OKButtonClick(); };

    CancelButton = Place<TECButton>(Panel, "CancelButton", QRect(kClientWidth - 100, 186, 90, 30));
    CancelButton->SetStyle("Bottom_Blank");
    CancelButton->SetIndivImageID("Cancel");
    CancelButton->SetCaption(Tr("Cancel"));
    CancelButton->SetCancel(true);
    SetAnchors(CancelButton, akRight | akBottom);
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };

    // Comes last, when all the controls above exist.
    EnsureCreated();
}

TDragDropQueryForm::~TDragDropQueryForm() = default;

void TDragDropQueryForm::FormCreate()
{
    ApplyFormLayout(this, 1);
}

bool TDragDropQueryForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left button release on the label is handled, and returning true keeps it from
    // reaching the label. Everything else goes to the base class.
    if (watched == DistributeRadioButtonLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        DistributeRadioButtonLabelClick();
        return true;
    }
    return TUnicodeForm::eventFilter(watched, event);
}

void TDragDropQueryForm::OKButtonClick()
{
    Answer.Cancelled = 0;
    Answer.AllOnOnePage = AllOnThisPageRadioButton->isChecked() ? 1 : 0;
    const int index = PicturesPerPageCombobox->currentIndex();
    // isHidden reports only an explicit hide, which is how QueryDragDrop removes the list when
    // there are no options. An index of -1 means nothing is selected.
    EntryChosen = !PicturesPerPageCombobox->isHidden() && index >= 0;
    // Takes the density stored with the entry, not its position: with the values 0 and 2 the
    // second entry gives 2.
    if (EntryChosen)
        Answer.PicturesPerPage = uint8_t(PicturesPerPageCombobox->Items().GetObject(index));
    // The answer is remembered only on OK; cancelling with the box ticked stores nothing.
    if (DontShowAgainCheckbox->isChecked() && Config) {
        // The form has no flag for the limited question and recognises it by the hidden radio
        // button. Each variant has its own key, so an answer to one does not silence the other.
        const bool full = !AllOnThisPageRadioButton->isHidden();
        const int32_t value = AllOnThisPageRadioButton->isChecked() ? kDragDropAnswerAllOnOnePage : kDragDropAnswerSpread;
        Config->SetMessageAnswer(full ? kDragDropQueryKey : kDragDropQueryLimitedKey, value);
    }
    SetModalResult(kMrOkResult);
}

void TDragDropQueryForm::CancelButtonClick()
{
    // The other fields of Answer stay as they were; callers have to test Cancelled first.
    Answer.Cancelled = 1;
    SetModalResult(kMrCancel);
}

void TDragDropQueryForm::DistributeRadioButtonLabelClick()
{
    DistributeRadioButton->setChecked(true);
}

TDragDropAnswer QueryDragDrop(bool limited, IPicturesPerPageSource& document, TRegConfiguration* config,
                              const IEditorApplication* app, const TDragDropQueryRunner& runner)
{
    const QByteArray key = limited ? kDragDropQueryLimitedKey : kDragDropQueryKey;
    TDragDropAnswer answer;
    // A remembered answer skips the form and covers only the distribution. The density is not
    // stored with it but read from the document as it stands now.
    if (config && config->HasMessageAnswer(key)) {
        answer.AllOnOnePage = config->GetMessageAnswer(key) == kDragDropAnswerAllOnOnePage ? 1 : 0;
        answer.PicturesPerPage = uint8_t(document.PicturesPerPage());
        return answer;
    }
    QWidget* mainForm = app ? app->MainForm() : nullptr;
    TDragDropQueryForm form(mainForm, app ? app->AppTitle() : QByteArray("Vantilo"));
    form.Config = config;
    // Must happen before the form runs, since OKButtonClick picks the key by the hidden button.
    // With the first choice checked, the limited question yields the spread answer.
    if (limited) {
        form.DistributeRadioButton->hide();
        form.AllOnThisPageRadioButton->hide();
        form.DistributeRadioButton->setChecked(true);
    }
    form.PicturesPerPageCombobox->clear();
    QStringList texts;
    QList<int> values;
    const bool hasOptions = document.PicturesPerPageOptions(texts, values);
    if (hasOptions) {
        QList<intptr_t> objects;
        for (int value : values)
            objects << intptr_t(value);
        form.PicturesPerPageCombobox->AssignWideItems(texts, objects);
    }
    form.PicturesPerPageCombobox->setVisible(hasOptions);
    form.DistributeInfoLabel->setVisible(hasOptions);
    // Preselects the document's density: with the values 0 and 2, density 2 selects index 1.
    // Density 1 is not found, so indexOf gives -1 and nothing is selected; OK then leaves the
    // document's setting alone.
    form.PicturesPerPageCombobox->setCurrentIndex(hasOptions ? int(values.indexOf(document.PicturesPerPage())) : -1);

    // Over the middle of the main window, where the photos were dropped.
    if (mainForm)
        form.move(mainForm->geometry().center() - QPoint(form.width() / 2, form.height() / 2));
    // A runner passed in takes the place of the modal dialog and gets the filled form.
    const int result = runner ? runner(form) : ShowModalDialog(&form, false);
    answer = form.Answer;
    // However the form was left, only OK confirms.
    if (result != kMrOkResult)
        answer.Cancelled = 1;
    // A confirmed answer without a chosen entry names no setting: the document keeps its own.
    if (!answer.Cancelled && form.EntryChosen)
        document.SetPicturesPerPage(answer.PicturesPerPage);
    return answer;
}

} // namespace woc
