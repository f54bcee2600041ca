/*
 * Turns the XML list of slide show choices into parameters with their options, and loads and
 * stores a theme page's texts, timing and chosen values. The editor data holds its own set of
 * options and looks up a value's style in it whenever a theme is set or the page is written, so
 * Options must be filled before either. Document must be set before SetParam for a theme to reach
 * the show. Style and preview path are worked out afresh on each write; reading takes back only
 * name and value.
 */
#include "editor/photobook/dvd_show_options.h"

#include "app/catalogue/active_product.h"
#include "app/core/language_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "model/documents/dvd_show_document.h"

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// Stored seconds as fixed point with four decimals; absurd values are held, never overflow.
int64_t ToFixed4(double seconds)
{
    // The largest result is 1e8 * 10000 = 1e12, well inside int64_t. The clamp has to come before
    // the conversion, since converting a double that is out of range is undefined. For example,
    // 3.5 seconds become 35000.
    constexpr double kLimit = 1e8;
    // Tested separately because std::clamp would pass a NaN through.
    if (!std::isfinite(seconds))
        return 0;
    return int64_t(std::nearbyint(std::clamp(seconds, -kLimit, kLimit) * 10000.0));
}

TDVDOption ReadOption(const TXMLNode& node, bool translateNames)
{
    TDVDOption option;
    option.InternalName = GetAttrStrDef(node, "internal_name", {});
    option.DispName = GetAttrWideStrDef(node, "dispname", {});
    if (translateNames)
        option.DispName = GetLanguageText(WideToAnsi(option.DispName));
    option.DispAvi = GetAttrWideStrDef(node, "dispavi", {});
    option.StillImage = GetAttrWideStrDef(node, "stillImage", {});
    option.Style = GetAttrWideStrDef(node, "style", {});
    option.Warning = GetAttrWideStrDef(node, "warning", {});
    return option;
}

} // namespace

TDVDShowOptions ParseDVDShowOptions(const TXMLNode& documentNode, bool translateNames)
{
    TDVDShowOptions options;
    // A null document node takes the same way out as a missing element: an empty list.
    const TXMLNode root = documentNode.IsNull() ? TXMLNode() : documentNode.FindChild("DVDShowOptions");
    if (root.IsNull())
        return options;
    for (TXMLNode node = root.FirstChild(); !node.IsNull(); node = node.NextSibling()) {
        if (!node.IsElement() || node.NodeName() != "parameter")
            continue;
        TDVDParameter parameter;
        parameter.InternalName = GetAttrStrDef(node, "internal_name", {});
        // Kept as it stands in the file; translateNames acts on the names of the options only.
        parameter.DispName = GetAttrWideStrDef(node, "dispname", {});
        parameter.Default = GetAttrStrDef(node, "default", {});
        for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
            if (child.IsElement())
                parameter.Options.push_back(ReadOption(child, translateNames));
        }
        options.push_back(std::move(parameter));
    }
    return options;
}

TDVDShowOptions ReadDVDShowOptions(const QString& fileName, bool translateNames)
{
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    // A file that cannot be read is an error, while a readable one without the expected element
    // just gives no parameters.
    if (!document)
        throw EWOCException::CreateCode(kErrorGeneral, "DVDShowOptions.Read", "Options file not readable", fileName);
    return ParseDVDShowOptions(document->DocumentNode(), translateNames);
}

QString StyleForValue(const TDVDShowOptions& options, const QByteArray& value)
{
    for (const TDVDParameter& parameter : options) {
        for (const TDVDOption& option : parameter.Options) {
            // The first match ends the search even when its style is empty.
            if (option.InternalName == value)
                return option.Style;
        }
    }
    return {};
}

QString PreviewImagePathFor(const QString& documentFile)
{
    if (documentFile.isEmpty())
        return {};
    // Both separators count, as a stored path may come from either platform. Without one,
    // lastIndexOf gives -1 and the name starts at 0.
    const qsizetype nameStart =
        std::max(documentFile.lastIndexOf(QLatin1Char('/')), documentFile.lastIndexOf(QLatin1Char('\\'))) + 1;
    qsizetype cut = documentFile.lastIndexOf(QLatin1Char('.'));
    // Reached when there is no dot (-1) or the last one belongs to a folder: in
    // "/shows.old/Summer" the dot is at 6 and the name starts at 11, so the result is
    // "/shows.old/Summer-files".
    if (cut < nameStart) {
        // Stored show files of the other platform name a drive; a POSIX path keeps its whole name.
        const bool drive = documentFile.size() >= 2 && documentFile[1] == QLatin1Char(':') && documentFile[0].isLetter();
        cut = drive ? 1 : documentFile.size();
    }
    return documentFile.left(cut) + QStringLiteral("-files");
}

// Raises when the options file cannot be read, so no object comes into being; the other
// constructor reads no file.
TDVDThemeEditorData::TDVDThemeEditorData()
    : TDVDThemeEditorData(ReadDVDShowOptions(QString::fromLatin1(kDVDShowOptionsFile), true))
{
}

TDVDThemeEditorData::TDVDThemeEditorData(TDVDShowOptions options) : Options(std::move(options)) {}

// Expects the "editor_data" node itself, whereas WriteXML is given its parent and adds that node.
void TDVDThemeEditorData::ReadXML(const TXMLNode& node, int64_t /*version*/)
{
    Title = GetAttrWideStrDef(node, "title", {});
    Subtitle = GetAttrWideStrDef(node, "subtitle", {});
    Author = GetAttrWideStrDef(node, "author", {});
    TimePerImage = ToFixed4(GetAttrFloatDef(node, "timePerImage", 0));
    TransitionTime = ToFixed4(GetAttrFloatDef(node, "transitionTime", 0));
    // Emptied first so that a second read replaces the values. They are appended directly rather
    // than through SetParam, so reading loads no style into Document, and repeated names stay as
    // stored.
    Params.clear();
    for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (child.IsElement() && child.NodeName() == "param")
            Params.emplace_back(GetAttrWideStrDef(child, "name", {}), GetAttrStrDef(child, "value", {}));
    }
}

void TDVDThemeEditorData::WriteXML(const TXMLNode& node)
{
    TXMLNode data = TXMLNode(node).AddChild("editor_data");
    SetAttrWideStr(data, "title", Title, true);
    SetAttrWideStr(data, "subtitle", Subtitle, true);
    SetAttrWideStr(data, "author", Author, true);
    // A time of 0 is left out, which ReadXML turns back into 0 through its default.
    if (TimePerImage != 0)
        SetAttrFloat(data, "timePerImage", double(TimePerImage) / 10000.0, 2);
    if (TransitionTime != 0)
        SetAttrFloat(data, "transitionTime", double(TransitionTime) / 10000.0, 2);
    // Worked out once, as it depends on the document file alone and is the same for each
    // parameter.
    const QString previewPath =
        PreviewImagePathFor(DocumentFile ? DocumentFile() : ActiveProductInfo().GetDocumentFile());
    for (const auto& [name, value] : Params) {
        TXMLNode param = data.AddChild("param");
        SetAttrWideStr(param, "name", name, true);
        SetAttrStr(param, "value", value, true);
        SetAttrWideStr(param, "style", GetStyleForValue(value), true);
        SetAttrWideStr(param, "previewImagePath", previewPath, true);
    }
}

void TDVDThemeEditorData::SetParam(const QString& name, const QByteArray& value)
{
    // Removing before appending keeps one entry per name; otherwise GetParam, which returns the
    // first match, would go on giving the old value.
    RemoveParam(name);
    Params.emplace_back(name, value);
    // Runs after the value is stored. A theme that is not among the options passes an empty path.
    if (name == QLatin1String("Theme") && Document)
        Document->LoadStyle(GetStyleForValue(value));
}

bool TDVDThemeEditorData::HasParam(const QString& name) const
{
    return std::any_of(Params.begin(), Params.end(), [&](const auto& p) { return p.first == name; });
}

// A stored empty value and a missing one look alike here; HasParam tells them apart.
QByteArray TDVDThemeEditorData::GetParam(const QString& name) const
{
    for (const auto& [key, value] : Params) {
        if (key == name)
            return value;
    }
    return {};
}

// Removes all entries of that name, since ReadXML can bring in several; does nothing when there is
// none.
void TDVDThemeEditorData::RemoveParam(const QString& name)
{
    Params.erase(std::remove_if(Params.begin(), Params.end(), [&](const auto& p) { return p.first == name; }),
                 Params.end());
}

} // namespace woc
