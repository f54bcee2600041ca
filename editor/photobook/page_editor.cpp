/*
 * Binds page editors to their data and frames and keeps the table of editor factories. Creating a
 * frame looks the class up by name, builds the frame and attaches it, which connects the controls
 * before the editor stores the frame. Registering writes to two places, this registry and the page
 * reader's table in TPageDef, and unregistering has to clear both.
 */
#include "editor/photobook/page_editor.h"

#include "controls/base/form_config.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"

namespace woc {

namespace {

[[noreturn]] void Raise(const QByteArray& text)
{
    throw EWOCException::CreateCode(kErrorNone, {}, text);
}

} // namespace

// ---- Frame ----------------------------------------------------------------------------------

TPageEditorFrame::TPageEditorFrame(QWidget* owner, const QString& className) : QWidget(owner)
{
    MarkAsFrame(this, className);
    resize(320, 240);
    setFocusPolicy(Qt::StrongFocus);
}

void TPageEditorFrame::Attach(TPageEditor* editor)
{
    // The editor is stored before ConnectEditor so that overrides can use Editor(), which is null
    // when no editor was passed. ConnectEditor is virtual and would not reach the derived frame
    // from the base constructor, hence this separate call.
    ApplyStoredFormLayout(this, 0);
    m_editor = editor;
    ConnectEditor();
    if (editor)
        editor->SetFrame(this);
}

// ---- Editor ---------------------------------------------------------------------------------

void TPageEditor::SetData(std::shared_ptr<TPageEditorData> data)
{
    // An editor whose GetDataClass returns an empty factory ends with null Data, and DataAssigned
    // still runs, so overrides must allow for that.
    if (!data) {
        if (const TDataFactory factory = GetDataClass())
            data = factory();
    }
    Data = std::move(data);
    DataAssigned();
}

void TPageEditor::SetFrame(QWidget* frame)
{
    // A null frame fails the cast too and raises; the previous Frame is then kept.
    auto* editorFrame = dynamic_cast<TPageEditorFrame*>(frame);
    if (!editorFrame)
        Raise("TPESG");
    Frame = editorFrame;
    FrameAssigned();
}

// ---- Registry -------------------------------------------------------------------------------

void TPageEditorRegistry::Register(TPageEditorClass editorClass)
{
    // The lock spans both the search and the insertion, so two threads cannot register the same
    // name at once.
    std::lock_guard guard(m_lock);
    for (const auto& known : m_classes)
        if (known->Name.compare(editorClass.Name, Qt::CaseInsensitive) == 0)
            Raise("duplicate class name");
    m_classes.push_back(std::make_unique<TPageEditorClass>(std::move(editorClass)));
}

const TPageEditorClass* TPageEditorRegistry::Find(const QByteArray& name) const
{
    // The lock ends with the call, but the returned pointer lives on. It stays valid until that
    // name is unregistered, which destroys the entry.
    std::lock_guard guard(m_lock);
    for (const auto& known : m_classes)
        if (known->Name.compare(name, Qt::CaseInsensitive) == 0)
            return known.get();
    return nullptr;
}

void TPageEditorRegistry::Unregister(const QByteArray& name)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_classes, [&](const auto& known) { return known->Name.compare(name, Qt::CaseInsensitive) == 0; });
}

size_t TPageEditorRegistry::Count() const
{
    std::lock_guard guard(m_lock);
    return m_classes.size();
}

TPageEditorRegistry& PageEditorClasses()
{
    static TPageEditorRegistry registry;
    return registry;
}

void RegisterPageEditorClass(TPageEditorClass editorClass)
{
    // The name and factory are copied first because the class object is moved into the registry
    // below. That registration comes before the page reader's, so a duplicate name raises before
    // the reader is told anything.
    const QByteArray name = editorClass.Name;
    TPageEditor::TDataFactory createData = editorClass.CreateData;
    // Without a factory the page reader reports the missing data class.
    const QByteArray dataClass = createData ? editorClass.DataClassName : QByteArray();
    PageEditorClasses().Register(std::move(editorClass));
    // The page reader makes the data of pages that name this editor.
    TPageDef::RegisterPageEditorClass(name, dataClass, std::move(createData));
}

const TPageEditorClass* FindPageEditorClass(const QByteArray& name)
{
    return PageEditorClasses().Find(name);
}

void UnregisterPageEditorClass(const QByteArray& name)
{
    PageEditorClasses().Unregister(name);
    TPageDef::UnregisterPageEditorClass(name);
}

TPageEditorFrame* CreatePageEditorFrame(const QByteArray& name, QWidget* owner, TPageEditor* editor)
{
    const TPageEditorClass* editorClass = FindPageEditorClass(name);
    if (!editorClass || !editorClass->CreateFrame)
        Raise("Unknown editor:" + name);
    // The local owner deletes the frame if attaching throws. After release, the frame belongs to
    // its Qt parent, if the factory gave it one.
    std::unique_ptr<TPageEditorFrame> frame(editorClass->CreateFrame(owner));
    frame->Attach(editor);
    return frame.release();
}

} // namespace woc
