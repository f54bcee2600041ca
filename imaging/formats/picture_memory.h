#pragma once
// Memory for big pictures. Each fresh 4 kB page of a new picture costs a fault on first touch,
// and on a virtual machine the faults of a 12-megapixel picture cost several times the decode of
// its pixels. A big picture is therefore given a mapping of its own that the system may back
// with 2 MB pages (one fault each); the pixels are the same as in any other QImage. When such a
// picture goes, its mapping is kept a moment (a second or two) for the next big picture of about
// its size, which then needs neither fresh pages nor the system's clearing of them; what is not
// taken again goes back to the system.

#include <QImage>

namespace woc {

// Pictures from this many bytes up get a mapping of their own; smaller ones are plain QImages.
inline constexpr qsizetype kOwnMappingBytes = qsizetype(4) << 20;

// A new picture, its pixels uninitialised as QImage's constructor leaves them. Null when the
// size is empty or the memory cannot be had. Formats with a colour table (1 and 8 bits) are plain
// QImages whatever their size.
QImage NewPicture(int width, int height, QImage::Format format);
inline QImage NewPicture(const QSize& size, QImage::Format format)
{
    return NewPicture(size.width(), size.height(), format);
}

} // namespace woc
