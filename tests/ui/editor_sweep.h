#pragma once
// The editor's action sweep: a demo document open in the photo book page as the program opens
// it, and on every page, for every element, an empty spot of each print area, the page area
// around them and the page's thumb in the page strip, every action of the editor's table that is
// enabled there and every entry of the menu a right click opens there, each run as the customer
// runs it (the action triggered, the menu entry clicked), its questions answered each way.
// After each step the document keeps its invariants (links name frames in print areas,
// elements lie in the print areas of their pages, the page count stays in the product's range,
// it saves and reads back to the same XML), undo gives back the document as it was before the
// step and redo the one after it.
//
// The actions come from the editor's own action set and the entries from the menus the designer
// and the page strip open; nothing here names an action to run. What the sweep leaves out is in
// one table of editor_sweep.cpp with the reason.
//
// Environment: WOC_EDITOR_SWEEP_SEED=n replays the random sequence of seed n alone;
// WOC_EDITOR_SWEEP_SEEDS=n runs n seeds (from the fixed first ones on), WOC_EDITOR_SWEEP_STEPS=n
// gives each sequence n steps; WOC_EDITOR_SWEEP_WIDE=1 runs every step at every place of every
// page (CI gathers the places of five pages of a document, the first two, one from the middle
// and the last two, and runs each step at one of them). The wider runs take longer
// than CI allows; the hang guard watches each step (each one reports progress), not the whole run.

#include "common/scripted_dialogs.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace woc {
class TFramePhotoBook;
class TPhotoBookBase;
class TWOCApp;
} // namespace woc

namespace woc::test {

// Where the customer points on the shown page.
struct TSweepTarget {
    enum TKind : uint8_t { Element, EmptySpot, PageArea, Strip };
    TKind Kind = Strip;
    int Page = 0;
    int Print = -1;          // Element, EmptySpot
    uint8_t ElementKind = 0; // Element: 0 text, 1 picture frame, 2 vector panel
    int ElementIndex = -1;   // Element: index in its kind's list
    std::string Describe() const;
};

// One step a customer takes there: an action of the editor's table, or an entry of the menu the
// right click opens there, named by the object names from the menu down to the entry.
struct TSweepStep {
    TSweepTarget Target;
    QString Action;
    QStringList MenuPath;
    // Each question is answered with its button at this index (the last when it has fewer).
    int Answer = 0;
    std::string Describe() const;
    // The same step at another target of its kind.
    QString Key() const { return Action.isEmpty() ? MenuPath.join(u'/') : Action; }
};

// What running one step did.
struct TStepRun {
    bool Ran = false;            // the target was reached and the action or entry was there
    int Questions = 0;           // message dialogs asked
    int MostButtons = 0;         // the most buttons one of them offered
    QStringList Failures;        // logged failures of the handlers, unexpected modal windows
};

class TEditorSweep {
public:
    // `reopen` opens the document again in the page (after a change no undo step can give back).
    // The questions go to the sweep while it lives, then to `outerAsked` again (the fixture's).
    TEditorSweep(TWOCApp& app, TFramePhotoBook& page, std::function<void()> reopen,
                 std::vector<TAskedDialog>& outerAsked);
    ~TEditorSweep();
    TEditorSweep(const TEditorSweep&) = delete;
    TEditorSweep& operator=(const TEditorSweep&) = delete;

    TPhotoBookBase& Editor() const;

    // ---- The places and steps ----
    int PageCount() const;
    // Shows the page by a click on its thumb in the page strip; false when it did not show.
    bool ShowPage(int index);
    std::vector<TSweepTarget> TargetsOnPage(int page);
    // The enabled actions and the enabled entries of the menu there, each answered first way.
    std::vector<TSweepStep> StepsAt(const TSweepTarget& target);
    // Reaches the target and takes the step, answering each question with the step's button.
    TStepRun Run(const TSweepStep& step);

    // ---- The checks ----
    // The document as its file holds it (its pictures not written).
    QByteArray DocumentXml() const;
    // Every invariant the document breaks now, one line each. `known` is the document's XML
    // when the caller holds it (a state already read back whole is not read back again).
    QStringList BrokenInvariants(const QByteArray& known = {}) const;
    // Undo and redo through their actions, as the customer's buttons run them.
    bool Undo();
    bool Redo();
    int UndoPosition() const;

    // The whole check of one step from the state `before` (its XML): the step, its invariants,
    // undo to `before`, redo to the state after, undo again. Every fault found is reported as a
    // test failure naming the step. Returns whether the document is back at `before` (else the
    // caller opens it again). `ran` receives what the step did.
    bool CheckStep(const TSweepStep& step, const QByteArray& before, TStepRun* ran = nullptr);

    // ---- The two passes ----
    // Every page, every target, every step there (CI: each step at one place of a few pages).
    void SweepEverything();
    // Seeded random steps with undo and redo between them; the history is checked at the end.
    void RandomSequence(uint32_t seed, int steps);

    // Opens the document again, as at the start.
    void Reopen();
    // The step is left out (with the reason) when the table of editor_sweep.cpp names it.
    static std::optional<QString> NotDriven(const TSweepStep& step, const TPhotoBookBase& editor);
    // The step changes the document without an undo step on purpose (the reason).
    static std::optional<QString> NotUndoable(const TSweepStep& step);

private:
    struct TPlace {
        QWidget* Widget = nullptr;
        QPoint At;
    };
    std::optional<TPlace> PlaceOf(const TSweepTarget& target);
    void BrowsePages();
    void ChooseTemplates();
    bool Reach(const TSweepTarget& target);
    QMenu* OpenMenu(const TSweepTarget& target);
    static void CloseMenus();

    TWOCApp& m_app;
    TFramePhotoBook& m_page;
    std::function<void()> m_reopen;
    std::vector<TAskedDialog>& m_outerAsked;
    std::vector<TAskedDialog> m_asked;
    int m_answer = 0;
    int m_initialPages = 0;
    // The states already read back whole.
    mutable std::set<size_t> m_readBack;
};

// The sweep's settings from the environment (see the head of this file).
struct TSweepSettings {
    bool Wide = false;
    std::vector<uint32_t> Seeds;
    int Steps = 0;
    static TSweepSettings FromEnvironment(std::vector<uint32_t> ciSeeds, int ciSteps);
};

} // namespace woc::test
