/*
 * Lets the user find a pickup store, pick it from a list and carry it into the order. Entering the
 * page reads the stored column order and restores earlier results; a search goes to the workflow's
 * FindStores, and kStoresFoundMessage leads to StoresFound, which rebuilds the list and saves it.
 * Two collections describe the same stores and have to be kept together: m_cache holds the text
 * lines the list is filled from, and the workflow's PickupStores holds the records Next searches
 * by store id. The column order must be settled before FillList, which reads it for each row.
 */
#include "ui/pages/store_search.h"

#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/city_or_zip.h"
#include "app/order/input_validation.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "app/order/price_list_types.h"
#include "app/order/regional_settings.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "ui/shell/shell_styles.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSaveFile>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace woc {

namespace {

// In the order of the columns as built, which is also FillList's fallback order: name, street,
// zip, city. Change one and the other has to follow.
constexpr const char* kColumnCaptions[] = {"Branch", "Street", "ZipCode", "City"};
// The row's store id sits under this role in column 0, whatever that column displays, so it
// survives any column order and sorting.
constexpr int kStoreIdRole = Qt::UserRole + 1;
constexpr uint8_t kHideProgress = 1;

// blcNone, like any value outside the enumeration, gives an empty text.
QString FieldOf(const TWOCPickupStore& store, TBranchListColumnID id)
{
    switch (id) {
    case blcName: return Utf8ToWide(store.locationName);
    case blcStreet: return Utf8ToWide(store.street);
    case blcZIP: return Utf8ToWide(store.zipCode);
    case blcCity: return Utf8ToWide(store.city);
    case blcNone: break;
    }
    return {};
}

// Without an application object the message is dropped silently.
void ShowErrorBox(TWOCApp* app, const QString& text)
{
    if (app)
        app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
}

} // namespace

// Reads a comma list with exactly four names, ignoring case and surrounding blanks. "zip,
// City,STREET,name" gives zip, city, street, name from left to right. One unknown name voids the
// whole setting, so the caller falls back to the built-in order and never sees a half-filled one.
std::optional<TBranchColumnOrder> ParseStoreColumnOrder(const QString& setting)
{
    const QStringList names = setting.split(QLatin1Char(','));
    // An empty setting ends here too: splitting it yields a single empty name, not four.
    if (names.size() != 4)
        return std::nullopt;
    TBranchColumnOrder order{};
    for (int i = 0; i < 4; ++i) {
        const QString name = names[i].trimmed().toUpper();
        if (name == QLatin1String("NAME"))
            order[size_t(i)] = blcName;
        else if (name == QLatin1String("STREET"))
            order[size_t(i)] = blcStreet;
        else if (name == QLatin1String("ZIP"))
            order[size_t(i)] = blcZIP;
        else if (name == QLatin1String("CITY"))
            order[size_t(i)] = blcCity;
        else
            return std::nullopt;
    }
    return order;
}

// One store as five fields parted by tabs. ParseStoreCacheLine reads them by position, so a change
// in the order or number of fields has to be made in both.
QString StoreCacheLine(const TWOCPickupStore& store)
{
    return QStringList{Utf8ToWide(store.locationID), Utf8ToWide(store.locationName), Utf8ToWide(store.street),
                       Utf8ToWide(store.zipCode), Utf8ToWide(store.city)}
        .join(QLatin1Char('\t'));
}

// The id and name fields must be present, otherwise it throws and the callers skip that line.
// Further fields may be missing: a line with just "17" and "Main" gives a store whose street, zip
// and city are empty. Fields after the fifth are ignored.
TWOCPickupStore ParseStoreCacheLine(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 2)
        throw std::invalid_argument("Invalid argument");
    TWOCPickupStore store;
    // value() returns an empty text for a position past the end, where operator[] would not be
    // allowed.
    store.locationID = WideToUtf8(fields.value(0));
    store.locationName = WideToUtf8(fields.value(1));
    store.street = WideToUtf8(fields.value(2));
    store.zipCode = WideToUtf8(fields.value(3));
    store.city = WideToUtf8(fields.value(4));
    return store;
}

// Builds the controls in code, connects them and leaves the page hidden; the stores are loaded
// later, by FrameEnter.
TFrameStoreSearch::TFrameStoreSearch(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameStoreSearch"));
    MarkAsFrame(this, QStringLiteral("TFrameStoreSearch"));
    resize(800, 560);
    // Held by pointer so that it can be ended in the middle of the function, after the signals are
    // connected and before the button looks are refreshed.
    auto building = std::make_unique<TFormBuildGuard>(this);

    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    // The page learns of the background's size changes only through this filter; eventFilter uses
    // them to centre the content again.
    BackgroundPanel->installEventFilter(this);

    constexpr int w = 640, h = 480, x = 24;
    StoreContent = new TECPanel(BackgroundPanel);
    StoreContent->setObjectName(QStringLiteral("StoreContent"));
    StoreContent->SetStyle(PickStyle("panel", "LoginFrame", "PopupFrame"));
    // Centred for the starting width: (800 - 640) / 2 = 80.
    SetBounds(StoreContent, QRect((width() - w) / 2, 24, w, h));

    HeaderButton = new TECButton(StoreContent);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption("Choose your pickup store");
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, w - 24, 32));
    HintLabel = new TECLabel(StoreContent);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    HintLabel->SetStyle(PickStyle("label", "PageHint", "Standard"));
    HintLabel->SetLabelCaption(
        WideToUtf8(TranslateCaption("Enter your zip code or city to find the stores near you.")));
    SetBounds(HintLabel, QRect(x, 56, w - 2 * x, 20));
    SearchEdit = new TECEdit(StoreContent);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->SetStyle("Standard");
    // The width is 640 - 48 - 130 - 8 = 454, so the box ends at 478 and leaves a gap of 8 before
    // the search button at 486.
    SetBounds(SearchEdit, QRect(x, 84, w - 2 * x - 130 - 8, 28));
    BtnSearch = new TECButton(StoreContent);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->SetStyle(PickStyle("button", "Green", "Standard"));
    BtnSearch->SetCaption("Search branches");
    SetBounds(BtnSearch, QRect(w - x - 130, 82, 130, 32));

    BranchListView = new TECListView(StoreContent);
    BranchListView->setObjectName(QStringLiteral("BranchListView"));
    BranchListView->setRootIsDecorated(false);
    BranchListView->setColumnCount(4);
    BranchListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // QHeaderView emits sectionClicked only for clickable sections, and sorting depends on that
    // signal.
    BranchListView->header()->setSectionsClickable(true);
    QStringList captions;
    // The lab's texts name the columns as its customers say it ("Postcode", "Zip code").
    for (const char* caption : kColumnCaptions)
        captions << TranslateCaption(caption);
    BranchListView->setHeaderLabels(captions);
    // The height of 480 - 124 - 64 = 292 ends the list at 416, which is 16 above the buttons.
    SetBounds(BranchListView, QRect(x, 124, w - 2 * x, h - 124 - 64));
    // Three widths for four columns: FrameEnter gives the last one what is left over, unless a
    // configured order sets them all.
    const int widths[] = {200, 180, 70};
    for (int i = 0; i < 3; ++i)
        BranchListView->setColumnWidth(i, widths[i]);

    OrderInfoBackButton = new TECButton(StoreContent);
    OrderInfoBackButton->setObjectName(QStringLiteral("OrderInfoBackButton"));
    OrderInfoBackButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    OrderInfoBackButton->SetCaption("Back");
    SetBounds(OrderInfoBackButton, QRect(x, h - 48, 88, 32));
    NextButton = new TECButton(StoreContent);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->SetStyle(PickStyle("button", "Bottom_Arrow-right", "GreenRight"));
    NextButton->SetCaption("Next");
    NextButton->SetIndivImageID("Next");
    SetBounds(NextButton, QRect(w - x - 88, h - 48, 88, 32));

    BtnSearch->OnClick = [this](QObject*) { BtnSearchClick(); };
    NextButton->OnClick = [this](QObject*) { NextButtonClick(); };
    OrderInfoBackButton->OnClick = [this](QObject*) { OrderInfoBackButtonClick(); };
    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // Enter does not pass through the button, so its enabling condition is repeated here.
    connect(SearchEdit, &QLineEdit::returnPressed, this, [this] {
        if (!SearchEdit->text().isEmpty() || AllowEmptySearch())
            BtnSearchClick();
    });
    connect(BranchListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { BranchListViewColumnClick(column); });
    connect(BranchListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double click selects the row first and then acts as Next.
    connect(BranchListView, &QTreeWidget::itemDoubleClicked, this, [this] { NextButtonClick(); });
    building.reset();
    // Buttons that sized themselves while placed centre their captions in their final width.
    RefreshButtonLooks(this);
    hide();
}

// Read from the settings at each call, so a change takes effect at once. Without an application an
// empty search is refused.
bool TFrameStoreSearch::AllowEmptySearch() const
{
    const TWOCApp* app = m_services.App();
    return app && app->GetBoolSetting("storesearch_allow_empty_searchstring", false);
}

// Call after anything that changes the search text, the rows or the selection. Next depends on a
// selected row, not on the number of rows.
void TFrameStoreSearch::UpdateButtons()
{
    BtnSearch->setEnabled(!SearchEdit->text().isEmpty() || AllowEmptySearch());
    NextButton->setEnabled(!BranchListView->selectedItems().isEmpty());
}

// Only watches: the event still goes on to the panel, which needs its own resize handling.
bool TFrameStoreSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    return QWidget::eventFilter(watched, event);
}

bool TFrameStoreSearch::event(QEvent* event)
{
    // The messages are told apart by number and end here with true; unknown ones and ordinary Qt
    // events go on to QWidget. The refresh message is what starts FrameEnter, so it can run many
    // times in the life of one page.
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage: FrameEnter(); return true;
        case kPageCreatedMessage: CenterPanelContents(BackgroundPanel, 0, 0); return true;
        case kStoresFoundMessage: StoresFound(); return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

// Sets m_order and the header. The rows are not touched, so FillList has to run afterwards for the
// cells to match the captions.
void TFrameStoreSearch::ApplyColumnOrder()
{
    // Remembered once, before the header is first overwritten. Read again on a later visit, the
    // captions would already be rearranged and would be mapped a second time.
    if (m_formCaptions.isEmpty()) {
        for (int i = 0; i < BranchListView->columnCount(); ++i)
            m_formCaptions << BranchListView->headerItem()->text(i);
    }
    const TWOCApp* app = m_services.App();
    m_order = ParseStoreColumnOrder(app ? Utf8ToWide(app->GetSettingDef("store_list_column_order", {})) : QString());
    QStringList captions;
    // The column ids count from 1, the captions from 0, hence the -1: a first entry of blcZIP,
    // which is 3, takes caption 2, the zip code's.
    for (int i = 0; i < 4; ++i)
        captions << (m_order ? m_formCaptions.value(int((*m_order)[size_t(i)]) - 1) : m_formCaptions.value(i));
    BranchListView->setHeaderLabels(captions);
    // The built-in widths fit the built-in order only. With a configured order each column becomes
    // as wide as its caption plus 24.
    if (m_order) {
        const QFontMetrics metrics(BranchListView->header()->font());
        for (int i = 0; i < 4; ++i)
            BranchListView->setColumnWidth(i, metrics.horizontalAdvance(captions[i]) + 24);
    }
}

// Rebuilds all rows from m_cache in its order and selects one. Callers have to bring m_cache up to
// date first.
void TFrameStoreSearch::FillList()
{
    PostAppProgress(kHideProgress, QByteArray(), {}, -1.0f);
    BranchListView->clear();
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    // The id saved by the last Next wins whenever the registry has the value; the order's own
    // store is asked only when it is absent.
    QString preselect;
    if (app && app->RegConfig && app->RegConfig->HasValue("SelectedStoreID"))
        preselect = Utf8ToWide(app->RegConfig->GetElement("SelectedStoreID", {}));
    else if (flow)
        preselect = Utf8ToWide(flow->Order.PickupStore.locationID);
    const TBranchColumnOrder formOrder{blcName, blcStreet, blcZIP, blcCity};
    const TBranchColumnOrder& order = m_order ? *m_order : formOrder;
    QTreeWidgetItem* chosen = nullptr;
    for (const QString& line : m_cache) {
        TWOCPickupStore store;
        // A damaged line costs only its own row, and the rest of the list still appears.
        try {
            store = ParseStoreCacheLine(line);
        } catch (const std::invalid_argument&) {
            LogMessage("Store list: a cache line without fields was skipped");
            continue;
        }
        auto* item = new QTreeWidgetItem(BranchListView);
        // Store ids are texts: the lab's ids need not be numbers.
        item->setData(0, kStoreIdRole, Utf8ToWide(store.locationID));
        for (int i = 0; i < 4; ++i)
            item->setText(i, FieldOf(store, order[size_t(i)]));
        // The first match is kept should an id occur twice.
        if (!chosen && Utf8ToWide(store.locationID) == preselect)
            chosen = item;
    }
    // The rows are back in cache order, so an earlier column sort no longer describes them.
    m_sort = {};
    // With no known store the first row is taken, so a list with rows starts with a selection and
    // Next enabled.
    if (!chosen && BranchListView->topLevelItemCount() > 0)
        chosen = BranchListView->topLevelItem(0);
    if (chosen) {
        BranchListView->setCurrentItem(chosen);
        chosen->setSelected(true);
    }
    BranchListView->setEnabled(BranchListView->topLevelItemCount() > 0);
    UpdateButtons();
}

// Writes one line per store in the form FrameEnter reads back. A failure is not reported: the list
// on screen does not depend on the file, only a later visit does.
void TFrameStoreSearch::SaveCache() const
{
    const TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    // QSaveFile writes to a temporary file and replaces the old one at commit, so an interrupted
    // write leaves the previous cache whole.
    QSaveFile file(flow->TempStoresFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(m_cache.join(QLatin1Char('\n')).toUtf8());
    file.commit();
}

// Runs at each page refresh. The stores come from the first source that applies: an empty search
// if allowed, then the cache file, then the stores delivered with the order data.
void TFrameStoreSearch::FrameEnter()
{
    // First, because FillList below reads the order it sets.
    ApplyColumnOrder();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    const QString cacheFile = flow->TempStoresFile();
    // Stores in memory without their file count as outdated and are dropped together with the
    // rows. The id "-1" stands for no store location, so the last branch below does not bring them
    // back.
    if (!flow->PickupStores.empty() && !QFileInfo::exists(cacheFile)) {
        flow->PickupStores.clear();
        flow->StoreLocation.locationID = "-1";
        m_cache.clear();
        BranchListView->clear();
    }
    if (AllowEmptySearch()) {
        flow->FindStores(flow->PickupStores, {}, {}, {}, {}, {});
    } else if (QFileInfo::exists(cacheFile)) {
        QFile file(cacheFile);
        m_cache.clear();
        // Both collections are emptied and refilled side by side, so that a listed id can be found
        // again by NextButtonClick.
        flow->PickupStores.clear();
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                // Parsing throws before either collection has grown, so a bad line is missing from
                // both.
                try {
                    flow->PickupStores.push_back(ParseStoreCacheLine(line));
                    m_cache << line;
                } catch (const std::invalid_argument&) {
                    LogMessage("Store cache: a line without fields was skipped");
                }
            }
        }
    } else if (flow->StoreLocation.locationID != "-1" && !flow->StoreLocation.locationID.isEmpty()) {
        // The stores that came with the order data.
        PostWOCMessage(this, kStoresFoundMessage);
    }
    if (flow->PickupStores.empty())
        NextButton->setEnabled(false);
    else
        FillList();
    // The last column takes the rest of the visible width, but at least 40: with 580 visible and
    // 200 + 180 + 70 used, it gets 580 - 450 - 4 = 126.
    if (!m_order) {
        int others = 0;
        for (int i = 0; i < 3; ++i)
            others += BranchListView->columnWidth(i);
        BranchListView->setColumnWidth(3, std::max(40, BranchListView->viewport()->width() - others - 4));
    }
    UpdateButtons();
    BranchListView->setFocus();
}

// Checks the input itself, as it can be reached from the button and from Enter. Text of blanks
// only counts as empty here.
void TFrameStoreSearch::BtnSearchClick()
{
    const QString text = SearchEdit->text();
    if (text.trimmed().isEmpty() && !AllowEmptySearch())
        return;
    QString zip, city;
    // Text that cannot be read as a zip or a city is reported with the exception's own message,
    // and the focus goes back to the box for correction.
    try {
        SplitCityOrZip(text, zip, city);
    } catch (const EInvalidSearchText& e) {
        ShowErrorBox(m_services.App(), Utf8ToWide(e.what()));
        SearchEdit->setFocus();
        return;
    }
    TWOCApp* app = m_services.App();
    // Where the rules for the application's country ask for capitals in the zip field, "sw1a" is
    // searched as "SW1A" and the box shows it too. Missing settings, region or rule simply leave
    // the zip as typed.
    if (!zip.isEmpty() && app && app->RegionalSettings) {
        if (TRegionalSettings* region = app->RegionalSettings->FindByCountryCode(app->CountryISO)) {
            const TValidatableFieldsList* rules = GetRegionalValidation(*region);
            const TFieldValidationParams* rule = rules ? rules->FindByField(vfZip) : nullptr;
            if (rule && rule->AutoUpperCase) {
                zip = zip.toUpper();
                SearchEdit->setText(zip);
            }
        }
    }
    // Does not fill the list: the rows change when kStoresFoundMessage arrives and StoresFound
    // runs.
    if (TOrderWorkflow* flow = m_services.Workflow())
        flow->FindStores(flow->PickupStores, WideToUtf8(zip), {}, {}, {}, WideToUtf8(city));
}

void TFrameStoreSearch::StoresFound()
{
    // Taken down before anything else, so that the progress display does not remain beside the
    // error box below.
    PostAppProgress(kHideProgress, QByteArray(), {}, -1.0f);
    TOrderWorkflow* flow = m_services.Workflow();
    // An empty result returns before the cache is cleared, so the rows and the file of the
    // previous search stay.
    if (!flow || flow->PickupStores.empty()) {
        ShowErrorBox(m_services.App(), LanguageTextOrKey(kNoStoreFoundText));
        return;
    }
    // Rebuilt completely from the records, which makes the new result replace the old one and not
    // add to it.
    m_cache.clear();
    for (const TWOCPickupStore& store : flow->PickupStores)
        m_cache << StoreCacheLine(store);
    FillList();
    SaveCache();
}

// Sorts the rows on screen only. m_cache keeps its order, which returns with the next FillList.
void TFrameStoreSearch::BranchListViewColumnClick(int column)
{
    m_sort.Click(column);
    QList<QTreeWidgetItem*> items;
    // The items are taken out and put back rather than made anew, so each keeps its store id.
    while (BranchListView->topLevelItemCount() > 0)
        items << BranchListView->takeTopLevelItem(0);
    const bool descending = m_sort.Descending();
    // Stable, so sorting by zip and then by city leaves the stores of one city in zip order.
    // Descending compares the other way instead of reversing the result, which keeps equal rows in
    // their order too.
    std::stable_sort(items.begin(), items.end(), [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // Compared as text without regard to case, zip codes included: "10" comes before "9".
        const int order = QString::compare(a->text(column), b->text(column), Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
    BranchListView->addTopLevelItems(items);
}

// The ids from top to bottom as displayed, thus in the sorted order after a header click.
QStringList TFrameStoreSearch::ListedStoreIds() const
{
    QStringList ids;
    for (int i = 0; i < BranchListView->topLevelItemCount(); ++i)
        ids << BranchListView->topLevelItem(i)->data(0, kStoreIdRole).toString();
    return ids;
}

// Empty when no row is selected; the list allows only one selected row, so the first is the one.
QString TFrameStoreSearch::SelectedStoreId() const
{
    const QList<QTreeWidgetItem*> selected = BranchListView->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, kStoreIdRole).toString();
}

// Stores the choice in the registry, the order and the workflow, and then opens the order
// overview.
void TFrameStoreSearch::NextButtonClick()
{
    const QString id = SelectedStoreId();
    TOrderWorkflow* flow = m_services.Workflow();
    TWOCApp* app = m_services.App();
    // A double click comes here without passing the Next button, so its enabled state alone is no
    // guarantee of a selection.
    if (id.isEmpty() || !flow || !app)
        return;
    // FillList reads this value to select the same store on the next visit.
    if (app->RegConfig)
        app->RegConfig->WriteElement("SelectedStoreID", WideToUtf8(id));
    const QByteArray storeId = WideToUtf8(id);
    // Searched by id and not by row number, because sorting and skipped lines make rows and
    // records differ in position.
    const auto store = std::find_if(flow->PickupStores.begin(), flow->PickupStores.end(),
                                    [&](const TWOCPickupStore& s) { return s.locationID == storeId; });
    if (store != flow->PickupStores.end()) {
        flow->Order.PickupStore = *store;
        // Also writes the store of a store installation to its data file.
        flow->SetStoreLocation(*store);
    }
    app->ExecuteAction(kActOrderOverview, QString());
}

// Goes back to the delivery data when the protocol keeps them separately or the login uses the
// dummy account, otherwise to the login page. Without an order interface only the setting decides.
void TFrameStoreSearch::OrderInfoBackButtonClick()
{
    TWOCApp* app = m_services.App();
    if (!app)
        return;
    // The protocol keeps separate delivery data for the account (its alternative account data).
    const bool separateDelivery = app->OrderInterface && app->OrderInterface->GetProtocolFeatures().AlternativeLoginName;
    app->ExecuteAction(separateDelivery || app->GetBoolSetting("login_with_dummyaccount", false) ? kActDeliveryData
                                                                                                 : kActLogin,
                       QString());
}

} // namespace woc
