#pragma once
// Page editors: a page may name an editor of its own (the slide show's theme and content pages)
// that the photo book editor shows instead of the designer. An editor works on the page's
// editor data (TPageEditorData of the model) and shows itself in a frame of its controls.
//
// Editors are known by class name through one process-wide registry of factories, looked up
// ignoring case; the page reader finds the data class of a page's editor through it. A name
// read from a document is only ever looked up there.
//
// Usage (at start, once per editor):
//     RegisterPageEditor<TDVDThemeEditor, TDVDThemeData, TDVDThemeFrame>("TDVDThemeEditor", "TDVDThemeData");
//     // later, showing a page:
//     const TPageEditorClass* cls = FindPageEditorClass(page->PageEditor);
//     std::unique_ptr<TPageEditor> editor = cls->Create(page);
//     editor->SetData(page->EditorData);
//     TPageEditorFrame* frame = CreatePageEditorFrame(page->PageEditor, scrollBox, editor.get());

#include "model/pages/page_def.h"

#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace woc {

class TPageEditor;

// The frame of an editor's controls. Made through CreatePageEditorFrame or MakePageEditorFrame,
// which hand the controls to the editor (ConnectEditor) before the editor takes the frame.
class TPageEditorFrame : public QWidget {
public:
    // 320 x 240, focusable; the stored form layouts know it by `className`.
    explicit TPageEditorFrame(QWidget* owner, const QString& className = QStringLiteral("TPageEditorFrame"));

    TPageEditor* Editor() const { return m_editor; }

    // Applies the stored form layout, keeps the editor, connects it, then gives it the frame.
    void Attach(TPageEditor* editor);

protected:
    // A concrete frame hands its controls to its editor here.
    virtual void ConnectEditor() {}

private:
    TPageEditor* m_editor = nullptr;
};

class TPageEditor {
public:
    using TDataFactory = TPageDef::TPageEditorDataFactory;

    explicit TPageEditor(TPageDef* page) : Page(page) {}
    virtual ~TPageEditor() = default;
    TPageEditor(const TPageEditor&) = delete;
    TPageEditor& operator=(const TPageEditor&) = delete;

    // The given data, or with none a new object of the editor's data class; then DataAssigned.
    virtual void SetData(std::shared_ptr<TPageEditorData> data);
    // Makes a data object of the editor's own class.
    virtual TDataFactory GetDataClass() const = 0;
    // Raises "TPESG" for anything but a page editor frame; else keeps it and FrameAssigned.
    virtual void SetFrame(QWidget* frame);
    // A concrete editor connects the frame's control events.
    virtual void FrameAssigned() {}
    // How the editor's page is left: the customer moves on (the editor may complete the document,
    // as the show fills its label and inlay), or an undo or redo puts pages back (the editor
    // writes nothing the customer did not do).
    enum class TLeave : uint8_t { Customer, Restore };
    // A concrete editor writes its controls back into the document; true when that changed the
    // document's pages (the caller records it as an undo step).
    virtual bool SaveToDocument(TLeave /*leave*/) { return false; }
    // Reasons: the page became current, the editor view is refreshed.
    static constexpr int kActivatePageShown = 10;
    static constexpr int kActivateRefresh = 0;
    virtual void Activate(int /*reason*/) {}
    // A concrete editor fills its controls from Data.
    virtual void DataAssigned() {}

    TPageEditorFrame* Frame = nullptr;        // not owned
    std::shared_ptr<TPageEditorData> Data;
    TPageDef* Page = nullptr;                 // not owned
};

// One registered editor class.
struct TPageEditorClass {
    QByteArray Name;
    std::function<std::unique_ptr<TPageEditor>(TPageDef* page)> Create;
    // The data class the page reader makes for pages of this editor (empty: none).
    QByteArray DataClassName;
    TPageEditor::TDataFactory CreateData;
    // Makes the editor's frame inside `owner` (not yet attached); empty: the editor has none.
    std::function<TPageEditorFrame*(QWidget* owner)> CreateFrame;
};

// The registry; the program uses the one of PageEditorClasses(), tests may make their own.
class TPageEditorRegistry {
public:
    // Raises "duplicate class name" when the name (case ignored) is registered already.
    void Register(TPageEditorClass editorClass);
    // Nullptr when nothing of that name (case ignored) is registered.
    const TPageEditorClass* Find(const QByteArray& name) const;
    void Unregister(const QByteArray& name);
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    // In registration order; entries are never moved (pointers handed out stay valid).
    std::vector<std::unique_ptr<TPageEditorClass>> m_classes;
};

TPageEditorRegistry& PageEditorClasses();

// Through the process-wide registry; registration also tells the page reader the data class.
void RegisterPageEditorClass(TPageEditorClass editorClass);
const TPageEditorClass* FindPageEditorClass(const QByteArray& name);
void UnregisterPageEditorClass(const QByteArray& name);

// The frame of the named editor made inside `owner` and attached to `editor`; raises
// "Unknown editor:" followed by the name when the name has no frame.
TPageEditorFrame* CreatePageEditorFrame(const QByteArray& name, QWidget* owner, TPageEditor* editor);

template <class TEditor, class TData, class TFrame = void>
void RegisterPageEditor(const QByteArray& name, const QByteArray& dataClassName)
{
    TPageEditorClass c;
    c.Name = name;
    c.Create = [](TPageDef* page) -> std::unique_ptr<TPageEditor> { return std::make_unique<TEditor>(page); };
    c.DataClassName = dataClassName;
    c.CreateData = []() -> std::shared_ptr<TPageEditorData> { return std::make_shared<TData>(); };
    if constexpr (!std::is_void_v<TFrame>)
        c.CreateFrame = [](QWidget* owner) -> TPageEditorFrame* { return new TFrame(owner); };
    RegisterPageEditorClass(std::move(c));
}

} // namespace woc
