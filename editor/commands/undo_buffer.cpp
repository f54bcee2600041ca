/*
 * Runs editing commands and keeps them as an undo history: a list of owned commands plus Position,
 * the index of the last step in effect, or -1 when there is none. A first run files the command in
 * the list, or in the open group, before its change is made; undo steps Position back and redo
 * runs the next command again. Ownership travels through the command's Unrecorded pointer, filled
 * before Execute and emptied by AddCommand; if it is still filled afterwards, the command was not
 * recorded. Groups and parts of a step hang below one top-level command and are undone with it.
 */
#include "editor/commands/undo_buffer.h"

#include "editor/commands/multi_element_information.h"
#include "foundation/log/log.h"
#include "foundation/ui/smart_hints.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace woc {

// ---- TCommandList ----

TCommandList::TCommandList() = default;
TCommandList::~TCommandList() = default;

// Null for an index outside the list; the caption getters rely on this when Position is -1 or
// already on the last command.
TCommand* TCommandList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

void TCommandList::Add(std::unique_ptr<TCommand> command)
{
    Items.push_back(std::move(command));
}

void TCommandList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Taken out first, so the list is whole while the command's destructor runs.
    std::unique_ptr<TCommand> removed = std::move(Items[static_cast<size_t>(index)]);
    Items.erase(Items.begin() + index);
}

void TCommandList::Clear()
{
    // Swapped out first, so the list is already empty while the commands' destructors run.
    std::vector<std::unique_ptr<TCommand>> removed;
    removed.swap(Items);
}

// ---- TCommand ----

TCommand::TCommand(TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : UndoBuffer(undoBuffer), UndoContext(std::move(undoContext))
{
}

TCommand::~TCommand() = default;

void TCommand::SetUndoContext(std::unique_ptr<TEditingContext> context)
{
    UndoContext = std::move(context);
}

void TCommand::SetRedoContext(std::unique_ptr<TEditingContext> context)
{
    RedoContext = std::move(context);
}

void TCommand::AddSubCommand(std::unique_ptr<TCommand> command)
{
    if (!SubCommands)
        SubCommands = std::make_unique<TCommandList>();
    SubCommands->Add(std::move(command));
}

// The dynamic type's name without its namespace: "woc::TFontSizeCommand" gives "TFontSizeCommand".
// The mangled name serves when demangling fails.
QByteArray TCommand::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QByteArray name = status == 0 && demangled ? QByteArray(demangled) : QByteArray(mangled);
    // The demangler allocates its result with malloc, so it is released with free; null is
    // harmless here.
    std::free(demangled);
    const qsizetype colon = name.lastIndexOf("::");
    return colon < 0 ? name : name.mid(colon + 2);
}

// Recording comes before DoExecute, so the step already stands at Position when RunAsPartOfStep
// looks for it. A redo skips it because the command is still in the list.
void TCommand::BeforeExecute()
{
    if (!IsRedo)
        UndoBuffer->AddCommand(this);
    try {
        GetSmartHintManager().ExecuteCommand(ClassName());
    } catch (const std::exception& e) {
        // A hint that cannot be shown must not stop the change.
        LogMessage(QByteArray("Smart hint of ") + ClassName() + ": " + e.what());
    }
}

// AfterExecute runs whether DoExecute succeeds or throws. A recorded command that throws stays in
// the buffer, since it was filed beforehand.
void TCommand::Execute(bool redo)
{
    IsRedo = redo;
    // A first run is the step a change made meanwhile follows from (RunAsPartOfStep).
    struct TRunning {
        TUndoBuffer* Buffer;
        TRunning(TUndoBuffer* buffer, TCommand* command) : Buffer(buffer)
        {
            if (Buffer)
                Buffer->Running.push_back(command);
        }
        ~TRunning()
        {
            if (Buffer)
                Buffer->Running.pop_back();
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
    } running(redo ? nullptr : UndoBuffer, this);
    if (UndoBuffer && UndoBuffer->Recording)
        BeforeExecute();
    try {
        DoExecute();
    } catch (...) {
        AfterExecute();
        throw;
    }
    AfterExecute();
    // Redo repeats the subcommands in the order they were added, after the parent's own change. On
    // a first run they execute by themselves while the group is open.
    if (UndoBuffer && UndoBuffer->Recording && redo && SubCommands) {
        for (int i = 0; i < SubCommands->Count(); ++i)
            SubCommands->GetItem(i)->Execute(true);
    }
    if (UndoBuffer && UndoBuffer->OnChange)
        UndoBuffer->OnChange(nullptr);
    IsRedo = false;
}

// The command owns itself through Unrecorded during the run. Returns the command if the buffer
// took it, or null if it was not recorded and is freed here.
TCommand* ExecuteCommand(std::unique_ptr<TCommand> command)
{
    if (!command)
        return nullptr;
    TCommand* raw = command.get();
    raw->Unrecorded = std::move(command);
    std::unique_ptr<TCommand> leftover;
    try {
        raw->Execute(false);
    } catch (...) {
        leftover = std::move(raw->Unrecorded); // freed on the way out unless recorded
        throw;
    }
    leftover = std::move(raw->Unrecorded);
    return leftover ? nullptr : raw;
}

// ---- TUndoBuffer ----

TUndoBuffer::TUndoBuffer(int capacity) : Capacity(capacity) {}

TUndoBuffer::~TUndoBuffer()
{
    CurrentGroup = nullptr;
    Commands.Clear();
    OpenUnrecordedGroups.clear();
}

void TUndoBuffer::FireChange()
{
    if (OnChange)
        OnChange(nullptr);
}

void TUndoBuffer::AddCommand(TCommand* command)
{
    if (command == nullptr)
        return;
    if (!command->Unrecorded)
        throw std::logic_error("A new command runs through ExecuteCommand or TUndoGroup");
    std::unique_ptr<TCommand> owned = std::move(command->Unrecorded);
    // Inside a group neither Position nor the list changes; the group's own command already holds
    // the step.
    if (CurrentGroup) {
        command->ParentCommand = CurrentGroup;
        CurrentGroup->AddSubCommand(std::move(owned));
        return;
    }
    // A new step discards what could still be redone: with 5 commands and Position 2, indexes 4
    // and 3 go, from the end so that the remaining indexes stay valid.
    for (int i = GetCount() - 1; i > Position; --i)
        Commands.Delete(i);
    // At full capacity the oldest step makes room. With capacity 10 and 10 commands, Position is 9
    // again afterwards.
    if (GetCount() > 0 && GetCount() >= Capacity)
        Commands.Delete(0);
    LogMessage("Saving " + command->ClassName());
    Commands.Add(std::move(owned));
    Position = GetCount() - 1;
}

// Climbs from the open group, or else from the outermost running command, to its top-level step,
// which must be the one at Position.
TCommand* TUndoBuffer::StepUnderWay() const
{
    TCommand* step = CurrentGroup ? CurrentGroup : (Running.empty() ? nullptr : Running.front());
    while (step && step->ParentCommand)
        step = step->ParentCommand;
    // A command run while recording is off belongs to no step.
    return step && Position >= 0 && Commands.GetItem(Position) == step ? step : nullptr;
}

// Calls DoExecute directly, bypassing recording, the hint and OnChange. True means the step now
// owns the command; without a step the change stands but the command is freed on return.
bool TUndoBuffer::RunAsPartOfStep(std::unique_ptr<TCommand> command)
{
    if (!command)
        return false;
    TCommand* step = StepUnderWay();
    command->IsRedo = false;
    try {
        command->DoExecute();
    } catch (...) {
        command->AfterExecute();
        throw;
    }
    command->AfterExecute();
    if (!step)
        return false;
    command->PartOfStep = true;
    command->ParentCommand = step;
    step->AddSubCommand(std::move(command));
    return true;
}

void TUndoBuffer::Undo()
{
    if (OnBeforeUndo)
        OnBeforeUndo(this);
    // Checked after OnBeforeUndo, because that handler may itself change the history.
    if (Position < 0)
        return;
    if (Position > GetCount() - 1)
        Position = GetCount() - 1;
    if (Position < 0)
        return;
    TCommand* command = Commands.GetItem(Position);
    LogMessage("Undoing Command at Position " + QByteArray::number(Position) + ": " + command->ClassName());
    // The parts outside the step's snapshot first, newest first: the snapshot then puts back
    // the rest as it was before the step.
    if (const TCommandList* parts = command->GetSubCommands()) {
        // One level is enough: StepUnderWay climbs to the top, so parts hang directly below the
        // step.
        for (int i = parts->Count() - 1; i >= 0; --i) {
            if (TCommand* part = parts->GetItem(i); part->PartOfStep)
                part->DoUndo();
        }
    }
    command->DoUndo();
    if (OnRestoreContext)
        OnRestoreContext(this, command->UndoContext.get());
    --Position;
    FireChange();
}

void TUndoBuffer::Redo()
{
    if (!CanRedo())
        return;
    TCommand* command = Commands.GetItem(Position + 1);
    LogMessage("Redoing Command at Position " + QByteArray::number(Position + 1) + ": " + command->ClassName());
    command->Execute(true);
    ++Position;
    if (command->RedoContext && OnRestoreContext)
        OnRestoreContext(this, command->RedoContext.get());
    // Execute has already notified once, but with the old Position; listeners need this second
    // call to see the new captions.
    FireChange();
}

TCommand* TUndoBuffer::BeginGroup(std::unique_ptr<TCommand> command)
{
    if (!command)
        return nullptr;
    TCommand* raw = command.get();
    // Set here as well as in AddCommand, which is not reached while recording is off; EndGroup
    // needs the parent to return to the enclosing group.
    if (CurrentGroup)
        raw->ParentCommand = CurrentGroup;
    raw->Unrecorded = std::move(command);
    try {
        raw->Execute(false);
    } catch (...) {
        std::unique_ptr<TCommand> leftover = std::move(raw->Unrecorded);
        throw; // no group was opened: the enclosing one stays current
    }
    // An unrecorded group has no owner in the list, so it is kept here until EndGroup.
    if (raw->Unrecorded)
        OpenUnrecordedGroups.push_back(std::move(raw->Unrecorded));
    CurrentGroup = raw;
    ++GroupDepth;
    return raw;
}

void TUndoBuffer::EndGroup()
{
    if (CurrentGroup == nullptr)
        return;
    TCommand* closed = CurrentGroup;
    // The parent is read before the erase below, which may free the closed group.
    CurrentGroup = closed->ParentCommand;
    --GroupDepth;
    std::erase_if(OpenUnrecordedGroups, [closed](const std::unique_ptr<TCommand>& c) { return c.get() == closed; });
}

void TUndoBuffer::Clear()
{
    Position = -1;
    CurrentGroup = nullptr;
    GroupDepth = 0;
    Commands.Clear();
    OpenUnrecordedGroups.clear();
    FireChange();
}

// The newest command in the list, even if it has been undone; null when the list is empty.
TCommand* TUndoBuffer::GetLastCommand() const
{
    return Commands.GetItem(GetCount() - 1);
}

QString TUndoBuffer::GetUndoCaption() const
{
    const TCommand* command = Commands.GetItem(Position);
    return command && !command->Caption.isEmpty() ? command->Caption : DefaultUndoCaption;
}

QString TUndoBuffer::GetRedoCaption() const
{
    const TCommand* command = Commands.GetItem(Position + 1);
    return command && !command->Caption.isEmpty() ? command->Caption : DefaultRedoCaption;
}

// Attaches to the step at Position, for Redo to hand out later; with no such step the context is
// dropped.
void TUndoBuffer::StoreRedoContext(std::unique_ptr<TEditingContext> context)
{
    if (Position >= 0 && Position <= GetCount() - 1)
        Commands.GetItem(Position)->SetRedoContext(std::move(context));
}

// While nested, the level can rise but not fall. After entering 1 and then 2, one leave keeps
// level 2, and entering 1 would throw; the second leave resets it to 0.
void TUndoBuffer::EnterUndoLevel(uint8_t level)
{
    if (level < UndoLevel)
        throw std::runtime_error("Inappopriate Undolevel");
    UndoLevel = level;
    ++LevelNesting;
}

void TUndoBuffer::LeaveUndoLevel()
{
    // Commands run while recording is off leave without entering: never below zero.
    LevelNesting = std::max(0, LevelNesting - 1);
    if (LevelNesting <= 0)
        UndoLevel = 0;
}

void TUndoBuffer::LogCommands(const TCommandList& list, int depth)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TCommand* command = list.GetItem(i);
        LogMessage(QByteArray(std::max(0, depth), '-') + ' ' + command->ClassName());
        if (const TCommandList* sub = command->GetSubCommands())
            LogCommands(*sub, depth + 1);
    }
}

// ---- TUndoGroup ----

TUndoGroup::TUndoGroup(TUndoBuffer& buffer, std::unique_ptr<TCommand> command)
    : m_buffer(buffer), m_command(buffer.BeginGroup(std::move(command)))
{
}

// Closes the group only while it is still the current one, so nothing happens if Clear or EndGroup
// came first. The pointer is compared, not followed.
TUndoGroup::~TUndoGroup()
{
    if (m_command && m_buffer.GetCurrentGroup() == m_command)
        m_buffer.EndGroup();
}

} // namespace woc
