// The application object's small services for pages and editors.

#include "app/core/direct_print_port.h"
#include "app/core/woc_app.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QBuffer>

namespace woc {

std::unique_ptr<QBuffer> TWOCApp::OpenResourceStream(const QString& name) const
{
    return GetResourceManager().GetResourceStream(name);
}

QByteArray TWOCApp::LoadResourceText(const QString& name) const
{
    const std::unique_ptr<QBuffer> stream = OpenResourceStream(name);
    return stream ? stream->data() : QByteArray();
}

void TWOCApp::ShowDirectPrintDialog(const QString& documentFile, int32_t currentPage, double printScale)
{
    if (!MakeDirectPrintDialog)
        return;
    // Owned here, so it is freed also when showing it fails.
    const std::unique_ptr<IDirectPrintDialog> dialog = MakeDirectPrintDialog();
    if (!dialog)
        return;
    dialog->SetPrintScale(printScale);
    dialog->SetDocumentFile(documentFile);
    dialog->SetCurrentPage(currentPage);
    if (dialog->PrepareDialog())
        dialog->ShowModal();
}

} // namespace woc
