#pragma once
// Photo records and the drag data that carries them: what a view hands over when photos are
// dragged out of it (the thumbnail view, the browser, the photo book editor's lists).
//
// The data object is a QMimeData: inside the program it is read back as the record list; other
// programs get the files as "text/uri-list".

#include <QMimeData>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace woc {

// One dragged or listed photo.
class TPhotoFileData {
public:
    TPhotoFileData() = default;
    TPhotoFileData(const QString& fileName, const QString& secondName, const QString& text, uint8_t flag1,
                   uint8_t flag2, uint8_t flag3 = 0);
    virtual ~TPhotoFileData() = default;

    QString FileName;
    QString SecondName;
    QString Text;
    uint8_t Flag1 = 0;
    uint8_t Flag2 = 0;
    uint8_t Flag3 = 0;
};

// Owning list of photo records.
class TPhotoFileList {
public:
    TPhotoFileList() = default;
    virtual ~TPhotoFileList() = default;
    TPhotoFileList(const TPhotoFileList&) = delete;
    TPhotoFileList& operator=(const TPhotoFileList&) = delete;

    int Add(std::unique_ptr<TPhotoFileData> data);
    TPhotoFileData* GetItem(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    void Clear() { Items.clear(); }

protected:
    std::vector<std::unique_ptr<TPhotoFileData>> Items;
};

class TPhotoFileDataObject : public QMimeData {
    Q_OBJECT
public:
    // The format that carries the records between the program's own views.
    static constexpr char kMimeType[] = "application/x-woc-photo-files";

    TPhotoFileDataObject() = default;

    // Appends one photo; the files also go out as URLs.
    void AddFile(const QString& fileName, const QString& secondName, uint8_t flag1, uint8_t flag2,
                 const QString& text);
    const TPhotoFileList& GetFiles() const { return Files; }

    // The records a drop carries: from the program's own format, else one record per local file
    // URL (both names the path). Empty when there are none.
    static std::unique_ptr<TPhotoFileList> ReadFiles(const QMimeData* data);

private:
    void UpdateFormats();

    TPhotoFileList Files;
};

// An in-process drag of photos: it owns its data object until the drag starts.
class TPhotoFileDragObject {
public:
    explicit TPhotoFileDragObject(QWidget* sourceControl);

    TPhotoFileDataObject* GetDataObject() const { return DataObject.get(); }
    QWidget* GetSourceControl() const { return SourceControl; }
    // Hands the data object to a drag from the source control and runs it.
    Qt::DropAction Execute(Qt::DropActions actions, Qt::DropAction defaultAction);

private:
    QWidget* SourceControl;
    std::unique_ptr<TPhotoFileDataObject> DataObject;
};

} // namespace woc
