#include "editor/wizard/wizard_host.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/photobook_generation.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/woc_app.h"
#include "editor/photobook/photobook_editor.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

namespace woc {

TEditorWizardHost::TEditorWizardHost(TWOCApp& app, IPhotoBookEditor& editor) : m_app(app)
{
    if (auto* base = dynamic_cast<TPhotoBookBase*>(&editor))
        m_base = base;
    else
        m_plain = &editor;
    Lock();
    m_input = editor.NewWizardInput();
}

TEditorWizardHost::~TEditorWizardHost()
{
    m_input.reset();
    Unlock();
}

IPhotoBookEditor* TEditorWizardHost::Editor() const
{
    if (m_plain)
        return m_plain;
    return m_base ? m_base.data() : CurrentPhotoBookBase();
}

void TEditorWizardHost::Lock()
{
    if (IPhotoBookEditor* editor = Editor(); editor && !m_locked)
        m_locked = editor->BeginDocumentChange();
}

void TEditorWizardHost::Unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    // A freed editor took its lock with it.
    if (IPhotoBookEditor* editor = Editor())
        editor->EndDocumentChange();
}

bool TEditorWizardHost::CoverHasFramesOrText() const
{
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    if (!base || !base->FDocument || base->FDocument->Pages.Count() == 0)
        return false;
    const TPageDef* cover = base->FDocument->Pages.GetItem(0);
    if (cover->PrintDefs.Count() == 0)
        return false;
    const TPrintDef* first = cover->PrintDefs.GetItem(0);
    return first->PictureDefs.Count() > 0 || first->LabelDefs.Count() > 0;
}

void TEditorWizardHost::ApplyFormat(const QByteArray& fullId)
{
    IPhotoBookEditor* editor = Editor();
    if (!editor || fullId.isEmpty())
        return;
    // The photo book page opens the new format's book; the lock and the input belong to the old.
    m_input.reset();
    Unlock();
    editor->InitActiveProduct(fullId);
    // The page must not start a second wizard for the new book.
    const bool autoStart = editor->AutoWizardSwitch();
    editor->SetAutoWizardSwitch(false);
    m_app.ExecuteAction(kActPhotobookEditorFrame, QString());
    if (!m_plain && !m_base)
        m_base = CurrentPhotoBookBase();
    editor = Editor();
    if (!editor)
        return;
    editor->SetAutoWizardSwitch(autoStart);
    Lock();
    m_input = editor->NewWizardInput();
}

void TEditorWizardHost::BuildBook()
{
    if (m_input)
        m_input->CreateBook();
}

QString TEditorWizardHost::FormatName() const
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product ? product->DisplayName : QString();
}

} // namespace woc
