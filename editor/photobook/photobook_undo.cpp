// Undo and redo as the user sees them (inside the document-change bracket, with the linked
// pictures kept in step, the undo and redo actions following the buffer) and the auto-save tick.
#include "editor/photobook/photobook_editor.h"

#include "app/core/app_clock.h"
#include "app/core/app_settings.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "foundation/log/log.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace woc {

namespace {

constexpr int kDefaultAutoSaveMinutes = 15;
// The application action that auto-saves the edited product.
constexpr int32_t kActionAutoSave = 64;

std::optional<int> WholeNumber(const std::optional<QByteArray>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The page index in the undo context of the command, -1 when it carries none.
int ContextPageIndex(const TCommand* command)
{
    const auto* context = command ? dynamic_cast<const TProductDesignerEditingContext*>(command->GetUndoContext())
                                  : nullptr;
    return context ? context->PageIndex : -1;
}

bool HoldsPhoto(const TPictureDef* frame)
{
    return frame && frame->Photo && !frame->Photo->File.isEmpty();
}

// The pictures of the two linked frames (none without both links).
QStringList LinkedPictureFiles(const TMultiPageDef* document)
{
    if (document == nullptr || !document->LinkedPicture1 || !document->LinkedPicture2)
        return {};
    QStringList files;
    for (const TPictureReference* link : {document->LinkedPicture1.get(), document->LinkedPicture2.get()}) {
        const TPictureDef* frame = link->GetPicture();
        files << (HoldsPhoto(frame) ? frame->Photo->File : QString());
    }
    return files;
}

// The linked frame takes the other's photo only when it shows another picture: each frame places
// the same picture in its own way, which an undo of an unrelated step must not change.
bool ShowsAnotherPicture(const TPictureDef* from, const TPictureDef* to)
{
    return HoldsPhoto(from) && to->Photo->File != from->Photo->File;
}

} // namespace

int AutoSaveIntervalMinutes(const std::optional<QByteArray>& registryValue, const std::optional<QByteArray>& setting)
{
    if (const std::optional<int> fromRegistry = WholeNumber(registryValue))
        return *fromRegistry;
    if (const std::optional<int> fromSetting = WholeNumber(setting))
        return *fromSetting;
    return kDefaultAutoSaveMinutes;
}

bool AutoSaveDue(bool modified, int intervalMinutes, qint64 lastSaveMSecs, qint64 nowMSecs)
{
    return modified && intervalMinutes > 0 && (nowMSecs - lastSaveMSecs) >= qint64(intervalMinutes) * 60000;
}

void TPhotoBookBase::ActionUndoExecute()
{
    // A change already in progress holds pages the undo would replace.
    if (!FUndoBuffer || !FUndoBuffer->CanUndo() || FChangeLocked)
        return;
    // The redo context is the view now: the bracket detaches the designer (no selection then).
    m_viewBeforeUndo = CreateEditingContext();
    const QScopedValueRollback restoring(m_restoringSteps, true);
    // The step gives back the linked frames as they were before it (it holds the copy it made
    // into the other frame); the cover colours follow when the cover picture changes.
    const QStringList linked = LinkedPictureFiles(FDocument.get());
    const bool bracketed = BeginDocumentChange();
    try {
        FUndoBuffer->Undo();
        m_viewBeforeUndo.reset();
        LinkedPicturesRestored(linked, FUndoBuffer->GetCommands().GetItem(FUndoBuffer->GetPosition() + 1));
        RememberLinkedPictures();
    } catch (...) {
        m_viewBeforeUndo.reset();
        if (bracketed)
            FinishDocumentChange();
        throw;
    }
    if (bracketed)
        FinishDocumentChange();
    if (m_designer)
        m_designer->RestoreSelection();
}

void TPhotoBookBase::ActionRedoExecute()
{
    if (!FUndoBuffer || !FUndoBuffer->CanRedo() || FChangeLocked)
        return;
    const QScopedValueRollback restoring(m_restoringSteps, true);
    const QStringList linked = LinkedPictureFiles(FDocument.get());
    const bool bracketed = BeginDocumentChange();
    try {
        FUndoBuffer->Redo();
        SetModified(true);
        LinkedPicturesRestored(linked, FUndoBuffer->GetCommands().GetItem(FUndoBuffer->GetPosition()));
        RememberLinkedPictures();
    } catch (...) {
        if (bracketed)
            FinishDocumentChange();
        throw;
    }
    if (bracketed)
        FinishDocumentChange();
    if (m_designer)
        m_designer->RestoreSelection();
}

void TPhotoBookBase::SyncLinkedPictures(int pageIndex)
{
    // Undo and redo give back the pair as the steps left it; a reference locked while pages
    // are rearranged is resolved again before the next change.
    if (pageIndex < 0 || m_restoringSteps || !FDocument || !FDocument->LinkedPicture1 || !FDocument->LinkedPicture2
        || FDocument->LinkedPicture1->IsLocked() || FDocument->LinkedPicture2->IsLocked())
        return;
    TPictureReference& a = *FDocument->LinkedPicture1;
    TPictureReference& b = *FDocument->LinkedPicture2;
    TPictureDef* pictureA = a.GetPicture();
    TPictureDef* pictureB = b.GetPicture();
    if (!pictureA || !pictureB)
        return;
    // The copy into the other frame is a part of the step that changed this one, so its undo
    // gives back both frames as they were.
    const auto copyInto = [this](int link) {
        auto copy = std::make_unique<TLinkedPictureCopyCommand>(FDocument.get(), link, FUndoBuffer.get());
        if (FUndoBuffer)
            FUndoBuffer->RunAsPartOfStep(std::move(copy));
        else
            ExecuteCommand(std::move(copy));
    };
    if (pageIndex == a.PageIndex) {
        if (ShowsAnotherPicture(pictureA, pictureB)) {
            copyInto(2);
            UpdatePageThumbState(b.PageIndex);
        }
    } else if (pageIndex == b.PageIndex) {
        if (ShowsAnotherPicture(pictureB, pictureA)) {
            copyInto(1);
            UpdatePageThumbState(a.PageIndex);
            CoverPictureChanged();
        }
    }
}

void TPhotoBookBase::LinkedPicturesRestored(const QStringList& before, const TCommand* step)
{
    // As after the step itself: a step on the second frame's page that changed the pair
    // refreshes the cover colours.
    if (LinkedPictureFiles(FDocument.get()) != before && FDocument->LinkedPicture2
        && ContextPageIndex(step) == FDocument->LinkedPicture2->PageIndex)
        CoverPictureChanged();
}

void TPhotoBookBase::CoverPictureChanged()
{
    // The cover colours follow the cover picture; the user's choice stays selected.
    const int selected = m_templateViews != nullptr ? m_templateViews->SelectedCoverColor() : -1;
    LoadCoverBackgrounds();
    if (selected >= 0 && m_templateViews != nullptr)
        m_templateViews->SelectCoverColor(selected);
}

void TPhotoBookBase::RememberLinkedPictures()
{
    m_linkedPictures = LinkedPictureFiles(FDocument.get());
    m_linkedPicturesOf = FDocument.get();
}

bool TPhotoBookBase::LinkedPicturesChanged() const
{
    // A document bound by no way that remembered it: every change may have touched the pair.
    return m_linkedPicturesOf != FDocument.get() || LinkedPictureFiles(FDocument.get()) != m_linkedPictures;
}

void TPhotoBookBase::AutoSaveTimerTick()
{
    if (IsModalDialogOpen())
        return;
    IEditorApplication* app = Application();
    std::optional<QByteArray> registryValue;
    std::optional<QByteArray> setting;
    if (app) {
        if (app->RegConfig() && app->RegConfig()->HasValue("PBAutoSaveInterval"))
            registryValue = app->RegConfig()->Value(QByteArray("PBAutoSaveInterval"));
        if (app->Settings().HasName(QByteArray("def_pb_auto_save_interval")))
            setting = app->Settings().Value(QByteArray("def_pb_auto_save_interval"));
    }
    const int interval = AutoSaveIntervalMinutes(registryValue, setting);
    if (!AutoSaveDue(FModified, interval, qint64(FLastSaveTime), AppNow().toMSecsSinceEpoch()))
        return;
    FAutoSaveTimer->stop();
    try {
        AutoSave();
    } catch (...) {
        RestartAutoSaveTimer();
        throw;
    }
    RestartAutoSaveTimer();
}

void TPhotoBookBase::SetLastSaveTime(const QDateTime& time)
{
    FLastSaveTime = double(time.toMSecsSinceEpoch());
}

void TPhotoBookBase::RestartAutoSaveTimer()
{
    FLastSaveTime = double(AppNow().toMSecsSinceEpoch());
    FAutoSaveTimer->start();
}

void TPhotoBookBase::AutoSave()
{
    if (IEditorApplication* app = Application())
        app->ExecuteAction(kActionAutoSave, QString());
}

void TPhotoBookBase::UpdateUndoRedoActions()
{
    // The controller's creation runs the buffer's change event before any action exists.
    if (m_actions == nullptr || !FUndoBuffer)
        return;
    TActionStates states = m_actions->States();
    woc::UpdateUndoRedoActions(FUndoBuffer->GetPosition(), FUndoBuffer->GetCount(), QStringLiteral("Undo %s"),
                               FUndoBuffer->GetUndoCaption(), QStringLiteral("Redo %s"),
                               FUndoBuffer->GetRedoCaption(), states);
    m_actions->ApplyStates(states);
}

} // namespace woc
