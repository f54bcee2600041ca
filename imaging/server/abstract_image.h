#pragma once
// The picture items of the views, the photo book wizard and the effect previews: an abstract
// item that knows its size and hands out bitmaps at a requested size, a file-based kind, a kind
// that holds its own bitmap, an owning list of items, a list of found files with their dates,
// and the interface through which an image source tells its listeners about changes.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace woc {

class TImageSource;

class TAbstractImage {
public:
    TAbstractImage() = default;
    virtual ~TAbstractImage() = default;
    TAbstractImage(const TAbstractImage&) = delete;
    TAbstractImage& operator=(const TAbstractImage&) = delete;

    // A bitmap for drawing at about that size; waits for decoding.
    virtual QImage GetBitmap(int32_t requestedSize) = 0;
    // A bitmap now (possibly of a lower resolution, or the placeholder) and a background request
    // for the rest; the requester is asked and told with messages 9260 and 9261.
    virtual QImage GetBitmapAsync(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                                  int32_t requesterTag) = 0;
    // Queues a low-priority background load.
    virtual void Preload(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                         int32_t requesterTag) = 0;
    // The bitmap is the placeholder shown while the real one is missing (none here).
    virtual bool IsPlaceholder(const QImage& bitmap) const;
    // Copies Width, Height and BitsPerPixel (file kinds also their file fields).
    virtual void CopyFrom(const TAbstractImage& image);
    // A new item of the same kind with the same content.
    virtual std::unique_ptr<TAbstractImage> Clone() const = 0;
    // The picture fitted into the box, for the caller to keep; null when it cannot be read.
    virtual QImage LoadFittedBitmap(int maxWidth, int maxHeight) = 0;
    // The item stands for the same picture (here: it is the same item).
    virtual bool Matches(const TAbstractImage& image) const;
    virtual QString GetName() const = 0;
    // The integer key of a name (HashFileNameTail).
    virtual uint32_t GetNameKey(const QString& name) const;

    int32_t Tag = 0; // for the owner's use (the photo book wizard keeps a sort key in it)
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
};

// A picture file. TISImage and the layout thumbnails derive from it.
class TAbstractFileImage : public TAbstractImage {
public:
    void CopyFrom(const TAbstractImage& image) override;
    // The file decoded fitted into the box by the image utility.
    QImage LoadFittedBitmap(int maxWidth, int maxHeight) override;
    // The other item is a file image of exactly the same file name (case-sensitive).
    bool Matches(const TAbstractImage& image) const override;
    QString GetName() const override { return FileName; }

    // Sets FileName and NameKey.
    void SetFileName(const QString& fileName);
    void SetFileDate(double date) { FileDate = date; }
    const QString& GetFileName() const { return FileName; }
    uint32_t GetFileNameKey() const { return NameKey; }
    double GetFileDate() const { return FileDate; }

    bool Marked = false; // free for list users; ClearMarks resets it

protected:
    uint32_t NameKey = 0; // HashFileNameTail of FileName
    QString FileName;     // full path
    double FileDate = 0;  // modification date-time as found by the scan
};

// An item that holds its own bitmap (the effect previews derive from it).
class TConcreteBitmapImage : public TAbstractImage {
public:
    // Width and Height come from the bitmap.
    explicit TConcreteBitmapImage(const QImage& bitmap);

    // Bitmap, whatever size is asked.
    QImage GetBitmap(int32_t requestedSize) override;
    QImage GetBitmapAsync(int32_t requestedSize, QObject* requester, intptr_t requesterParam,
                          int32_t requesterTag) override;
    // Nothing to load.
    void Preload(int32_t requestedSize, QObject* requester, intptr_t requesterParam, int32_t requesterTag) override;
    std::unique_ptr<TAbstractImage> Clone() const override;
    // A copy of the bitmap stretched to fit the box, side ratio kept.
    QImage LoadFittedBitmap(int maxWidth, int maxHeight) override;
    QString GetName() const override;

    // Replaces the bitmap by a deep copy of the given one.
    void SetBitmapCopy(const QImage& bitmap);
    const QImage& GetHeldBitmap() const { return Bitmap; }

    QString Caption;  // shown with the picture
    QByteArray Name;

protected:
    QImage Bitmap;
};

// An owning list of picture items.
class TAbstractImageList {
public:
    // filter(user value, item, accept): accept comes preset to true.
    using TImageFilter = std::function<void(intptr_t userValue, const TAbstractImage& item, bool& accept)>;

    TAbstractImageList() = default;
    virtual ~TAbstractImageList() = default;
    TAbstractImageList(const TAbstractImageList&) = delete;
    TAbstractImageList& operator=(const TAbstractImageList&) = delete;

    int Add(std::unique_ptr<TAbstractImage> image);
    TAbstractImage* GetItem(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    void Delete(int index);
    void Clear() { Items.clear(); }
    // Takes the item out of the list without freeing it.
    std::unique_ptr<TAbstractImage> Extract(int index);

    // The first index whose item Matches the image; -1 when none.
    int IndexOfMatch(const TAbstractImage& image) const;
    // A new empty list of the same kind.
    virtual std::unique_ptr<TAbstractImageList> NewList() const;
    // A new list with clones of the items the filter accepts (all without a filter).
    std::unique_ptr<TAbstractImageList> CopyFiltered(const TImageFilter& filter, intptr_t userValue) const;
    // Clones the other list's items into this one. An item this list already matches is, with
    // skipExisting, left alone, or with removeExisting too deleted from the other list.
    void AddClones(TAbstractImageList& other, bool skipExisting, bool removeExisting);
    // The file names of the file items, in list order / sorted (ignoring case).
    QStringList FileNames() const;
    QStringList FileNamesSorted() const;
    // Marked := false on every file item.
    void ClearMarks();

protected:
    std::vector<std::unique_ptr<TAbstractImage>> Items;
};

// Full file paths with their modification date-times.
class TFileList {
public:
    void AddFile(const QString& path, double date);
    // A path without a date.
    void Add(const QString& path);
    int Count() const { return static_cast<int>(Items.size()); }
    const QString& GetString(int index) const;
    // The date, or -1 when the path was added without one.
    double GetDate(int index) const;
    void Delete(int index);
    void Clear() { Items.clear(); }
    QStringList Strings() const;

private:
    struct TItem {
        QString Path;
        std::optional<double> Date;
    };
    std::vector<TItem> Items;
};

// What an image source tells its listeners. The lists are the caller's and valid only during
// the call.
class IImageSourceListener {
public:
    virtual ~IImageSourceListener() = default;
    virtual void ImagesAdded(const TAbstractImageList& images) = 0;
    virtual void ImagesRemoved(const TAbstractImageList& images) = 0;
    virtual void ImagesChanged(const TAbstractImageList& images) = 0;
    virtual void SourceCleared(TImageSource* source) = 0;
};

using TImageSourceListenerList = std::vector<std::shared_ptr<IImageSourceListener>>;

} // namespace woc
