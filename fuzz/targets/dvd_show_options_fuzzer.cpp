// The lab's DVD show options file and the theme page's editor data as they come from outside:
// the options read with and without language texts, the editor data read, the choices applied
// and the data written back.
#include "fuzz/fuzz_target.h"

#include "editor/photobook/dvd_show_options.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <exception>

WOC_FUZZ_TARGET(dvd_show_options)
{
    woc::fuzz::EnsureFuzzEnvironment();
    std::unique_ptr<woc::TXMLDocument> xml = woc::fuzz::ReadDataFileDocument(data, size);
    if (!xml)
        return 0;
    try {
        (void)woc::ParseDVDShowOptions(xml->DocumentNode(), true);
        woc::TDVDThemeEditorData editorData(woc::ParseDVDShowOptions(xml->DocumentNode(), false));
        editorData.DocumentFile = [] { return QStringLiteral("/nonexistent/show.pbf"); };
        const woc::TXMLNode root = xml->DocumentElement();
        if (!root.IsNull())
            editorData.ReadXML(root.NodeName() == "editor_data" ? root : root.FindChild("editor_data"), 11000);
        // No document: the style files the input names are not opened.
        for (const woc::TDVDParameter& parameter : editorData.Options)
            editorData.SetParam(QString::fromLatin1(parameter.InternalName), parameter.Default);
        woc::TXMLDocument out;
        editorData.WriteXML(out.AddChild("page_def"));
    } catch (const std::exception&) {
    }
    return 0;
}
