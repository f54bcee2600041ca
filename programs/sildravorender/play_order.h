#pragma once
// What the slide-show renderer plays: the play-order file the client writes from a saved show
// (root "photoshowOrder": the menu texts, then the slides in playing order) and the timing of
// its style file (a "style" element with "blendtime" and "imagetime" in seconds).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace woc::render {

struct TPlayOrder {
    QStringList MenuTexts;
    QStringList Slides; // picture files
};

struct TRenderStyle {
    double BlendTime = 1.0;
    double ImageTime = 4.0;
};

// False for text that is no well-formed play order.
bool ReadPlayOrder(const QByteArray& text, TPlayOrder& order);
// False without a "style" element; times outside 0..60 s keep their defaults.
bool ReadRenderStyle(const QByteArray& text, TRenderStyle& style);

// A slide's file as the client stores it: pictures of the lab's data folder and of the program's
// folder start with "{Data}" or "{App}" (followed by "/" or "\"); those are taken from the
// given folders (an empty folder leaves the name as it is). A bare name (no folder in it) is a
// picture lying beside the saved show, taken from the show's folder when one is given. Other
// names stay.
QString ExpandSlidePath(const QString& file, const QString& dataFolder, const QString& programFolder,
                        const QString& showFolder = QString());

} // namespace woc::render
