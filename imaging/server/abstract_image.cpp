/*
 * Supplies picture items and the lists that hold them. A file item keeps a path and decodes on
 * request through the registered image utility, while a bitmap item answers from the QImage it
 * holds. The image list owns its items and works through their virtual methods: Clone when items
 * are copied to another list, Matches when it looks for the same picture. TFileList is independent
 * of the items and keeps plain paths with optional dates. Access by index in both lists goes
 * through CheckIndex, which throws before the vector is touched.
 */
#include "imaging/server/abstract_image.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/text/small_helpers.h"
#include "imaging/files/image_utils.h"

#include <algorithm>

namespace woc {

namespace {

// With a count of 3 the indexes 0 to 2 pass; with an empty list none does. The tag tells which
// method was called.
void CheckIndex(int index, int count, const char* tag)
{
    if (index < 0 || index >= count)
        throw EWOCException::CreateCode(kErrorGeneral, tag, "List index out of bounds (" + QByteArray::number(index) + ")");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TAbstractImage

bool TAbstractImage::IsPlaceholder(const QImage&) const
{
    return false;
}

// Tag is left out, so a Clone that should keep it has to copy it itself.
void TAbstractImage::CopyFrom(const TAbstractImage& image)
{
    Width = image.Width;
    Height = image.Height;
    BitsPerPixel = image.BitsPerPixel;
}

// By this rule a clone does not match its original. Kinds that can recognise the same picture in
// another object override it.
bool TAbstractImage::Matches(const TAbstractImage& image) const
{
    return &image == this;
}

uint32_t TAbstractImage::GetNameKey(const QString& name) const
{
    return HashFileNameTail(name);
}

// ---------------------------------------------------------------------------------------------
// TAbstractFileImage

void TAbstractFileImage::CopyFrom(const TAbstractImage& image)
{
    TAbstractImage::CopyFrom(image);
    // A source that is not a file item passes on just the base fields, and the file fields here
    // stay as they are. Name and key are copied together so that they keep belonging to each
    // other.
    if (const auto* file = dynamic_cast<const TAbstractFileImage*>(&image)) {
        FileDate = file->FileDate;
        FileName = file->FileName;
        NameKey = file->NameKey;
    }
}

QImage TAbstractFileImage::LoadFittedBitmap(int maxWidth, int maxHeight)
{
    int width = 0;
    int height = 0;
    // The size handed back in width and height is dropped; the item's own Width and Height do not
    // change.
    return GetImageUtils().LoadFittedBitmap(FileName, maxWidth, maxHeight, width, height);
}

bool TAbstractFileImage::Matches(const TAbstractImage& image) const
{
    const auto* file = dynamic_cast<const TAbstractFileImage*>(&image);
    // For an item of another kind the cast gives null and the answer is false. The date plays no
    // part.
    return file && file->FileName == FileName;
}

// Name and key must change together, so derived classes should set the name through here. FileDate
// stays as it was and needs its own call.
void TAbstractFileImage::SetFileName(const QString& fileName)
{
    FileName = fileName;
    NameKey = HashFileNameTail(fileName);
}

// ---------------------------------------------------------------------------------------------
// TConcreteBitmapImage

TConcreteBitmapImage::TConcreteBitmapImage(const QImage& bitmap) : Bitmap(bitmap)
{
    // BitsPerPixel is not taken from the bitmap and stays 0 until it is set or copied.
    Width = bitmap.width();
    Height = bitmap.height();
}

QImage TConcreteBitmapImage::GetBitmap(int32_t)
{
    // QImage shares its pixels until one side writes, so handing it out by value is cheap and the
    // caller cannot change the held picture.
    return Bitmap;
}

// The full bitmap is at hand, so nothing is queued and the requester gets no message.
QImage TConcreteBitmapImage::GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t)
{
    return Bitmap;
}

void TConcreteBitmapImage::Preload(int32_t, QObject*, intptr_t, int32_t) {}

std::unique_ptr<TAbstractImage> TConcreteBitmapImage::Clone() const
{
    auto clone = std::make_unique<TConcreteBitmapImage>(Bitmap);
    // The constructor has set the size from the bitmap; this puts the item's own size fields over
    // it, as they are public and may differ. Tag, Caption and Name are not covered by CopyFrom and
    // follow by hand.
    clone->CopyFrom(*this);
    clone->Tag = Tag;
    clone->Caption = Caption;
    clone->Name = Name;
    return clone;
}

QImage TConcreteBitmapImage::LoadFittedBitmap(int maxWidth, int maxHeight)
{
    if (Bitmap.isNull())
        return {};
    if (maxWidth <= 0 && maxHeight <= 0)
        return TImageUtils::CloneBitmap(Bitmap);
    int width = 0;
    int height = 0;
    // A side without a limit uses the bitmap's own length: 400 x 300 with maxWidth 200 and
    // maxHeight 0 is fitted into 200 x 300 and becomes 200 x 150.
    ScaleSizeToFit(Bitmap.width(), Bitmap.height(), maxWidth > 0 ? maxWidth : Bitmap.width(),
                   maxHeight > 0 ? maxHeight : Bitmap.height(), width, height);
    // A picture of 1000 x 2 fitted to a width of 100 would be 0.2 high; the minimum of 1 keeps a
    // side from vanishing.
    return TImageUtils::StretchedCopy(Bitmap, std::max(width, 1), std::max(height, 1));
}

QString TConcreteBitmapImage::GetName() const
{
    return QString::fromUtf8(Name);
}

void TConcreteBitmapImage::SetBitmapCopy(const QImage& bitmap)
{
    Bitmap = TImageUtils::CloneBitmap(bitmap);
}

// ---------------------------------------------------------------------------------------------
// TAbstractImageList

int TAbstractImageList::Add(std::unique_ptr<TAbstractImage> image)
{
    // The image must not be null, because searches and copies dereference each entry without a
    // test.
    Items.push_back(std::move(image));
    return Count() - 1;
}

TAbstractImage* TAbstractImageList::GetItem(int index) const
{
    CheckIndex(index, Count(), "BitmapCache.TAbstractImageList.GetItem");
    // The list keeps ownership. The pointer survives later additions, but not the deletion of its
    // item.
    return Items[static_cast<size_t>(index)].get();
}

void TAbstractImageList::Delete(int index)
{
    CheckIndex(index, Count(), "BitmapCache.TAbstractImageList.Delete");
    // Later items move down by one, so indexes kept by a caller are out of date.
    Items.erase(Items.begin() + index);
}

std::unique_ptr<TAbstractImage> TAbstractImageList::Extract(int index)
{
    CheckIndex(index, Count(), "BitmapCache.TAbstractImageList.Extract");
    // Moving the pointer out first leaves an empty slot, so the erase does not free the item.
    std::unique_ptr<TAbstractImage> item = std::move(Items[static_cast<size_t>(index)]);
    Items.erase(Items.begin() + index);
    return item;
}

int TAbstractImageList::IndexOfMatch(const TAbstractImage& image) const
{
    // The list's item is asked, not the given image, so the kind held in the list decides what
    // counts as equal.
    for (int i = 0; i < Count(); ++i)
        if (Items[static_cast<size_t>(i)]->Matches(image))
            return i;
    return -1;
}

std::unique_ptr<TAbstractImageList> TAbstractImageList::NewList() const
{
    return std::make_unique<TAbstractImageList>();
}

std::unique_ptr<TAbstractImageList> TAbstractImageList::CopyFiltered(const TImageFilter& filter,
                                                                     intptr_t userValue) const
{
    auto result = std::make_unique<TAbstractImageList>();
    for (const auto& item : Items) {
        // Preset anew for each item, so a filter needs to act just on those it rejects. An empty
        // filter must not be called, as std::function would throw.
        bool accept = true;
        if (filter)
            filter(userValue, *item, accept);
        if (accept)
            result->Add(item->Clone());
    }
    return result;
}

void TAbstractImageList::AddClones(TAbstractImageList& other, bool skipExisting, bool removeExisting)
{
    if (&other == this)
        return; // would clone its own clones without end
    int i = 0;
    while (i < other.Count()) {
        TAbstractImage& item = *other.Items[static_cast<size_t>(i)];
        // Clones join this list as the loop runs, so a second file item with the same name in the
        // other list is found as existing too.
        if (skipExisting && IndexOfMatch(item) >= 0) {
            if (removeExisting) {
                other.Delete(i);
                // The next item has moved into slot i, so i must stay. If this list holds A and
                // the other A and B, A is deleted, then B is cloned from slot 0.
                continue;
            }
        } else {
            Add(item.Clone());
        }
        ++i;
    }
}

QStringList TAbstractImageList::FileNames() const
{
    QStringList names;
    // Other kinds are left out, so a position in the result need not be the item's index in the
    // list.
    for (const auto& item : Items)
        if (const auto* file = dynamic_cast<const TAbstractFileImage*>(item.get()))
            names << file->GetFileName();
    return names;
}

QStringList TAbstractImageList::FileNamesSorted() const
{
    QStringList names = FileNames();
    // Names that differ just in case compare as equal, and the stable sort leaves them in list
    // order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

void TAbstractImageList::ClearMarks()
{
    for (const auto& item : Items)
        if (auto* file = dynamic_cast<TAbstractFileImage*>(item.get()))
            file->Marked = false;
}

// ---------------------------------------------------------------------------------------------
// TFileList

void TFileList::AddFile(const QString& path, double date)
{
    Items.push_back({path, date});
}

void TFileList::Add(const QString& path)
{
    Items.push_back({path, std::nullopt});
}

const QString& TFileList::GetString(int index) const
{
    CheckIndex(index, Count(), "BitmapCache.TFileList.GetString");
    // The reference points into the vector, so adding or deleting entries can invalidate it.
    return Items[static_cast<size_t>(index)].Path;
}

double TFileList::GetDate(int index) const
{
    CheckIndex(index, Count(), "BitmapCache.TFileList.GetDate");
    const auto& date = Items[static_cast<size_t>(index)].Date;
    // An absent date is stored as an empty optional and becomes -1 here, so 0 remains usable as a
    // real date.
    return date ? *date : -1;
}

void TFileList::Delete(int index)
{
    CheckIndex(index, Count(), "BitmapCache.TFileList.Delete");
    Items.erase(Items.begin() + index);
}

QStringList TFileList::Strings() const
{
    QStringList result;
    result.reserve(Count());
    for (const auto& item : Items)
        result << item.Path;
    return result;
}

} // namespace woc
