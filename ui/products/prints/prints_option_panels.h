#pragma once
// The option panels of the prints page, stacked from the bottom up under its prints box: the
// online album, picture correction in the lab, the paper type, the index print, the bulk change of
// quantity and format with "Remove all", and the image DVD. Each panel changes every print of the
// page's current product at once, through the cart and the prints module; the page is told through
// its host interface and by messages (numbers in foundation/messages/message_numbers.h).
//
// The radios, check boxes and edits answer changes made in code as well as the customer's
// (toggled / textChanged), as the styled controls do elsewhere; guards stop the handlers from
// re-entering themselves.
//
// Main thread; no exception leaves a handler.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECImage;
class TECLabel;
class TECPanel;
class TECRadioButton;
class TFixedManagedCartItemData;
class TPaperTypeList;
class TPhotobookGauge;
class TProductItem;
class TCart;
class TWOCApp;

// What the panels need of the page that holds them.
class IPrintsPanelsHost {
public:
    virtual ~IPrintsPanelsHost() = default;
    // The page's current prints product (a group of the catalogue), nullptr while none.
    virtual TProductItem* PanelsProduct() const = 0;
    virtual int32_t PanelsMaxQuantity() const = 0;
    // Every item frame reads its print again; `redraw` repaints the pictures too.
    virtual void PanelsRefreshFrames(bool redraw) = 0;
    virtual void PanelsCartChanged() = 0;
    virtual void PanelsUpdatePrice() = 0;
    // The window that receives the panels' messages (the page).
    virtual QObject* PanelsNoticeWindow() = 0;
    // The application the page was made for (its cart, settings and dialogs); none in a bare page.
    virtual TWOCApp* PanelsApp() const = 0;
};

// The panels' tags: their order in the stack, lowest first.
enum TPrintsPanelTag : int {
    kOrderPanelTag = 1,
    kKandrosaPanelTag = 2,
    kBIOPanelTag = 3,
    kPaperTypePanelTag = 4,
    kIndexPrintPanelTag = 5,
    kNimbrelPanelTag = 6,
    kFormatAndQuantityPanelTag = 7,
    kImageDVDPanelTag = 8,
};

inline constexpr char kImageDVDCartItemClass[] = "TImageDVDCartItemData";
inline constexpr char kSeparatorPicture[] = "Images/printeditor_separator.png";
inline constexpr char kIndexPrintHelpFile[] = "Help/Index-Print.htm";

class TPrintsOptionPanels : public QWidget {
    Q_OBJECT
public:
    explicit TPrintsOptionPanels(IPrintsPanelsHost& host, QWidget* parent = nullptr);
    ~TPrintsOptionPanels() override;

    // A panel of the page's own (the order panel, the pack panel) joins the stack by its tag.
    void AdoptPanel(QWidget* panel, int tag);

    // ---- Called by the page ----
    // Shows the panels the product asks for and fills them: every full entry.
    void EnterPage(bool includeOrderPanel, bool includeFormatAndQuantityPanel, uint8_t layoutMode);
    // Places the shown bottom-aligned panels from the bottom up by tag; the lowest one hides its
    // separator. Answers the height they take together, which becomes the widget's height.
    int StackOptionPanels();
    // The page received its once-after-creation message: paper type choices are built from now on.
    void PageCreated() { m_paperTypesEnabled = true; }
    void BuildPaperTypeChoices();
    void UpdatePaperTypeChoices(TProductItem* product);
    void LoadIndexPrintSettings();
    void UpdateImageDVDControls();
    void UpdateApplyControls();
    void FillFormatCombo();

    // ---- Handlers ----
    void ApplyButtonClick();
    void ApplyQuantityEditChange();
    void UpDownButtonClick(int tag);
    void DeleteAllItemsOfThisGroupButtonClick();
    void PaperTypeClick(int index, bool fromLabel);
    void BIORadioButtonClick(bool activate);
    void KandrosaAddPrintsCheckBoxClick();
    void KandrosaButtonClick();
    void IndexCaptionEditChange();
    void IndexPrintRadioClick();
    void IndexCaptionInfoButtonClick();
    void OrderImageDVDCheckboxClick();
    void ImageDVDSettingsButtonClick();

    int PaperTypeCount() const;

    // The pack panel for `selected` pack prints in packs of `packSize` (0: no pack known): the
    // pack's name, the gauge filled to the prints chosen, what is still to choose.
    void ShowPackState(int packSize, int selected);

    // ---- Controls ----
    TECPanel* KandrosaPanel = nullptr;
    TECCheckBox* KandrosaAddPrintsCheckBox = nullptr;
    TECButton* KandrosaButton = nullptr; // the links are flat buttons
    TECPanel* BIOPanel = nullptr;
    TECRadioButton* BIORadioButtonActivate = nullptr;
    TECRadioButton* BIORadioButtonDeactivate = nullptr;
    TECPanel* PaperTypePanel = nullptr;
    TECLabel* PaperTypeLabel = nullptr;
    // Choice i of the paper types; choice 0 is the template.
    std::vector<TECPanel*> PaperTypeChoices;
    std::vector<TECLabel*> PaperTypeLabels;
    std::vector<TECRadioButton*> PaperTypeRadios;
    TECPanel* IndexPrintPanel = nullptr;
    TECEdit* IndexCaptionEdit = nullptr;
    TECButton* IndexCaptionInfoButton = nullptr;
    TECLabel* IndexPrintLabel = nullptr;
    TECRadioButton* IndexPrintYesRadio = nullptr;
    TECRadioButton* IndexPrintNoRadio = nullptr;
    TECPanel* FormatAndQuantityPanel = nullptr;
    TECEdit* ApplyQuantityEdit = nullptr;
    TECButton* IncreaseButton = nullptr;
    TECButton* DecreaseButton = nullptr;
    TECComboBox* ApplyFormatCombo = nullptr;
    TECButton* ApplyButton = nullptr;
    TECButton* DeleteAllItemsOfThisGroupButton = nullptr;
    // The pack panel: shown for a group of one format when the format controls are hidden.
    TECPanel* NimbrelPanel = nullptr;
    TECLabel* ProductNameLabel = nullptr;
    TPhotobookGauge* PocketGauge = nullptr;
    TECLabel* PocketInfoLabel = nullptr;
    TECLabel* PocketStatusLabel = nullptr;
    TECPanel* ImageDVDPanel = nullptr;
    TECCheckBox* OrderImageDVDCheckbox = nullptr;
    TECButton* ImageDVDSettingsButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildPaperTypeTemplate();
    TECPanel* MakePanel(const char* name, int tag, int height);
    QByteArray ProductKey() const;
    TFixedManagedCartItemData* ImageDVDItem() const;
    TWOCApp* App() const { return m_host.PanelsApp(); }
    TCart* Cart() const;

    IPrintsPanelsHost& m_host;
    std::vector<QWidget*> m_panels;
    std::unique_ptr<TPaperTypeList> m_paperTypes;
    bool m_paperTypesEnabled = false;
    bool m_inHandler = false;
    bool m_loadingIndexPrint = false;
    int m_lastPackSize = 0;
};

} // namespace woc
