/*
 * Runs the automatic layout on print areas through commands and turns the outcomes into notices
 * for the user. A single layout reports at once; a run over the whole book raises the collect
 * flag, so the outcomes add up in two counters and lead to at most one notice of each kind at the
 * end. Activation has to set the switches before that run, because an area whose automatic layout
 * is off is skipped. The free functions at the end answer questions of the designer from a dialog,
 * a setting or the area's contents.
 */
#include "editor/photobook/ostrevo_actions.h"

#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/commands/auto_layout_command.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QMenu>
#include <QWidget>

namespace woc {

namespace {

QByteArray DontShowCaption()
{
    return WideToUtf8(TranslateText("Do not show this message anymore."));
}

void Notice(IEditorApplication* app, const char* text, const char* key)
{
    // Without an application the notice is silently dropped.
    if (app != nullptr)
        app->ShowMessageDialog(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0, DontShowCaption(), key);
}

} // namespace

void TOstrevoActions::ApplyOstrevoIfEnabled(TPrintDef* printArea, int flag, int fillMode)
{
    Q_UNUSED(flag);
    Q_UNUSED(fillMode);
    if (!printArea || !printArea->IsOstrevoEnabled() || !m_base.FDocument)
        return;
    const TPhotoBookDef* book = m_base.GetPhotoBookDef();
    const QString database = book ? book->LayoutDatabasePath : QString();
    // The area's own photos only: no list (an empty list would ask for an empty page).
    auto command = std::make_unique<TOstrevoLayoutCommand>(
        m_base.FDocument.get(), -1, TLayoutPreferences(), true, false, TLayoutParamBlocks{}, database,
        m_base.DefaultDeco(), printArea, nullptr, m_base.FUndoBuffer.get(), m_base.CreateEditingContext());
    // The cast relies on the returned pointer being the command just handed over; a null result
    // ends here without a note.
    auto* raw = static_cast<TOstrevoLayoutCommand*>(ExecuteCommand(std::move(command)));
    if (!raw)
        return;
    // Copied out first, because the next line lets the command give up its results.
    const TLayoutOutcome outcome = raw->GetOutcome();
    raw->ReleaseResults();
    NoteOstrevoResult(outcome.Applied, outcome.TooMany, m_collect);
}

void TOstrevoActions::ApplyOstrevoForAllEnabledPages()
{
    ResetOstrevoNoteCounters();
    if (m_base.FDocument) {
        // The earlier value is put back when the block is left, also when a layout raises, so that
        // later single layouts report directly again.
        const bool collect = m_collect;
        m_collect = true;
        struct TRestore {
            bool& Flag;
            bool Value;
            ~TRestore() { Flag = Value; }
        } restore{m_collect, collect};
        TMultiPageDef& document = *m_base.FDocument;
        for (int p = 0; p < document.Pages.Count(); ++p) {
            // The layout command may replace an area by a new one at its index: look it up again.
            for (int a = 0; a < document.Pages.GetItem(p)->PrintDefs.Count(); ++a)
                ApplyOstrevoIfEnabled(document.Pages.GetItem(p)->PrintDefs.GetItem(a), 1, 0);
        }
    }
    // Without a document both counters are still zero from the reset, and nothing is shown.
    ShowCollectedOstrevoNotes();
}

void TOstrevoActions::NoteOstrevoResult(bool managed, bool noFit, bool collect)
{
    if (collect) {
        Managed += managed ? 1 : 0;
        NoFit += noFit ? 1 : 0;
        return;
    }
    // Outside a collecting run the counters stay untouched and the single result is passed on as a
    // count of 1 or 0.
    ShowOstrevoNotes(managed ? 1 : 0, noFit ? 1 : 0);
}

void TOstrevoActions::ShowOstrevoNotes(int managed, int noFit)
{
    // Zero stays silent, one area gets the singular text, two or more the plural one. The two
    // kinds are independent, so both notices can follow each other.
    if (managed == 1)
        Notice(m_base.Application(), kManagedNotice, kManagedNoticeKey);
    else if (managed >= 2)
        Notice(m_base.Application(), kManagedMultiNotice, kManagedMultiNoticeKey);
    if (noFit == 1)
        Notice(m_base.Application(), kNoFitNotice, kNoFitNoticeKey);
    else if (noFit >= 2)
        Notice(m_base.Application(), kNoFitMultiNotice, kNoFitMultiNoticeKey);
}

void TOstrevoActions::ActivateForAllPages()
{
    if (!m_base.FDocument || !m_base.FUndoBuffer)
        return;
    TMultiPageDef* document = m_base.FDocument.get();
    // Stays open until the function returns, so the switch command and every layout command of the
    // run below fall into it.
    TUndoGroup group(*m_base.FUndoBuffer,
                     std::make_unique<TBookChangingCommand>(document, QString::fromLatin1(kEnableForAllCaption),
                                                            m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
    ExecuteCommand(std::make_unique<TOstrevoBookSwitchCommand>(document, true, m_base.FUndoBuffer.get(),
                                                               m_base.CreateEditingContext()));
    ApplyOstrevoForAllEnabledPages();
}

void TOstrevoActions::DeactivateForAllPages()
{
    if (!m_base.FDocument)
        return;
    ExecuteCommand(std::make_unique<TOstrevoBookSwitchCommand>(m_base.FDocument.get(), false,
                                                               m_base.FUndoBuffer.get(), m_base.CreateEditingContext()));
}

void TOstrevoActions::Install(TEditorActions& actions)
{
    // The handlers capture this object, which therefore has to outlive their use in `actions`.
    actions.SetHandler("ActionActivateOstrevoForAllPagesExecute", [this] { ActivateForAllPages(); });
    actions.SetHandler("ActionDeactivateOstrevoForAllPagesExecute", [this] { DeactivateForAllPages(); });
}

bool IsPlainEmptyArea(const TPrintDef* printArea)
{
    if (!printArea)
        throw EWOCException::CreateCode(700, "IIPDBNPOLOP");
    // Background photos are not looked at: an area with nothing but a background still counts as
    // empty.
    return !printArea->IsOstrevoEnabled() && printArea->PictureDefs.Count() == 0 && printArea->LabelDefs.Count() == 0;
}

int WarnAreaNotOnSamePrintArea(IEditorApplication& app)
{
    app.ShowMessageDialog(kAreaNotOnPageWarning, mlHtml, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0, DontShowCaption(),
                          "AreaNotOnSamePrintDefWarning");
    // The dialog has only an OK button, so its result is ignored and the answer is fixed.
    return kMrNo;
}

int ConfirmDropOutsidePage(IEditorApplication& app)
{
    return app.ShowMessageDialog(kDropOutsidePageWarning, mlLeft, mkWarning, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo},
                                 0, 0, DontShowCaption(), "ImageOutOfAreaWarning");
}

int GetElementResetMode(const IEditorApplication& app)
{
    const int32_t value = app.GetIntSetting("pb_element_reset_mode", 1);
    return (value & 0xFF) > 2 ? 1 : value;
}

} // namespace woc
