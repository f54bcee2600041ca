// DVD show documents and their style files as they come from outside: the document read with its
// picture limits, the style file's timing, the running time, the label texts and the automatic
// filling, and the document written back.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "imaging/server/abstract_image.h"
#include "model/documents/dvd_show_document.h"

#include <QFile>
#include <QImage>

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

WOC_FUZZ_TARGET(dvd_show)
{
    woc::fuzz::EnsureFuzzEnvironment();
    woc::TDVDShowDocument document;
    // The input as a style file.
    const QString styleFile = woc::fuzz::ScratchFolder() + QStringLiteral("/style.xml");
    {
        QFile file(styleFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    Try([&] { document.LoadStyle(styleFile); });
    // And as a document.
    std::unique_ptr<woc::TXMLDocument> xml = woc::fuzz::ReadDataFileDocument(data, size);
    if (xml) {
        const woc::TXMLNode root = document.FindRootNode(*xml);
        int64_t version = 11000;
        if (!root.IsNull())
            Try([&] { document.LoadFrom(root, QStringLiteral("/nonexistent/show.xml"), version, -1, -1, {}); });
    }
    Try([&] { document.UpdateImageCount(); });
    (void)document.GetRunningTimeText();
    Try([&] { document.SetTitle(QStringLiteral("Title")); });
    woc::TAbstractImageList pictures;
    for (int i = 0; i < 4; ++i) {
        auto image = std::make_unique<woc::TConcreteBitmapImage>(QImage(2, 2, QImage::Format_RGB32));
        image->Name = "/nonexistent/p" + QByteArray::number(i) + ".jpg";
        pictures.Add(std::move(image));
    }
    Try([&] { document.AutoFillLabelAndInlay(pictures); });
    Try([&] { document.CollectAutoFilledPhotos({QStringLiteral("/nonexistent/p1.jpg")}); });
    woc::TXMLDocument out;
    const woc::TXMLNode written = out.AddChild("product_def");
    Try([&] { document.SaveTo(written, {}); });
    return 0;
}
