// Calendar documents as they come from outside (templates, saved calendars, cart and order
// files): read with their parameter values, the grids generated month by month with the week
// format the document declares, captions and choices, and the document written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "model/calendar/calendar_document.h"
#include "model/calendar/calendar_grid.h"

#include <exception>

namespace {

template <typename F>
void Try(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

} // namespace

WOC_FUZZ_TARGET(calendar_document)
{
    woc::fuzz::EnsureFuzzEnvironment();
    // The week-number pattern is document data: any text is a pattern.
    (void)woc::FormatWeekNumber(QString::fromUtf8(woc::fuzz::InputBytes(data, size > 512 ? 512 : size)), 53);
    std::unique_ptr<woc::TXMLDocument> xml = woc::fuzz::ReadDataFileDocument(data, size);
    if (!xml)
        return 0;
    woc::TCalendarDocument document;
    document.SetTodayProvider([] { return QDate(2026, 7, 15); });
    const woc::TXMLNode root = document.FindRootNode(*xml);
    if (root.IsNull())
        return 0;
    int64_t version = 11000;
    bool loaded = false;
    Try([&] { loaded = document.LoadFrom(root, QStringLiteral("/nonexistent/calendar.pcf"), version, -1, -1, {}); });
    if (!loaded)
        return 0;
    document.LanguageCode = "de";
    Try([&] { document.RebuildCalendarGrids(); });
    Try([&] { document.ApplyGlobalFont(); });
    for (int i = 0; i <= document.GetPageCount() && i < 40; ++i) {
        QString caption;
        Try([&] { document.GetPageCaption(i, caption, false); });
    }
    for (const char* name : {"StartYear", "StartMonth", "GlobalDrawingStyle", "GlobalGridStyle"})
        Try([&] { document.GetParamChoices(QString::fromLatin1(name)); });
    for (int i = 0; i < document.Pages.Count() && i < 40; ++i)
        Try([&] { document.Pages.GetItem(i)->GetParamChoices(QStringLiteral("LocalDrawingStyle")); });
    for (int i = 0; document.ParamDeclarations && i < document.ParamDeclarations->Count() && i < 20; ++i) {
        woc::TParamDeclaration* declaration = document.ParamDeclarations->GetItem(i);
        declaration->Id = i + 1;
        Try([&] { document.SetParamValue(i + 1, QString::fromUtf8(declaration->DefaultValue)); });
    }
    woc::TXMLDocument out;
    const woc::TXMLNode written = out.AddChild("product_def");
    Try([&] { document.SaveTo(written, {}); });
    return 0;
}
