#pragma once
// The photo book editor's automatic layout of whole print areas: laying an area out again after
// its pictures changed, switching automatic layout on (with a new arrangement of every page, as
// one undo step) or off for the whole book, the notices the arrangement leaves, and the small
// answers the editor gives the designer.
//
// Main thread.

#include <QByteArray>

#include <cstdint>

namespace woc {

class TEditorActions;
class TPhotoBookBase;
class TPrintDef;
class IEditorApplication;

inline constexpr char kManagedNotice[] = "With Auto-Layout activated, your pictures will be automatically arranged.";
inline constexpr char kManagedMultiNotice[] =
    "With Auto-Layout activated, your pictures will be automatically arranged on all pages.";
inline constexpr char kNoFitNotice[] =
    "Auto-Layout could not automatically generate a layout for this combination of images.";
inline constexpr char kNoFitMultiNotice[] =
    "Auto-Layout could not automatically generate a layout for some combinations of images.";
// The keys keep the spelling users' stored answers already have.
inline constexpr char kManagedNoticeKey[] = "OstrevoManangedLayout";
inline constexpr char kManagedMultiNoticeKey[] = "OstrevoManangedLayoutMulti";
inline constexpr char kNoFitNoticeKey[] = "NoFittingLayout";
inline constexpr char kNoFitMultiNoticeKey[] = "NoFittingLayoutMulti";
inline constexpr char kEnableForAllCaption[] = "Enable Auto-Layout for all pages";
inline constexpr char kAreaNotOnPageWarning[] =
    "The Element you are trying to select is not on the currently active page.<br><br>Please click without "
    "pressing \"CTRL\" or use the option \"Link pages\" of the \"Edit pages\" button.";
inline constexpr char kDropOutsidePageWarning[] =
    "You have discarded the chosen element on the outside of the current page. Due to that it will be deleted. "
    "Press cancel, if you would like to retain the element.";

class TOstrevoActions {
public:
    explicit TOstrevoActions(TPhotoBookBase& base) : m_base(base) {}

    // Lays the area out again with its own photos when its automatic layout is on; the result
    // goes to the notice counters (collected while a run over several areas counts them).
    void ApplyOstrevoIfEnabled(TPrintDef* printArea, int flag, int fillMode);
    void ApplyOstrevoForAllEnabledPages();

    void ResetOstrevoNoteCounters() { Managed = NoFit = 0; }
    void NoteOstrevoResult(bool managed, bool noFit, bool collect);
    void ShowOstrevoNotes(int managed, int noFit);
    void ShowCollectedOstrevoNotes() { ShowOstrevoNotes(Managed, NoFit); }

    // Switching on and the new arrangement of every page are one undo step.
    void ActivateForAllPages();
    // Only the switches; the pages keep their arrangement.
    void DeactivateForAllPages();
    // Fills the two handlers by name.
    void Install(TEditorActions& actions);

    int32_t Managed = 0;
    int32_t NoFit = 0;

private:
    bool m_collect = false;
    TPhotoBookBase& m_base;
};

// True when the area's automatic layout is off and it holds neither a picture frame nor a text;
// no area raises 700 "IIPDBNPOLOP".
bool IsPlainEmptyArea(const TPrintDef* printArea);

// The designer's callbacks: the warning when an element of another page is added to the selection
// (answers No, so it is not added), the question when an element was dropped outside the page
// (the dialog's answer), and how an element is reset (`pb_element_reset_mode`, 1 unless 0..2).
int WarnAreaNotOnSamePrintArea(IEditorApplication& app);
int ConfirmDropOutsidePage(IEditorApplication& app);
int GetElementResetMode(const IEditorApplication& app);

} // namespace woc
