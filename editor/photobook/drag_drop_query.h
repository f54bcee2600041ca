#pragma once
// The question asked when several photos are dropped onto an automatically laid-out page of a
// photo book: spread them over several pages with a chosen number of pictures per page, or put
// them all onto the page they were dropped on. The answer can be remembered for good (as a stored
// message answer of the registry configuration), so that later drops do not ask again.
//
// Main thread.

#include "controls/base/unicode_form.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace woc {

class IEditorApplication;
class TECButton;
class TECCheckBox;
class TECComboBox;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TPhotoBookDef;
class TRegConfiguration;

// The stored answers: the full question, and the one that asks only for the pictures per page.
inline constexpr char kDragDropQueryKey[] = "DragDropQuery";
inline constexpr char kDragDropQueryLimitedKey[] = "DragDropQueryLimited";
// The stored values.
inline constexpr int32_t kDragDropAnswerSpread = 1;
inline constexpr int32_t kDragDropAnswerAllOnOnePage = 2;

struct TDragDropAnswer {
    uint8_t Cancelled = 0;
    uint8_t AllOnOnePage = 0;
    // The value of the chosen list entry; 0 when none was chosen.
    uint8_t PicturesPerPage = 0;
};

// What the question needs of the edited document: its pictures-per-page choices and setting.
class IPicturesPerPageSource {
public:
    virtual ~IPicturesPerPageSource() = default;
    // The choices as texts with the value of each; false when the document offers none.
    virtual bool PicturesPerPageOptions(QStringList& texts, QList<int>& values) const = 0;
    virtual int PicturesPerPage() const = 0;
    virtual void SetPicturesPerPage(int value) = 0;
};

// A photo book's choices are its page-count choices (the picture densities it has layouts for);
// each entry's value is its density.
class TPhotoBookDensitySource : public IPicturesPerPageSource {
public:
    explicit TPhotoBookDensitySource(TPhotoBookDef& book) : m_book(book) {}
    bool PicturesPerPageOptions(QStringList& texts, QList<int>& values) const override;
    int PicturesPerPage() const override;
    void SetPicturesPerPage(int value) override;

private:
    TPhotoBookDef& m_book;
};

class TDragDropQueryForm : public TUnicodeForm {
    Q_OBJECT

public:
    // Under the main form with the program's title as its caption.
    explicit TDragDropQueryForm(QWidget* parent = nullptr, const QByteArray& caption = QByteArray("Vantilo"));
    ~TDragDropQueryForm() override;

    // Where a ticked answer is stored (none: nothing is stored).
    TRegConfiguration* Config = nullptr;
    TDragDropAnswer Answer;
    // OK was pressed with a list entry chosen.
    bool EntryChosen = false;

    TECPanel* Panel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECRadioButton* DistributeRadioButton = nullptr;
    TECLabel* DistributeRadioButtonLabel = nullptr;
    TECLabel* DistributeInfoLabel = nullptr;
    TECComboBox* PicturesPerPageCombobox = nullptr;
    TECRadioButton* AllOnThisPageRadioButton = nullptr;
    TECCheckBox* DontShowAgainCheckbox = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;

    void OKButtonClick();
    void CancelButtonClick();
    void DistributeRadioButtonLabelClick();

protected:
    void FormCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs the form modally and answers its modal result; the default shows it on the stack of modal
// dialogs. Tests drive the form instead.
using TDragDropQueryRunner = std::function<int(TDragDropQueryForm& form)>;

// Asks how dropped photos are placed (see the header comment). A stored answer skips the form
// and keeps the document's setting. A confirmed form that chose an entry stores its value as the
// document's setting; one without a chosen entry leaves the setting as it was. The form stands
// over the application's main form, under its title (none: no owner, the default title).
TDragDropAnswer QueryDragDrop(bool limited, IPicturesPerPageSource& document, TRegConfiguration* config,
                              const IEditorApplication* app, const TDragDropQueryRunner& runner = {});

} // namespace woc
