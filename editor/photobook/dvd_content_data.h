#pragma once
// The picture page of a DVD slide show: one print area whose picture frames, in order, are the
// show's pictures. The data object of its page editor works on that page directly and stores
// nothing of its own in the show file.

#include "model/pages/page_def.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace woc {

// A picture of the show: its file and pixel size as the image utilities read them.
struct TDVDContentPicture {
    QString FileName;
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
};

// The file's size through the image utilities; false when it cannot be read (or is empty).
bool ReadDVDContentPicture(const QString& fileName, TDVDContentPicture& picture);

class TDVDContentData : public TPageEditorData {
public:
    void ReadXML(const TXMLNode& /*node*/, int64_t /*version*/) override {}
    void WriteXML(const TXMLNode& /*node*/) override {}

    // Appends a frame of the picture size (pixels / dots per mm) centred at 2 mm, 2 mm, with the
    // picture covering it, centred. A picture without a size is refused (logged): it would give
    // a frame of 0 mm and a photo of no size. False when refused or without a print area.
    bool AddPicture(const TDVDContentPicture& picture);
    // One entry per frame of the first print area, in order, read from the photo's file (the
    // transfer name); a file that cannot be read gives its name with size 0.
    std::vector<TDVDContentPicture> BuildImageList() const;
    // Takes the frame at the old index out and inserts it at the new one.
    void MovePicture(int oldIndex, int newIndex);
    void DeletePicture(int index);

    double DotsPerMM = 10.0;
    TPageDef* ContentPage = nullptr; // not owned
    int PictureWidth = 0;
    int PictureHeight = 0;
};

} // namespace woc
