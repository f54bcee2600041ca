#pragma once
// The program's application for the editor with the test's clipboard in place of the system's
// (a TMemoryClipboard: what the editor copies lands there, what the test puts there is what the
// editor pastes, and its `Refuse` stands for a clipboard another program holds open). The
// clipboard must outlive the application.

#include "editor/commands/clipboard_port.h"
#include "editor/photobook/editor_application.h"

namespace woc::test {

class TClipboardApplication : public TEditorApplication {
public:
    TClipboardApplication(TWOCApp& app, IClipboard& clipboard) : TEditorApplication(app), m_clipboard(clipboard) {}
    IClipboard* Clipboard() const override { return &m_clipboard; }

private:
    IClipboard& m_clipboard;
};

} // namespace woc::test
