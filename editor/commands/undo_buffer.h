#pragma once
// The editor's undo buffer and the base of every editing command.
//
// Every change to an edited document is a command executed on the buffer. The buffer keeps the
// top-level commands oldest first, with a position that separates what can be undone from the
// redo tail. A group command collects the commands executed while it is open as its
// subcommands and is undone and redone as one step: undo calls only the group's own DoUndo
// (the group's snapshot restores what its subcommands did), redo runs the group and then its
// subcommands again.
//
// A change that follows from a step outside what the step's snapshot covers (the partner of a
// linked picture frame on another page) is run with RunAsPartOfStep: it becomes a part of the
// step under way, undone on its own before the step's undo and redone after the step.
//
// Ownership: a new command is run with ExecuteCommand (or opened as a group with TUndoGroup);
// the buffer, or the group it was recorded in, owns it from then on. A command that was not
// recorded (recording off, no buffer, a refused undo level) is freed when its run ends.
//
// Undo levels guard against a command starting one of wider scope from inside its own run
// (book 1, page 2, element 3): entering a level below the current one raises "Inappopriate
// Undolevel" (the message as the program has always written it). The nesting count never goes
// below zero, so commands run while recording is off (which leave without entering) cannot
// weaken the guard afterwards.
//
// User-interface thread only; nothing is locked.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TCommand;
class TMultiElementInformation;
class TUndoBuffer;

// The editor's view state saved with a command; the buffer never looks inside it.
class TEditingContext {
public:
    virtual ~TEditingContext() = default;
};

// Owning list of commands, oldest first.
class TCommandList {
public:
    TCommandList();
    ~TCommandList();
    TCommandList(const TCommandList&) = delete;
    TCommandList& operator=(const TCommandList&) = delete;

    int Count() const { return static_cast<int>(Items.size()); }
    TCommand* GetItem(int index) const;
    void Add(std::unique_ptr<TCommand> command);
    // Frees the command at the index.
    void Delete(int index);
    void Clear();

private:
    std::vector<std::unique_ptr<TCommand>> Items;
};

class TCommand {
public:
    // The command takes the undo context.
    TCommand(TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    virtual ~TCommand();
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    // The only way a command runs. A command that nobody owns yet is run through ExecuteCommand.
    void Execute(bool redo);

    TUndoBuffer* GetUndoBuffer() const { return UndoBuffer; }
    TCommand* GetParentCommand() const { return ParentCommand; }
    void SetParentCommand(TCommand* command) { ParentCommand = command; }
    TEditingContext* GetUndoContext() const { return UndoContext.get(); }
    TEditingContext* GetRedoContext() const { return RedoContext.get(); }
    // Replace the context and free the one before.
    void SetUndoContext(std::unique_ptr<TEditingContext> context);
    void SetRedoContext(std::unique_ptr<TEditingContext> context);
    // Subcommands in the order they were recorded; nullptr before the first.
    const TCommandList* GetSubCommands() const { return SubCommands.get(); }
    void AddSubCommand(std::unique_ptr<TCommand> command);
    bool GetIsRedo() const { return IsRedo; }
    // The class name as logs and smart hints know it ("TPictureInsertCommand").
    QByteArray ClassName() const;

    // Used in the undo and redo hints; empty means the buffer's default caption.
    QString Caption;
    // The element a command built from a description works on; owned.
    std::unique_ptr<TMultiElementInformation> ElementInfo;

protected:
    // Records the command (unless it runs as a redo) and reports it to the smart hints. Leveled
    // bases enter their undo level here before calling it.
    virtual void BeforeExecute();
    // Runs after DoExecute, also when DoExecute raised. Leveled bases leave their level here.
    virtual void AfterExecute() = 0;
    virtual void DoExecute() = 0;
    virtual void DoUndo() = 0;

private:
    friend class TUndoBuffer;
    friend TCommand* ExecuteCommand(std::unique_ptr<TCommand> command);

    TUndoBuffer* UndoBuffer = nullptr;
    std::unique_ptr<TEditingContext> UndoContext;
    std::unique_ptr<TEditingContext> RedoContext;
    TCommand* ParentCommand = nullptr;
    std::unique_ptr<TCommandList> SubCommands;
    bool IsRedo = false;
    // Run by RunAsPartOfStep: the step's undo undoes it first, its snapshot does not cover it.
    bool PartOfStep = false;
    // Holds a new command during its first run, until the buffer takes it.
    std::unique_ptr<TCommand> Unrecorded;
};

// Runs a new command (not as a redo). Returns it when the buffer or a group took it, nullptr when
// it was not recorded (it is freed then). Exceptions of the command pass on; a command recorded
// before its DoExecute raised stays recorded.
TCommand* ExecuteCommand(std::unique_ptr<TCommand> command);

class TUndoBuffer {
public:
    explicit TUndoBuffer(int capacity);
    ~TUndoBuffer();
    TUndoBuffer(const TUndoBuffer&) = delete;
    TUndoBuffer& operator=(const TUndoBuffer&) = delete;

    // After an undo with the undone command's undo context, after a redo with the redone one's
    // redo context.
    std::function<void(TUndoBuffer* sender, TEditingContext* context)> OnRestoreContext;
    // At the start of every undo request, also when nothing can be undone.
    std::function<void(TUndoBuffer* sender)> OnBeforeUndo;
    // After every execution, undo, redo and clear; the sender is always nullptr.
    std::function<void(TUndoBuffer* sender)> OnChange;

    // While false, executed commands are neither recorded nor snapshotted.
    bool Recording = true;
    QString DefaultRedoCaption;
    QString DefaultUndoCaption;

    void Undo();
    void Redo();
    // Opens a group: the command runs (recorded in the open group or at the top level) and
    // becomes the current group. When its run raises, no group is opened. Prefer TUndoGroup,
    // which closes only the group it opened.
    TCommand* BeginGroup(std::unique_ptr<TCommand> command);
    void EndGroup();
    // Frees every command, Position -1. Groups still open are closed (their commands are gone).
    void Clear();

    int GetCount() const { return Commands.Count(); }
    int GetPosition() const { return Position; }
    int GetCapacity() const { return Capacity; }
    int GetGroupDepth() const { return GroupDepth; }
    TCommand* GetCurrentGroup() const { return CurrentGroup; }
    uint8_t GetUndoLevel() const { return UndoLevel; }
    int GetLevelNesting() const { return LevelNesting; }
    const TCommandList& GetCommands() const { return Commands; }
    // The newest top-level command, also when it has been undone; nullptr when empty.
    TCommand* GetLastCommand() const;
    bool CanUndo() const { return Position >= 0 && Position < GetCount(); }
    bool CanRedo() const { return Position + 1 >= 0 && Position < GetCount() - 1; }
    // Asked only while an undo (a redo) is possible.
    QString GetUndoCaption() const;
    QString GetRedoCaption() const;
    // The command at Position takes the context as its redo context; without one it is freed.
    void StoreRedoContext(std::unique_ptr<TEditingContext> context);

    // Called by TCommand::BeforeExecute: the open group or the buffer takes the command.
    void AddCommand(TCommand* command);

    // Runs a change that follows from the step under way (the open group, else the command
    // running now, each recorded) and lies outside what that step's snapshot puts back: the
    // command becomes a part of the step, undone before the step's own undo and redone after
    // the step. Without a recorded step under way it only runs (and is freed). Returns whether
    // it became a part of a step; exceptions of its run pass on.
    bool RunAsPartOfStep(std::unique_ptr<TCommand> command);

    void EnterUndoLevel(uint8_t level);
    void LeaveUndoLevel();

    // One report-log line per command: `depth` "-" characters, a blank and its class name, its
    // subcommands below it one deeper.
    static void LogCommands(const TCommandList& list, int depth);

private:
    friend class TCommand;
    void FireChange();
    // The recorded top-level command the change under way belongs to, or none.
    TCommand* StepUnderWay() const;

    int Capacity;
    int GroupDepth = 0;
    TCommand* CurrentGroup = nullptr;
    int LevelNesting = 0;
    TCommandList Commands;
    int Position = -1;
    uint8_t UndoLevel = 0;
    // Group commands that were not recorded (recording off) live while their group is open.
    std::vector<std::unique_ptr<TCommand>> OpenUnrecordedGroups;
    // The commands in their first run, outermost first.
    std::vector<TCommand*> Running;
};

// Opens a group for its lifetime. When opening raises, nothing is opened (and the constructor
// passes the exception on); at its end it closes the group only if that group is still the
// current one, so an enclosing group is never closed by mistake.
class TUndoGroup {
public:
    TUndoGroup(TUndoBuffer& buffer, std::unique_ptr<TCommand> command);
    ~TUndoGroup();
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;

    TCommand* Command() const { return m_command; }

private:
    TUndoBuffer& m_buffer;
    TCommand* m_command;
};

} // namespace woc
