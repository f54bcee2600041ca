// Drawing style files ("VPStyles.dat") and the vector graphics of calendar panels: read, styled
// by tag, drawn into a small picture and written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"

#include <QImage>
#include <QPainter>

#include <exception>

WOC_FUZZ_TARGET(drawing_styles)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    woc::TDrawingStyleList saved;
    saved.swap(woc::GetDrawingStyleList());
    try {
        woc::LoadDrawingStyles(woc::GetDrawingStyleList(), *document);
        // Any vector graphic in the file is drawn with the first style of the file.
        const woc::TXMLNode root = document->DocumentElement();
        woc::TVectorPanelDef panel(nullptr);
        int64_t version = 11000;
        panel.ReadXML(root, version);
        if (!panel.VectorGraphic) {
            auto graphic = std::make_unique<woc::TVectorGraphicDef>();
            graphic->ReadXML(root);
            panel.SetVectorGraphic(std::move(graphic));
        }
        if (!woc::GetDrawingStyleList().empty())
            panel.VectorGraphic->SetDrawingStyleName(woc::GetDrawingStyleList().front()->Name);
        panel.VectorGraphic->SetScaleX(0.5f);
        panel.VectorGraphic->SetScaleY(0.5f);
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            panel.VectorGraphic->Draw(painter, 1.0, 0.25);
        }
        woc::TXMLDocument out;
        panel.WriteXML(out.AddChild("print_def"), false);
    } catch (const std::exception&) {
        // unreadable attributes and drawing failures are documented errors
    }
    saved.swap(woc::GetDrawingStyleList());
    return 0;
}
