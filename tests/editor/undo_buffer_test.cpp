// The undo buffer and the command base: recording, capacity, undo and redo, groups, recording
// off, undo levels and failing commands, on a document that is a plain string.
#include "editor/commands/multi_element_information.h"
#include "editor/commands/undo_buffer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace woc {
namespace {

// What the commands change, and what the test observes.
struct TDocument {
    QString Text;
    QString Other; // what a step changes outside its snapshot
    QStringList Trace; // executions, undos, events and frees, in order
};

struct TContext : TEditingContext {
    explicit TContext(QString name) : Name(std::move(name)) {}
    QString Name;
};

// Appends its letter. A top-level command takes a snapshot when it first runs and undoes by
// restoring it, as the editor's scope bases do; subcommands rely on their group's snapshot.
class TAppendCommand : public TCommand {
public:
    TAppendCommand(TUndoBuffer* buffer, TDocument& doc, QString letter, uint8_t level = 0)
        : TCommand(buffer, std::make_unique<TContext>(QStringLiteral("before ") + letter)), Doc(doc),
          Letter(std::move(letter)), Level(level)
    {
    }
    ~TAppendCommand() override { Doc.Trace << QStringLiteral("free ") + Letter; }

    std::function<void()> During; // runs inside DoExecute
    bool Fail = false;

protected:
    void BeforeExecute() override
    {
        if (Level != 0)
            GetUndoBuffer()->EnterUndoLevel(Level);
        TCommand::BeforeExecute();
    }
    void AfterExecute() override
    {
        Doc.Trace << QStringLiteral("after ") + Letter;
        if (Level != 0 && GetUndoBuffer())
            GetUndoBuffer()->LeaveUndoLevel();
    }
    void DoExecute() override
    {
        if (GetParentCommand() == nullptr && !GetIsRedo())
            Snapshot = Doc.Text;
        Doc.Trace << (GetIsRedo() ? QStringLiteral("redo ") : QStringLiteral("do ")) + Letter;
        Doc.Text += Letter;
        if (During)
            During();
        if (Fail)
            throw std::runtime_error("failed");
    }
    void DoUndo() override
    {
        Doc.Trace << QStringLiteral("undo ") + Letter;
        Doc.Text = Snapshot;
    }

private:
    TDocument& Doc;
    QString Letter;
    uint8_t Level;
    QString Snapshot;
};

// Sets the text outside the snapshots; run as a part of the step under way.
class TPartCommand : public TCommand {
public:
    TPartCommand(TUndoBuffer* buffer, TDocument& doc, QString value)
        : TCommand(buffer, nullptr), Doc(doc), Value(std::move(value))
    {
    }
    ~TPartCommand() override { Doc.Trace << QStringLiteral("free part ") + Value; }

protected:
    void AfterExecute() override {}
    void DoExecute() override
    {
        if (!GetIsRedo())
            Before = Doc.Other;
        Doc.Trace << (GetIsRedo() ? QStringLiteral("redo part ") : QStringLiteral("do part ")) + Value;
        Doc.Other = Value;
    }
    void DoUndo() override
    {
        Doc.Trace << QStringLiteral("undo part ") + Value;
        Doc.Other = Before;
    }

private:
    TDocument& Doc;
    QString Value;
    QString Before;
};

struct TFixture {
    explicit TFixture(int capacity = 100) : Buffer(capacity)
    {
        Buffer.OnChange = [this](TUndoBuffer* sender) { Doc.Trace << (sender ? "change?" : "change"); };
        Buffer.OnBeforeUndo = [this](TUndoBuffer*) { Doc.Trace << "before undo"; };
        Buffer.OnRestoreContext = [this](TUndoBuffer*, TEditingContext* c) {
            Doc.Trace << QStringLiteral("restore ") + (c ? static_cast<TContext*>(c)->Name : QStringLiteral("none"));
        };
    }
    std::unique_ptr<TAppendCommand> Make(const QString& letter, uint8_t level = 0)
    {
        return std::make_unique<TAppendCommand>(&Buffer, Doc, letter, level);
    }
    TCommand* Run(const QString& letter, uint8_t level = 0) { return ExecuteCommand(Make(letter, level)); }
    void RunAll(const QString& letters)
    {
        for (QChar c : letters)
            Run(QString(c));
    }
    // The trace from here on.
    void Mark() { Doc.Trace.clear(); }

    TDocument Doc;
    TUndoBuffer Buffer;
};

struct TUndoCase {
    const char* Title;
    int Capacity;
    std::function<void(TFixture&)> Script; // ends with Mark() before the part whose trace counts
    QString Text;
    int Count;
    int Position;
    QStringList Trace;
};

TEST(UndoBufferTest, BehavesAsTheEditorExpects)
{
    const std::vector<TUndoCase> cases = {
        {"a record after two undos frees the undone commands", 100,
         [](TFixture& f) {
             f.RunAll("ABC");
             f.Buffer.Undo();
             f.Buffer.Undo();
             f.Mark();
             f.Run("D");
         },
         "AD", 2, 1, {"free C", "free B", "do D", "after D", "change"}},
        {"the 101st command at capacity 100 drops the first", 100,
         [](TFixture& f) {
             for (int i = 0; i < 100; ++i)
                 f.Run(QStringLiteral("x"));
             f.Mark();
             f.Run("y");
         },
         QString(100, QLatin1Char('x')) + "y", 100, 99, {"free x", "do y", "after y", "change"}},
        {"a group is one step: one undo reverts it, redo runs it and then its subcommands", 100,
         [](TFixture& f) {
             f.Run("A");
             {
                 TUndoGroup group(f.Buffer, f.Make("G"));
                 f.Run("a");
                 f.Run("b");
             }
             f.Buffer.Undo();
             f.Mark();
             f.Buffer.Redo();
         },
         "AGab", 2, 1, {"redo G", "after G", "redo a", "after a", "change", "redo b", "after b", "change", "change", "change"}},
        {"a command inside an open group leaves Count and the redo tail alone", 100,
         [](TFixture& f) {
             f.Run("A");
             TUndoGroup group(f.Buffer, f.Make("G"));
             f.Buffer.Undo(); // the group itself is now the redo tail
             f.Mark();
             f.Run("x");
         },
         "Ax", 2, 0, {"do x", "after x", "change"}},
        {"with recording off a command changes the document and fires OnChange only", 100,
         [](TFixture& f) {
             f.Run("A");
             f.Buffer.Recording = false;
             f.Mark();
             EXPECT_EQ(f.Run("B"), nullptr);
         },
         "AB", 1, 0, {"do B", "after B", "change", "free B"}},
        {"undo with nothing to undo fires OnBeforeUndo only", 100,
         [](TFixture& f) {
             f.Mark();
             f.Buffer.Undo();
             f.Buffer.Redo();
         },
         "", 0, -1, {"before undo"}},
        {"undo restores the undo context, redo the stored redo context", 100,
         [](TFixture& f) {
             f.Buffer.OnBeforeUndo = [&f](TUndoBuffer* b) {
                 f.Doc.Trace << "before undo";
                 b->StoreRedoContext(std::make_unique<TContext>(QStringLiteral("view after")));
             };
             f.Run("A");
             f.Mark();
             f.Buffer.Undo();
             f.Buffer.Redo();
         },
         "A", 1, 0,
         {"before undo", "undo A", "restore before A", "change", "redo A", "after A", "change", "restore view after",
          "change"}},
        {"a wider command inside a narrower one raises and is not recorded", 100,
         [](TFixture& f) {
             auto element = f.Make("e", 3);
             element->During = [&f] { f.Run("p", 2); };
             f.Mark();
             EXPECT_THROW(
                 {
                     try {
                         ExecuteCommand(std::move(element));
                     } catch (const std::runtime_error& e) {
                         EXPECT_STREQ(e.what(), "Inappopriate Undolevel");
                         throw;
                     }
                 },
                 std::runtime_error);
             EXPECT_EQ(f.Buffer.GetUndoLevel(), 0);
             EXPECT_EQ(f.Buffer.GetLevelNesting(), 0);
         },
         "e", 1, 0, {"do e", "free p", "after e"}},
        {"a failing DoExecute still runs AfterExecute, stays recorded, fires no OnChange", 100,
         [](TFixture& f) {
             auto failing = f.Make("F");
             failing->Fail = true;
             f.Mark();
             EXPECT_THROW(ExecuteCommand(std::move(failing)), std::runtime_error);
         },
         "F", 1, 0, {"do F", "after F"}},
    };
    for (const TUndoCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TFixture f(c.Capacity);
        c.Script(f);
        EXPECT_EQ(f.Doc.Text, c.Text);
        EXPECT_EQ(f.Buffer.GetCount(), c.Count);
        EXPECT_EQ(f.Buffer.GetPosition(), c.Position);
        EXPECT_EQ(f.Doc.Trace, c.Trace);
    }
}

TEST(UndoBufferTest, CaptionsAndTheLastCommand)
{
    TFixture f;
    f.Buffer.DefaultUndoCaption = "last command";
    f.Buffer.DefaultRedoCaption = "command";
    f.Run("A")->Caption = "Insert picture";
    TCommand* b = f.Run("B");
    EXPECT_EQ(f.Buffer.GetUndoCaption(), "last command");
    f.Buffer.Undo();
    EXPECT_EQ(f.Buffer.GetUndoCaption(), "Insert picture");
    EXPECT_EQ(f.Buffer.GetRedoCaption(), "command");
    EXPECT_EQ(f.Buffer.GetLastCommand(), b); // undone, still the newest
    EXPECT_EQ(b->ClassName(), "TAppendCommand");
    f.Buffer.Clear();
    EXPECT_EQ(f.Buffer.GetLastCommand(), nullptr);
    EXPECT_EQ(f.Buffer.GetPosition(), -1);
}

TEST(UndoBufferTest, AGroupCommandThatRaisesLeavesTheOuterGroupOpen)
{
    TFixture f;
    TUndoGroup outer(f.Buffer, f.Make("O"));
    auto inner = f.Make("I");
    inner->Fail = true;
    EXPECT_THROW(TUndoGroup(f.Buffer, std::move(inner)), std::runtime_error);
    EXPECT_EQ(f.Buffer.GetCurrentGroup(), outer.Command());
    EXPECT_EQ(f.Buffer.GetGroupDepth(), 1);
    f.Run("x"); // still recorded into the outer group
    ASSERT_NE(outer.Command()->GetSubCommands(), nullptr);
    EXPECT_EQ(outer.Command()->GetSubCommands()->Count(), 2); // the failed group stays recorded
    EXPECT_EQ(f.Buffer.GetCount(), 1);

    // A guard whose group is no longer current closes nothing.
    {
        TUndoGroup nested(f.Buffer, f.Make("N"));
        f.Buffer.EndGroup();
        EXPECT_EQ(f.Buffer.GetCurrentGroup(), outer.Command());
    }
    EXPECT_EQ(f.Buffer.GetCurrentGroup(), outer.Command());
}

TEST(UndoBufferTest, CommandsRunWithRecordingOffDoNotWeakenTheLevelGuard)
{
    TFixture f;
    f.Buffer.Recording = false;
    f.Run("b", 1);
    f.Run("e", 3);
    EXPECT_EQ(f.Buffer.GetLevelNesting(), 0);
    f.Buffer.Recording = true;

    // A page command runs an element command and then, still inside, another page command.
    auto page = f.Make("P", 2);
    page->During = [&f] {
        f.Run("e", 3);
        EXPECT_EQ(f.Buffer.GetUndoLevel(), 3); // leaving does not restore the outer level
        EXPECT_THROW(f.Run("q", 2), std::runtime_error);
    };
    ExecuteCommand(std::move(page));
    EXPECT_EQ(f.Buffer.GetUndoLevel(), 0);
    EXPECT_EQ(f.Buffer.GetLevelNesting(), 0);
}

// A change that follows from a step outside its snapshot (the other frame of a linked pair) is a
// part of that step: one undo gives back the document as it was before the step, the part undone
// first; one redo the state after it, the part after the step.
TEST(UndoBufferTest, APartOfTheStepUnderWayIsUndoneAndRedoneWithIt)
{
    TFixture f;
    const auto part = [&f](const char* value) {
        return f.Buffer.RunAsPartOfStep(std::make_unique<TPartCommand>(&f.Buffer, f.Doc, QString::fromUtf8(value)));
    };
    f.Run("a");
    auto step = f.Make("b");
    bool taken = false;
    step->During = [&] {
        if (!taken) // the first run only: a redo runs the part kept with the step
            taken = part("1");
    };
    ExecuteCommand(std::move(step));
    EXPECT_TRUE(taken);
    EXPECT_EQ(f.Buffer.GetCount(), 2) << "no step of its own";
    EXPECT_EQ(f.Doc.Other, "1");
    f.Mark();
    f.Buffer.Undo();
    EXPECT_EQ(f.Doc.Text, "a");
    EXPECT_EQ(f.Doc.Other, "");
    EXPECT_EQ(f.Doc.Trace, QStringList({"before undo", "undo part 1", "undo b", "restore before b", "change"}));
    f.Mark();
    f.Buffer.Redo();
    EXPECT_EQ(f.Doc.Text, "ab");
    EXPECT_EQ(f.Doc.Other, "1");
    EXPECT_EQ(f.Doc.Trace.mid(0, 3), QStringList({"redo b", "after b", "redo part 1"}));

    // In an open group the part belongs to the group, also between its commands; the parts are
    // undone newest first.
    {
        TUndoGroup group(f.Buffer, f.Make("G"));
        f.Run("x");
        EXPECT_TRUE(part("2"));
        f.Run("y");
        EXPECT_TRUE(part("3"));
    }
    EXPECT_EQ(f.Buffer.GetCount(), 3);
    f.Buffer.Undo();
    EXPECT_EQ(f.Doc.Text, "ab");
    EXPECT_EQ(f.Doc.Other, "1");
    f.Buffer.Redo();
    EXPECT_EQ(f.Doc.Other, "3");
    EXPECT_EQ(f.Doc.Text, "abGxy");

    // Without a recorded step under way the change only runs: after the steps, and while
    // recording is off.
    f.Mark();
    EXPECT_FALSE(part("4"));
    EXPECT_EQ(f.Doc.Other, "4");
    EXPECT_EQ(f.Doc.Trace, QStringList({"do part 4", "free part 4"}));
    f.Buffer.Recording = false;
    auto unrecorded = f.Make("u");
    unrecorded->During = [&] { taken = part("5"); };
    ExecuteCommand(std::move(unrecorded));
    EXPECT_FALSE(taken);
    f.Buffer.Recording = true;
    EXPECT_EQ(f.Buffer.GetCount(), 3);
    f.Buffer.Undo();
    EXPECT_EQ(f.Doc.Other, "1") << "the group's parts only";
}

TEST(UndoBufferTest, AGroupOpenedWithRecordingOffLivesUntilItCloses)
{
    TFixture f;
    f.Buffer.Recording = false;
    {
        TUndoGroup group(f.Buffer, f.Make("G"));
        EXPECT_EQ(f.Buffer.GetCurrentGroup(), group.Command());
        f.Run("a");
        EXPECT_FALSE(f.Doc.Trace.contains("free G"));
    }
    EXPECT_TRUE(f.Doc.Trace.contains("free G"));
    EXPECT_EQ(f.Doc.Text, "Ga");
    EXPECT_EQ(f.Buffer.GetCount(), 0);
}

TEST(MultiElementInformationTest, SortsByElementIndexOnlyAndCopiesAllFields)
{
    TMultiElementInformationList list;
    const int indexes[] = {3, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        auto info = std::make_unique<TMultiElementInformation>();
        info->ElementIndex = indexes[i];
        info->PageIndex = i; // tells equal indexes apart
        list.Add(std::move(info));
    }
    auto order = [&list] {
        std::vector<std::pair<int, int>> v;
        for (int i = 0; i < list.Count(); ++i)
            v.emplace_back(list.GetItem(i)->ElementIndex, list.GetItem(i)->PageIndex);
        return v;
    };
    list.SortByElementIndex(true);
    EXPECT_EQ(order(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {2, 2}, {3, 0}}));
    list.SortByElementIndex(false);
    EXPECT_EQ(order(), (std::vector<std::pair<int, int>>{{3, 0}, {2, 2}, {1, 1}, {1, 3}}));

    TMultiElementInformation source;
    source.PageIndex = 4;
    source.PrintIndex = 1;
    source.ElementIndex = 7;
    source.Kind = TMultiElementInformation::kVectorPanel;
    const auto copy = TMultiElementInformation::CreateCopy(source);
    EXPECT_EQ(copy->PageIndex, 4);
    EXPECT_EQ(copy->PrintIndex, 1);
    EXPECT_EQ(copy->ElementIndex, 7);
    EXPECT_EQ(copy->Kind, TMultiElementInformation::kVectorPanel);
    copy->Assign(nullptr);
    EXPECT_EQ(copy->ElementIndex, 7);
}

} // namespace
} // namespace woc
