#pragma once
// The document of a DVD slide show: its pages are the parts of the DVD product (page 1 the
// show's pictures, page 2 the disc label, page 3 the inlay), with the show's timing style and
// the limits on the number of pictures.

#include "model/documents/product_documents.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TDVDShowDocument : public TCustomMultiPageDocument {
public:
    TDVDShowDocument();
    ~TDVDShowDocument() override;

    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    bool SaveTo(const QString& fileName, const TSaveParams& params, bool strongProtection) override;
    using TMultiPageDef::SaveTo;

    void SetTitle(const QString& text);
    void SetSubtitle(const QString& text);
    void SetAuthor(const QString& text);
    void WriteTexts();
    void LoadStyle(const QString& fileName);
    int UpdateImageCount();
    bool HasTooManyImages();
    bool HasTooFewImages();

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
