#pragma once
// The choices a DVD slide show offers (themes, transition styles, effects), read from the lab's
// options file, and the theme page's editor data: the show's title texts, its timing and the
// chosen options, stored in the "editor_data" node of the theme page.
//
// Usage:
//     TDVDShowOptions options = ReadDVDShowOptions(QString::fromLatin1(kDVDShowOptionsFile), false);
//     auto data = std::make_shared<TDVDThemeEditorData>();   // reads its own copy
//     data->Document = show;
//     data->SetParam("Theme", "Classic");                      // applies the theme's style file

#include "model/pages/page_def.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace woc {

class TDVDShowDocument;
class TXMLNode;

inline constexpr char kDVDShowOptionsFile[] = "{Data}\\DVDShowOptions.dat";

// One choice of a parameter; missing attributes are empty.
struct TDVDOption {
    QByteArray InternalName;
    QString DispName;
    QString DispAvi;      // preview video, path placeholders allowed
    QString StillImage;   // still preview picture, path placeholders allowed
    QString Style;        // style file (timing and picture limits)
    QString Warning;      // hint of the warning picture while the option is chosen
};

struct TDVDParameter {
    QByteArray InternalName;
    QString DispName;
    QByteArray Default;
    std::vector<TDVDOption> Options; // in file order
};

using TDVDShowOptions = std::vector<TDVDParameter>;

// The parameters of the "DVDShowOptions" element below the document node; other children of
// it are ignored, every child element of a "parameter" is one option, whatever its name. With
// `translateNames` an option's display name is replaced by the language text stored under it
// (empty when there is none). No such element gives no parameters.
TDVDShowOptions ParseDVDShowOptions(const TXMLNode& documentNode, bool translateNames);
// Reads the file (placeholders expanded, any stored form); a missing or unreadable file raises.
TDVDShowOptions ReadDVDShowOptions(const QString& fileName, bool translateNames);

// The style path of the first option, over all parameters in file order, whose internal name
// is the value; empty when none.
QString StyleForValue(const TDVDShowOptions& options, const QByteArray& value);

// "<document file without extension>-files": cut at the last "." of the name part, else at a
// drive colon ("C:\Shows\Summer" gives "C-files"), else nowhere; empty for an empty name.
QString PreviewImagePathFor(const QString& documentFile);

class TDVDThemeEditorData : public TPageEditorData {
public:
    // Reads the options file of the data folder (language texts for the display names).
    TDVDThemeEditorData();
    // With options given (tests, a reader of its own).
    explicit TDVDThemeEditorData(TDVDShowOptions options);

    void ReadXML(const TXMLNode& node, int64_t version) override;
    // Adds one "editor_data" child to the node.
    void WriteXML(const TXMLNode& node) override;

    // Replaces the value of that name by one at the end; "Theme" also applies the chosen
    // option's style file to the document (when there is one).
    void SetParam(const QString& name, const QByteArray& value);
    bool HasParam(const QString& name) const;
    // Empty when there is no value of that name.
    QByteArray GetParam(const QString& name) const;
    void RemoveParam(const QString& name);
    QString GetStyleForValue(const QByteArray& value) const { return StyleForValue(Options, value); }

    QString Title;
    QString Author;
    QString Subtitle;
    // Seconds, fixed point x 10000.
    int64_t TimePerImage = 0;
    int64_t TransitionTime = 0;
    std::vector<std::pair<QString, QByteArray>> Params; // in insertion order
    TDVDShowOptions Options;
    TDVDShowDocument* Document = nullptr; // not owned
    // The edited product's document file (the active product's when not set); gives
    // previewImagePath.
    std::function<QString()> DocumentFile;
};

} // namespace woc
