/*
 * Turns the XML texts of a slide show into plain structures and resolves the file names found in
 * them. Both readers take one forward pass over the text, reset their result first and report
 * failure by returning false. The path function is independent of them and works on one name at a
 * time, so a caller applies it to each slide after reading the order. Nothing is kept between
 * calls.
 */
#include "programs/sildravorender/play_order.h"

#include <QXmlStreamReader>

namespace woc::render {

namespace {

// A show holds a few hundred pictures; more is no show of ours.
constexpr int kMaxSlides = 5000;

} // namespace

// Because the result is filled during the pass, a false return can leave entries in it: two slides
// followed by broken XML give false with both slides still listed.
bool ReadPlayOrder(const QByteArray& text, TPlayOrder& order)
{
    order = {};
    QXmlStreamReader xml(text);
    bool root = false;
    bool inMenu = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (!root) {
                if (name != u"photoshowOrder")
                    return false;
                root = true;
            } else if (name == u"menu") {
                inMenu = true;
            } else if (name == u"text" && inMenu) {
                // Reads on to the end tag of "text", so the loop does not meet that tag, and
                // leaves out the text of nested elements.
                const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                // Trimming only decides whether the text is blank; the stored value keeps its
                // outer blanks.
                if (!value.trimmed().isEmpty())
                    order.MenuTexts.append(value);
            } else if (name == u"slide") {
                const QString file = xml.attributes().value(QStringLiteral("file")).toString();
                if (!file.isEmpty()) {
                    // The 5000th slide is still taken, the 5001st fails the whole order.
                    if (order.Slides.size() >= kMaxSlides)
                        return false;
                    order.Slides.append(file);
                }
            }
        } else if (xml.isEndElement() && xml.name() == u"menu") {
            inMenu = false;
        }
    }
    return root && !xml.hasError();
}

bool ReadRenderStyle(const QByteArray& text, TRenderStyle& style)
{
    style = {};
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"style") {
            const auto read = [&xml](const QString& name, double& value) {
                bool ok = false;
                const double seconds = xml.attributes().value(name).toDouble(&ok);
                // Both ends count: 0 and 60 are taken, while 61, "abc" or a missing attribute
                // leave the default.
                if (ok && seconds >= 0 && seconds <= 60)
                    value = seconds;
            };
            read(QStringLiteral("blendtime"), style.BlendTime);
            read(QStringLiteral("imagetime"), style.ImageTime);
            // The first "style" element at any depth decides, and the text after it is not read.
            return !xml.hasError();
        }
    }
    return false;
}

QString ExpandSlidePath(const QString& file, const QString& dataFolder, const QString& programFolder,
                        const QString& showFolder)
{
    // With the show folder "/shows", "a.jpg" becomes "/shows/a.jpg". "." and ".." name folders,
    // not pictures, so they are left out.
    if (!showFolder.isEmpty() && !file.isEmpty() && !file.contains(u'/') && !file.contains(u'\\')
        && !file.startsWith(u'{') && file != QLatin1String(".") && file != QLatin1String(".."))
        return showFolder.endsWith(u'/') ? QString(showFolder + file) : QString(showFolder + u'/' + file);
    const struct {
        const char* placeholder;
        const QString& folder;
    } known[] = {{"{Data}", dataFolder}, {"{App}", programFolder}};
    for (const auto& k : known) {
        const QString placeholder = QLatin1String(k.placeholder);
        // The size test keeps the separator lookup below inside the string when the name is just
        // "{Data}".
        if (k.folder.isEmpty() || !file.startsWith(placeholder, Qt::CaseInsensitive) || file.size() == placeholder.size())
            continue;
        const QChar separator = file.at(placeholder.size());
        if (separator != u'/' && separator != u'\\')
            continue;
        // With the data folder "/lab", "{data}\Pics\a.jpg" leaves "Pics\a.jpg" here and ends as
        // "/lab/Pics/a.jpg".
        QString rest = file.mid(placeholder.size() + 1);
        rest.replace(u'\\', u'/');
        QString folder = k.folder;
        if (!folder.endsWith(u'/'))
            folder += u'/';
        return folder + rest;
    }
    return file;
}

} // namespace woc::render
