#pragma once
// The document of a DVD slide show: its pages are the parts of the DVD product (page 1 the
// show's pictures, page 2 the disc label, page 3 the inlay), with the show's timing style and
// the limits on the number of pictures, the texts of the disc label and the inlay, and the
// filling of the label and inlay frames with pictures of the show.

#include "model/documents/product_documents.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TAbstractImageList;
class TPhotoFileList;

class TDVDShowDocument : public TCustomMultiPageDocument {
public:
    TDVDShowDocument();
    ~TDVDShowDocument() override;

    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    // The inherited save; SavedFileName becomes the file name unless the save was stopped.
    bool SaveTo(const QString& fileName, const TSaveParams& params, bool strongProtection) override;
    using TMultiPageDef::SaveTo;

    // Store the text and write it into the labels (WriteTexts).
    void SetTitle(const QString& text);
    void SetSubtitle(const QString& text);
    void SetAuthor(const QString& text);
    // Label page: labels 0 and 5 the title, 1 and 6 the author, 2 the subtitle; inlay: label 1
    // the title. Missing pages and labels are skipped.
    void WriteTexts();
    // Reads imgmax, imgmin, blendtime and imagetime from the file's "style" element; an empty
    // name only clears StyleFile. A missing or unreadable file raises.
    void LoadStyle(const QString& fileName);
    // The picture frames of the show's page.
    int UpdateImageCount();
    bool HasTooManyImages();
    bool HasTooFewImages();
    // ImageCount x (BlendTime + ImageTime), rounded to whole seconds (halves to even). The count
    // is not refreshed first.
    void GetRunningTime(int& hours, int& minutes, int& seconds) const;
    // "2 hrs, 1min", "1 hr", "55sec" ...
    QString GetRunningTimeText() const;
    void AddAutoFilledPhoto(const QString& name);
    // Fills the empty label and inlay frames with pictures of the show, each picture at most
    // once, after asking OnConfirm (when set) before the first one. Pictures the user put into a
    // frame stay; a picture the filling put in earlier that has left the show is taken out.
    // True when a frame changed.
    bool AutoFillLabelAndInlay(const TAbstractImageList& pictures);
    // Marks as automatically filled every inlay and label photo that the list names.
    void CollectAutoFilledPhotos(const QStringList& names);
    // 1 without OnCheckPhotoFiles; else its answer for the files' names.
    int CheckPhotoFiles(const TPhotoFileList& files);

    QString SavedFileName;
    // Seconds, fixed point x 10000.
    int64_t BlendTime = 0;
    int64_t ImageTime = 0;
    int32_t ImageCount = 0;
    int32_t MaxImages = 0;
    int32_t MinImages = 0;
    QString Title;
    QString Author;
    QString Subtitle;
    std::unique_ptr<QStringList> AutoFilledPhotos;
    std::function<int(void* data, const QStringList& files)> OnCheckPhotoFiles;
    // 6 means yes.
    std::function<int(void* data, const QString& question)> OnConfirm;
    QString StyleFile;
};

} // namespace woc
