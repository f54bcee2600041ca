#pragma once
// Named actions: the table that turns an action name into its number, the argument lists of
// action calls, and the call texts themselves.
//
// A call text is Name or Name(arguments). The name is everything before the first "(" (blanks
// included, so " Browse" is no name); the arguments are the trimmed text between that "(" and a
// ")" that must end the text. The argument text splits into a list at ";" and, outside
// "|" quotes, at blanks; inside quotes a doubled "|" stands for one "|". Call texts come from
// pages, links, the command line and a second start, so every function here takes any text.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace woc {

// The action numbers. Several names may share one; some numbers have no name and are run by
// the program's own code.
enum TActionNumber : int32_t {
    kActBack = -1,
    kActNothing = 0,
    kActBrowse = 2, // also "XMLInfo" and "ImportXNF": the navigation page
    kActAddProduct = 3,
    kActViewGroup = 4,
    kActNewPhotobook = 5,
    kActOpenPhotobook = 6,
    kActEditPhotobook = 7,
    kActStorePhotobook = 8, // the edited book into its cart item
    kActHelp = 9,
    kActSettings = 10,
    kActPrices = 11,
    kActOrderMain = 12,
    kActLogin = 13,
    kActOrderOverview = 14,
    kActRegister = 15,
    kActCDOrder = 16,
    kActProductInfo = 17,
    kActUpselling = 23,
    kActOrderConfirmation = 24,
    kActWebsite = 25,
    kActForgottenPassword = 27,
    kActSellingTerms = 28,
    kActCardCodeHelp = 29,
    kActEditUserData = 30,
    kActPicturePreviewOpen = 37,
    kActPicturePreviewClose = 38,
    kActPicturePreviewUpdate = 39,
    kActAppTour = 40,
    kActStoreSearch = 41,
    kActDeliveryData = 42,
    kActDeviceImport = 43,
    kActServiceDescription = 47,
    kActOrganizing = 48,
    kActCDBackup = 49,
    kActPhotobookWizard = 51,
    kActUpdatePrices = 53,
    kActProductsDatViewer = 56,
    kActOpenWebsite = 59,
    kActUpdateApplication = 60,
    kActSetupPrints = 61,
    kActButtonPanelAnimation = 62,
    kActOpenPhotoCollage = 63,
    kActAutoSaveDialog = 64,
    kActOpenKandrosa = 65,
    kActClose = 66,
    kActIncludePhotobook = 67,
    kActOpenPhotoProduct = 68,
    kActLoadCartFile = 69,
    kActImageRotationWizard = 70,
    kActItemUpdate = 71,
    kActInHouseProduction = 72,
    kActPrintsWizard = 73,
    kActGenerateBook = 75,
    kActJumpTarget = 76,
    kActPhotobookEditorFrame = 77,
};

// Names with their numbers, kept sorted by name ignoring letter case; a name is held once.
class TActionTable {
public:
    // Adds the name unless the table holds it already (any letter case).
    void Add(const QString& name, int32_t number);
    // The number of the name, ignoring letter case.
    bool Find(const QString& name, int32_t& number) const;
    // The first name in sorted order that carries the number.
    bool FirstNameOf(int32_t number, QString& name) const;

    int Count() const { return static_cast<int>(m_entries.size()); }
    const QString& Name(int index) const { return m_entries.at(static_cast<size_t>(index)).first; }
    int32_t Number(int index) const { return m_entries.at(static_cast<size_t>(index)).second; }

private:
    std::vector<std::pair<QString, int32_t>> m_entries;
};

// The program's table: the 31 named actions.
TActionTable MakeStandardActionTable();

// The argument list of an argument text (see the top of this file). An empty or blank text
// gives an empty list; a ";" at the end gives a last empty item.
QStringList SplitActionArguments(const QString& text);
// One argument in quotes, "|" doubled inside, so that it comes back whole from the split.
QString QuoteActionArgument(const QString& argument);

// Splits a call text into name and argument text and looks the name up; false when the text is
// empty, has "(" but no final ")", or names no action. `number` and `arguments` are set only
// when found.
bool ParseActionText(const TActionTable& table, const QString& text, int32_t& number, QString& arguments);
// The call text of a number: its first name in sorted order, "(", the trimmed argument text
// with "/" made "\", ")". False and an empty text when no name carries the number.
bool ComposeActionText(const TActionTable& table, int32_t number, const QString& arguments, QString& text);

// "://" at a 1-based position from 1 to 6: the call text is a web address, not an action.
bool LooksLikeAddress(const QString& text);
// "mailto:" (any case) at the start: a page's mail link, for the desktop's mail program.
bool IsMailLink(const QString& text);

} // namespace woc
