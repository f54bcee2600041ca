/*
 * Sorts a list of pictures, cuts it into captioned groups and manages the header widgets a grid
 * shows above them. Regroup reads each item's values once into TItemData, orders the items by
 * group criterion and then by sort criterion, opens a group wherever the key or cluster number
 * changes, and writes the order and the group pointers back. The cut compares neighbours only, so
 * the comparison and the keys must rest on the same values. Headers are created on request from a
 * pool of frames, and a released frame waits there for another group.
 */
#include "browser/folders/group_images_engine.h"

#include "app/core/language_texts.h"
#include "browser/grid/image_info.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/form_config.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_clustering.h"
#include "model/elements/model_helpers.h"

#include <QCollator>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace woc {

namespace {

constexpr int kHeaderWidth = 258;
constexpr int kHeaderHeight = 31;
constexpr char kOtherPictures[] = "Other pictures";
constexpr char kAutoRotatable[] = "Auto-rotatable pictures";
// 31 Dec 9999 23:59:59.999 as days: above every real date.
constexpr double kLatestDate = 2958465.99999999;

// A caption of the language texts (the built-in text while they hold none).
QByteArray CaptionText(const char* key)
{
    return LanguageTextOrKey(QByteArray(key)).toUtf8();
}

// A caption with placeholders from the language texts; a text whose placeholders do not fit
// the values falls back to the built-in one.
QByteArray FormatCaption(const char* key, const TVarRecArray& args)
{
    try {
        return FormatUtf8(CaptionText(key), args);
    } catch (const std::exception&) {
        return FormatUtf8(QByteArray(key), args);
    }
}

QString FormatWideCaption(const char* key, const TVarRecArray& args)
{
    try {
        return FormatWide(LanguageTextOrKey(QByteArray(key)), args);
    } catch (const std::exception&) {
        return FormatWide(QString::fromUtf8(key), args);
    }
}

// Milliseconds: dates "equal within one millisecond" compare equal, and the order stays a
// strict weak one.
int64_t DateMillis(double days)
{
    // Whole milliseconds make equality transitive, which a tolerance test on doubles would not be,
    // and sorting needs that. Half past day 45000, 45000.5, becomes 3888043200000.
    return Round64(days * 86400000.0);
}

int Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

int CompareDoubles(double a, double b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

QString FolderOf(const QString& path)
{
    // "/a/b.jpg" gives "/a" and "/b.jpg" gives "/", which keeps the root apart from a bare "b.jpg"
    // with its empty folder.
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut < 0)
        return {};
    return cut == 0 ? QStringLiteral("/") : path.left(cut);
}

QString NameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

int DayKey(double days)
{
    // The whole part is the day: 45000.2 and 45000.9 both give 45000. Dates below 1 give 0, which
    // stands for unknown.
    const double day = std::floor(days);
    return day > 0 ? static_cast<int>(day) : 0;
}

int YearKey(double days)
{
    // The limit differs from DayKey: a date of 0.5 has no day there but does have a year here.
    return days > 0 ? DaysToDateTime(days).date().year() : 0;
}

QByteArray ShortDate(int day, const QLocale& locale)
{
    if (day <= 0)
        return CaptionText(kUnknownCaption);
    return WideToUtf8(locale.toString(DaysToDateTime(day).date(), QLocale::ShortFormat));
}

// Group criteria that read the metadata.
bool GroupNeedsMeta(uint8_t criterion)
{
    // Criterion 9 is absent because it reads the sides of the picture object. The cluster criteria
    // 10 to 12 are absent although Regroup loads metadata for them: once clustered, items compare
    // by cluster number, and a missing entry must not move an item out of its cluster.
    switch (criterion) {
    case 3: case 5: case 6: case 7: case 8: case 13: case 14: return true;
    default: return false;
    }
}

bool FormsGroups(uint8_t criterion)
{
    // For other values, such as 2 and 4, the comparison by group yields 0, so Regroup sorts by the
    // sort criterion alone and opens no group.
    return criterion == 1 || criterion == 3 || (criterion >= 5 && criterion <= 14);
}

bool IsCluster(uint8_t criterion)
{
    return criterion >= 10 && criterion <= 12;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Metadata and item lists

std::optional<TGroupingMetaData> TDatabaseGroupingMetaSource::GetMetaData(const QString& fileName, double fileDate)
{
    TMetaDataRef entry;
    try {
        entry = GetMetaDataSource()->GetValidMetaData(fileName, true, fileDate);
    } catch (const std::exception&) {
        return std::nullopt; // an unreadable file groups like one without metadata
    }
    if (!entry)
        return std::nullopt;
    TGroupingMetaData meta;
    meta.FileDate = entry->FileDate;
    meta.ExifDate = entry->ExifDate;
    meta.Camera = entry->Camera;
    meta.Width = entry->Width;
    meta.Height = entry->Height;
    meta.FileSize = entry->FileSize;
    meta.Orientation = entry->Orientation;
    return meta;
}

int TImageInfoListItems::Count() const
{
    return Cells.Count();
}

TGroupedObject* TImageInfoListItems::Item(int index) const
{
    return Cells.Get(index);
}

void TImageInfoListItems::Reorder(const std::vector<TGroupedObject*>& order)
{
    // The cells are taken out from the end and then reversed back into their old order. Each stays
    // owned by a unique_ptr throughout, so the items keep their addresses and pointers to them
    // remain valid.
    std::vector<std::unique_ptr<TImageInfo>> original;
    while (Cells.Count() > 0)
        original.push_back(Cells.Extract(Cells.Count() - 1));
    std::reverse(original.begin(), original.end());
    std::unordered_map<const TGroupedObject*, size_t> index;
    for (size_t i = 0; i < original.size(); ++i)
        index.emplace(original[i].get(), i);
    // Moving a cell out leaves a null behind, so an item named twice is added once. Pointers that
    // are not in the list are passed over.
    for (TGroupedObject* item : order) {
        const auto it = index.find(item);
        if (it != index.end() && original[it->second])
            Cells.Add(std::move(original[it->second]));
    }
    // Anything the order missed stays, after the rest, in its old order.
    for (auto& cell : original)
        if (cell)
            Cells.Add(std::move(cell));
}

// ---------------------------------------------------------------------------------------------
// Captions

int64_t AspectRatioKey(int64_t width, int64_t height)
{
    if (height <= 0)
        return 0;
    // Hundredths, cut off rather than rounded: 6000 x 4000 gives 150, 3872 x 2592 (1.4938) gives
    // 149, and 3000 x 4000 gives 75.
    return static_cast<int64_t>(static_cast<double>(width) / static_cast<double>(height) * 100.0);
}

QByteArray AspectRatioCaption(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return CaptionText(kUnknownCaption);
    // Looks for the fraction n:i with i up to 9 that lies nearest to long side over short side.
    // For 4000 x 3000, i = 1 gives 1:1 (off by 0.33), i = 2 gives 3:2 (off by 0.17), and i = 3
    // gives 4:3 exactly and ends the loop.
    const double s = static_cast<double>(std::min(width, height));
    const double l = static_cast<double>(std::max(width, height));
    double best = 2147483647.0;
    int64_t bestN = 1;
    int bestI = 1;
    for (int i = 1; i <= 9; ++i) {
        const int64_t n = Round64(l * i / s);
        const double d = std::fabs(static_cast<double>(n) / i - l / s);
        // Strictly smaller, so of equal fractions the first and shortest stays: 3872 x 2592 keeps
        // 3:2 when 6:4 and 9:6 turn up later.
        if (d < best) {
            best = d;
            bestN = n;
            bestI = i;
        }
        if (d == 0)
            break;
    }
    // The search worked on long over short; here the numbers go back to width:height, so 3000 x
    // 4000 reads 3:4. A square takes the second road and reads 1:1 either way.
    if (width > height)
        return FormatUtf8("%d:%d", {bestN, bestI});
    return FormatUtf8("%d:%d", {bestI, bestN});
}

QByteArray OccasionCaption(const std::vector<double>& dates, const QLocale& locale)
{
    double minimum = kLatestDate;
    double maximum = 0;
    for (double date : dates) {
        minimum = std::min(minimum, date);
        maximum = std::max(maximum, date);
    }
    // One date of 0 or less makes the whole range unknown, even when the other dates are good.
    if (dates.empty() || minimum <= 0)
        return CaptionText(kUnknownCaption);
    const QDateTime first = DaysToDateTime(minimum);
    const QDateTime last = DaysToDateTime(maximum);
    const QString a = locale.toString(first, QLocale::ShortFormat);
    const QString b = locale.toString(last, QLocale::ShortFormat);
    // The texts are compared, not the dates, so a range whose ends differ only in what the short
    // format leaves out is shown as a single moment.
    if (a == b)
        return WideToUtf8(b);
    // A range over several days names both ends in full. Within one day the date is written once,
    // followed by the two times.
    if (first.date() != last.date())
        return WideToUtf8(FormatWideCaption("von %s bis %s", {a, b}));
    return WideToUtf8(locale.toString(first.date(), QLocale::ShortFormat) + u' ' +
                      FormatWideCaption("von %s bis %s", {locale.toString(first.time(), QLocale::ShortFormat),
                                                                   locale.toString(last.time(), QLocale::ShortFormat)}));
}

QByteArray FileSizeRangeCaption(const std::vector<int64_t>& sizes)
{
    if (sizes.empty())
        return CaptionText(kUnknownCaption);
    const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
    const int64_t minimum = *lo;
    const int64_t maximum = *hi;
    // Rounded to the nearest KB: 3000 bytes are 2.93 and show as 3.
    const auto kb = [](int64_t bytes) { return Round64(static_cast<double>(bytes) / 1024.0); };
    // The unit is chosen for each end by itself, with 1024 bytes as the limit. 2000 and 2100 bytes
    // both round to 2 and give "2 KB"; 500 and 3000 bytes give a range from 500 Byte to 3 KB.
    if (maximum >= 1024 && minimum >= 1024) {
        if (kb(minimum) == kb(maximum))
            return FormatCaption("%d KB", {kb(maximum)});
        return FormatCaption("von %d KB bis %d KB", {kb(minimum), kb(maximum)});
    }
    if (maximum >= 1024)
        return FormatCaption("von %d Byte bis %d KB", {minimum, kb(maximum)});
    if (minimum == maximum)
        return FormatCaption("%d Bytes", {minimum});
    return FormatCaption("von %d Byte bis %d Byte", {minimum, maximum});
}

QByteArray MegapixelRangeCaption(const std::vector<std::pair<int64_t, int64_t>>& sides)
{
    if (sides.empty())
        return CaptionText(kUnknownCaption);
    int64_t minimum = INT64_MAX;
    int64_t maximum = INT64_MIN;
    // Cut to hundredths before comparing: 3872 x 2592 is 10.036 megapixels and counts as 1003.
    for (const auto& [width, height] : sides) {
        // Hundredths of a megapixel.
        const auto v = static_cast<int64_t>(static_cast<double>(width) / 10000.0 * static_cast<double>(height));
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
    const double low = static_cast<double>(minimum) / 100.0;
    const double high = static_cast<double>(maximum) / 100.0;
    // A spread of up to about a tenth is not worth a range at one decimal: 10.03 and 10.10 give
    // the single value 10.0, while 10.03 and 12.00 give a range from 10.0 to 12.0.
    if (high - low > 0.1)
        return FormatCaption("von %.1f bis %.1f Megapixel", {low, high});
    return FormatCaption("%.1f Megapixel", {low});
}

// ---------------------------------------------------------------------------------------------
// The header frame

EGroupHeaderParent::EGroupHeaderParent()
    : EWOCException(MessageOnly{}, QByteArrayLiteral("CreateHeaderControl. Parent must by TImageView."))
{
}

TGroupHeaderFrame::TGroupHeaderFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupHeaderFrame"));
    MarkAsFrame(this, QStringLiteral("TGroupHeaderFrame"));
    resize(kHeaderWidth, kHeaderHeight);
    ECPanel1 = new TECPanel(this);
    ECPanel1->setObjectName(QStringLiteral("ECPanel1"));
    ECPanel1->SetStyle("IVGroupHeader");
    ECPanel1->SetFillCenter(true);
    HeadLabel = new TECLabel(ECPanel1);
    HeadLabel->setObjectName(QStringLiteral("HeadLabel"));
    HeadLabel->SetStyle("IVGroupHeader");
    // The panel and the label cover the frame and receive the mouse presses themselves, so the
    // frame listens on both.
    ECPanel1->installEventFilter(this);
    HeadLabel->installEventFilter(this);
    // The stored layout may restyle the controls and resize the frame (the header height).
    ApplyStoredFormLayout(this, 3);
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // placed here by hand. Null is fine as the handler does not read its argument.
    resizeEvent(nullptr);
}

void TGroupHeaderFrame::resizeEvent(QResizeEvent* /*event*/)
{
    // The panel fills the frame; the label spans it and sits in its middle.
    ECPanel1->setGeometry(rect());
    // Limited to the frame's height, so the offset below cannot become negative. In a frame 31
    // high, a font height of 16 gives a label 18 high at y = 6.
    const int textHeight = std::min(height(), HeadLabel->fontMetrics().height() + 2);
    HeadLabel->setGeometry(0, (height() - textHeight) / 2, width(), textHeight);
}

bool TGroupHeaderFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        try {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            Shape1MouseDown(watched, mouse->button(), mouse->modifiers(), at.x(), at.y());
        } catch (...) {
            ReportHandlerException("TGroupHeaderFrame");
        }
        // The press ends here, also after an exception: neither the panel nor the label handles it
        // a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Selects the pictures of the group by a press on its header. With Ctrl, whatever the button, the
// group goes in or out as a whole. A plain left press replaces the selection with the group. Other
// presses leave the selection as it is. A frame waiting in the pool has no Group, so a press on it
// does nothing.
void TGroupHeaderFrame::Shape1MouseDown(QObject* /*sender*/, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                        int /*x*/, int /*y*/)
{
    if (View.isNull() || Group == nullptr || Group->Items.empty())
        return;
    TImageInfoSelectedList& selection = View->GetSelection();
    const auto cellOf = [](TGroupedObject* item) { return dynamic_cast<TImageInfo*>(item); };
    // Clearing and adding many cells is bracketed as one update; each BeginUpdate needs the
    // EndUpdate at the end, so no return may be put in between.
    selection.BeginUpdate();
    if (shift & Qt::ControlModifier) {
        const TImageInfo* first = cellOf(Group->Items.front());
        // The first picture decides for the whole group: if it is selected and the second is not,
        // both end up unselected.
        const bool remove = first != nullptr && first->Selected;
        for (TGroupedObject* item : Group->Items) {
            if (TImageInfo* cell = cellOf(item))
                remove ? static_cast<void>(selection.Remove(cell)) : static_cast<void>(selection.Add(cell));
        }
    } else if (button == Qt::LeftButton && shift == Qt::NoModifier) {
        selection.Clear();
        for (TGroupedObject* item : Group->Items)
            if (TImageInfo* cell = cellOf(item))
                selection.Add(cell);
    }
    selection.EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// The engine

// What one item is compared and grouped by, read once per regroup.
struct TGroupImagesEngine::TItemData {
    TGroupedObject* Item = nullptr;
    const TAbstractImage* Image = nullptr;
    QString FileName;
    double FileDate = 0;     // of the picture object
    int64_t Width = 0;       // of the picture object
    int64_t Height = 0;
    // Empty when no criterion in use needs metadata, when the item has no file name, or when the
    // source has no entry for it.
    std::optional<TGroupingMetaData> Meta;
    // Filled under group criterion 1, and the name key under sort criterion 3. The comparison
    // reads them without a test, so the conditions in Regroup and the cases in the comparison must
    // change together.
    std::optional<QCollatorSortKey> FolderKey;
    std::optional<QCollatorSortKey> NameKey;
    QString Folder;
    int Year = 0;            // of the metadata's file date (criterion 7); 0 when unknown
};

namespace {

// The four criteria by value: the comparison carries them itself, so sorts on several threads or
// nested regroups never see each other's settings.
template <class TData>
class TItemComparison {
public:
    TItemComparison(uint8_t group, uint8_t groupOrder, uint8_t sort, uint8_t sortOrder)
        : Group(group), GroupOrder(groupOrder), Sort(sort), SortOrder(sortOrder)
    {
    }

    int operator()(const TData& a, const TData& b) const
    {
        // Two items showing the same picture object tie and keep their order. Items without a
        // picture are not taken as equal for that reason.
        if (a.Image != nullptr && a.Image == b.Image)
            return 0;
        // The group criterion decides first, which brings the members of a group next to each
        // other; the sort criterion orders them inside it.
        const int byGroup = CompareGroup(a, b);
        if (byGroup != 0)
            return byGroup;
        return CompareSort(a, b);
    }

private:
    // Pictures without what a criterion reads come first, whatever the order.
    static int ByPresence(bool hasA, bool hasB)
    {
        if (hasA == hasB)
            return 0;
        return hasA ? 1 : -1;
    }

    int CompareGroup(const TData& a, const TData& b) const
    {
        // This returns before the order is reversed below, so GroupByKeys meets the items without
        // metadata at the front in both directions. Two such items tie here and go on to the sort
        // criterion.
        if (GroupNeedsMeta(Group)) {
            if (!a.Meta || !b.Meta)
                return ByPresence(a.Meta.has_value(), b.Meta.has_value());
        }
        int result = 0;
        switch (Group) {
        case 1: result = a.FolderKey->compare(*b.FolderKey); break;
        case 3: result = CompareDoubles(a.Meta->Rating, b.Meta->Rating); break;
        // Compared in whole KB, as in the group key: 2048 and 3000 bytes are both 2, so they tie
        // and the sort criterion orders them.
        case 5: result = Sign(a.Meta->FileSize / 1024 - b.Meta->FileSize / 1024); break;
        case 6: result = Sign(a.Meta->Camera.trimmed().compare(b.Meta->Camera.trimmed())); break;
        case 7: result = Sign(a.Year - b.Year); break;
        case 8: result = Sign(DayKey(DayOf8(*a.Meta)) - DayKey(DayOf8(*b.Meta))); break;
        case 9: result = Sign(AspectRatioKey(a.Width, a.Height) - AspectRatioKey(b.Width, b.Height)); break;
        // Widened to 64 bits before subtracting, so that numbers far apart cannot overflow and
        // turn the sign around.
        case 10: case 11: case 12: result = Sign(int64_t(a.Item->ClusterNumber) - b.Item->ClusterNumber); break;
        case 13: result = Sign(DayKey(a.Meta->ExifDate) - DayKey(b.Meta->ExifDate)); break;
        // The operands are swapped: in ascending order the higher orientation values come first
        // and the upright pictures last.
        case 14: result = Sign(int64_t(OrientationKey(b.Meta->Orientation)) - OrientationKey(a.Meta->Orientation)); break;
        default: return 0;
        }
        // This reverses the order of the groups only; the order inside a group has its own setting
        // in CompareSort.
        return GroupOrder == 2 ? -result : result;
    }

    int CompareSort(const TData& a, const TData& b) const
    {
        // The same range stands in Regroup, which loads metadata for it. A criterion added in one
        // place must be added in the other, or its items would all count as lacking metadata.
        const bool needsMeta = Sort == 1 || (Sort >= 4 && Sort <= 8);
        if (needsMeta && (!a.Meta || !b.Meta))
            return ByPresence(a.Meta.has_value(), b.Meta.has_value());
        int result = 0;
        switch (Sort) {
        case 1: result = Sign(DateMillis(a.Meta->ExifDate) - DateMillis(b.Meta->ExifDate)); break;
        case 2: result = Sign(DateMillis(a.FileDate) - DateMillis(b.FileDate)); break;
        case 3: result = a.NameKey->compare(*b.NameKey); break;
        case 4:
            // The product is formed in 64 bits: 60000 x 60000 is 3600000000, more than a signed
            // 32-bit number holds.
            result = Sign(int64_t(a.Meta->Width) * a.Meta->Height - int64_t(b.Meta->Width) * b.Meta->Height);
            break;
        case 5: result = Sign(a.Meta->FileSize - b.Meta->FileSize); break;
        case 6: result = Sign(a.Meta->Camera.compare(b.Meta->Camera)); break;
        case 7: {
            // A height near 0 has no ratio: such pictures come first, as without metadata.
            const bool hasA = std::fabs(double(a.Meta->Height)) >= 0.01;
            const bool hasB = std::fabs(double(b.Meta->Height)) >= 0.01;
            // This return also keeps the division below from meeting a height of 0.
            if (!hasA || !hasB)
                return ByPresence(hasA, hasB);
            result = CompareDoubles(double(a.Meta->Width) / a.Meta->Height, double(b.Meta->Width) / b.Meta->Height);
            break;
        }
        case 8: result = Sign(int64_t(a.Meta->Orientation) - b.Meta->Orientation); break;
        default: return 0;
        }
        return SortOrder == 2 ? -result : result;
    }

    static double DayOf8(const TGroupingMetaData& meta)
    {
        // The EXIF date counts from day 1 on; below that the file date stands in. GroupByKeys
        // makes the same choice for the key, and the two must agree or one day would fall into
        // several groups.
        return DayKey(meta.ExifDate) > 0 ? meta.ExifDate : meta.FileDate;
    }
    // 0 and 1 both mean "upright": one group, and the sort criterion orders them together.
    static int32_t OrientationKey(int32_t value) { return value < 2 ? 1 : value; }

    uint8_t Group;
    uint8_t GroupOrder;
    uint8_t Sort;
    uint8_t SortOrder;
};

// Where a new group begins and what it is called: the key and caption of an item.
struct TWalkKey {
    bool Known = false; // false: the item lacks what the criterion reads
    // Key decides where a group begins, Caption what it is called. For a day the key is the day
    // number, say 45000, and the caption the date in the locale's short format.
    QByteArray Key;
    QByteArray Caption;
};

} // namespace

// The template is a frame without a parent that has gone through the stored layout, so
// GetHeaderHeight can answer before any group has a header.
TGroupImagesEngine::TGroupImagesEngine() : HeaderTemplate(std::make_unique<TGroupHeaderFrame>()) {}

TGroupImagesEngine::~TGroupImagesEngine()
{
    // The groups free their header controls; the pool only watches them. Images stays the
    // owner's.
    Groups.clear();
}

IGroupingMetaSource& TGroupImagesEngine::Meta()
{
    return MetaSource != nullptr ? *MetaSource : DatabaseMeta;
}

TGroup* TGroupImagesEngine::GetGroup(int index) const
{
    if (index < 0 || index >= GroupCount())
        return nullptr;
    return Groups[static_cast<size_t>(index)].get();
}

void TGroupImagesEngine::ClearGroups()
{
    // The items point into Groups, so their pointers are reset while the groups still exist.
    if (Images != nullptr)
        for (int i = 0; i < Images->Count(); ++i)
            if (TGroupedObject* item = Images->Item(i))
                item->Group = nullptr;
    Groups.clear();
}

void TGroupImagesEngine::Regroup()
{
    // While suspended, the old groups and the old order stay in place and OnGrouped is not called.
    if (Suspended != 0)
        return;
    // The old groups must be gone before new ones are built: both grouping methods take an empty
    // Groups as the sign that the first item opens a group.
    ClearGroups();
    if (Images != nullptr && Images->Count() > 0 && IsGrouping()) {
        std::vector<TItemData> data;
        data.reserve(static_cast<size_t>(Images->Count()));
        // Metadata is asked for once per file, so it is skipped when neither criterion reads it;
        // grouping by folder and sorting by name gets by without.
        const bool needsMeta = GroupNeedsMeta(GroupCriterionValue) || SortCriterionValue == 1 ||
                               (SortCriterionValue >= 4 && SortCriterionValue <= 8) || IsCluster(GroupCriterionValue);
        // Sort keys are made once per item and then compared cheaply in the sort. Letter case is
        // ignored, and digits compare as characters, so "img_10" comes before "img_2".
        QCollator collator(Locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (int i = 0; i < Images->Count(); ++i) {
            TItemData d;
            d.Item = Images->Item(i);
            d.Image = d.Item != nullptr ? d.Item->GetImageData() : nullptr;
            if (d.Image != nullptr) {
                d.Width = d.Image->Width;
                d.Height = d.Image->Height;
            }
            // A picture that does not come from a file keeps an empty name and the date 0, and is
            // not looked up in the metadata source.
            if (const auto* file = dynamic_cast<const TAbstractFileImage*>(d.Image)) {
                d.FileName = file->GetFileName();
                d.FileDate = file->GetFileDate();
            }
            if (needsMeta && !d.FileName.isEmpty())
                d.Meta = Meta().GetMetaData(d.FileName, d.FileDate);
            d.Folder = FolderOf(d.FileName);
            if (GroupCriterionValue == 1)
                d.FolderKey = collator.sortKey(d.Folder);
            if (SortCriterionValue == 3)
                d.NameKey = collator.sortKey(NameOf(d.FileName));
            if (GroupCriterionValue == 7 && d.Meta)
                d.Year = YearKey(d.Meta->FileDate); // a date conversion is dear: once per item
            data.push_back(std::move(d));
        }
        // Clusters need their numbers before the items can be sorted by them, so GroupByClusters
        // does its own sorting. The other criteria sort first and then cut.
        if (IsCluster(GroupCriterionValue)) {
            GroupByClusters(data);
        } else {
            SortItems(data);
            if (FormsGroups(GroupCriterionValue))
                GroupByKeys(data);
        }
        Publish(data);
    }
    // Also after clearing: the grid lays itself out again without the old groups.
    if (OnGrouped)
        OnGrouped(this);
}

void TGroupImagesEngine::SortItems(std::vector<TItemData>& data) const
{
    const TItemComparison<TItemData> compare(GroupCriterionValue, GroupOrderValue, SortCriterionValue, SortOrderValue);
    // Items that tie keep the order they have in the list. As Publish writes each result back,
    // regrouping with the same settings does not shuffle them.
    std::stable_sort(data.begin(), data.end(), [&compare](const TItemData& a, const TItemData& b) { return compare(a, b) < 0; });
}

void TGroupImagesEngine::GroupByKeys(std::vector<TItemData>& data)
{
    const uint8_t criterion = GroupCriterionValue;
    const auto walkKey = [&](const TItemData& d) {
        TWalkKey k;
        // Known stays false: such an item has no key of its own to open a group with.
        if (GroupNeedsMeta(criterion) && !d.Meta)
            return k;
        k.Known = true;
        switch (criterion) {
        case 1: k.Key = WideToUtf8(d.Folder); k.Caption = k.Key; break;
        case 3: k.Key = QByteArray::number(double(d.Meta->Rating)); k.Caption = k.Key; break;
        // The same whole KB the comparison uses: 2048 and 3000 bytes both become "2K".
        case 5: k.Key = QByteArray::number(d.Meta->FileSize / 1024) + 'K'; k.Caption = k.Key; break;
        case 6: {
            k.Key = d.Meta->Camera.trimmed();
            // A blank camera name counts as known with an empty key, unlike an entry that is
            // missing; the two share a caption but not a group.
            k.Caption = k.Key.isEmpty() ? CaptionText(kUnknownCaption) : k.Key;
            break;
        }
        case 7: {
            const int year = d.Year;
            k.Key = QByteArray::number(year);
            k.Caption = year == 0 ? CaptionText(kUnknownCaption) : k.Key;
            break;
        }
        case 8: case 13: {
            const double date = criterion == 13 || DayKey(d.Meta->ExifDate) > 0 ? d.Meta->ExifDate : d.Meta->FileDate;
            const int day = DayKey(date);
            k.Key = QByteArray::number(day);
            k.Caption = ShortDate(day, Locale);
            break;
        }
        case 9: k.Key = QByteArray::number(AspectRatioKey(d.Width, d.Height)); k.Caption = AspectRatioCaption(d.Width, d.Height); break;
        case 14: {
            const bool upright = d.Meta->Orientation < 2;
            // Values below 2 share the key 1, matching OrientationKey in the comparison.
            k.Key = QByteArray::number(upright ? 1 : d.Meta->Orientation);
            k.Caption = CaptionText(upright ? kOtherPictures : kAutoRotatable);
            break;
        }
        default: break;
        }
        return k;
    };

    // Tells "no key seen yet" from an empty previous key, which a blank camera name produces.
    bool havePrevious = false;
    QByteArray previousKey;
    for (TItemData& d : data) {
        const TWalkKey k = walkKey(d);
        // The first item opens a group even without a key; later items without one join the group
        // at the end. Cameras none, none, X, X, Y give three groups of 2, 2 and 1 pictures, the
        // first under the unknown caption.
        bool opens = Groups.empty();
        if (!opens && k.Known) {
            opens = !havePrevious || k.Key != previousKey;
            // Neighbouring ratio keys with the same caption (3872 x 2592, 6000 x 4000) share a group.
            if (opens && criterion == 9)
                opens = k.Caption != Groups.back()->Key;
        }
        if (opens) {
            auto group = std::make_unique<TGroup>();
            // The stored Key is the caption, not the comparison key; the test for criterion 9
            // above relies on that. Keys 149 and 150 both read 3:2 and so stay in one group.
            group->Key = k.Known ? k.Caption : CaptionText(kUnknownCaption);
            group->Caption = group->Key;
            Groups.push_back(std::move(group));
        }
        if (k.Known) {
            havePrevious = true;
            // Updated even when no group was opened, so after 149 and 150 the next item is
            // compared with 150.
            previousKey = k.Key;
        }
        Groups.back()->Items.push_back(d.Item);
    }
}

void TGroupImagesEngine::GroupByClusters(std::vector<TItemData>& data)
{
    TPhotoFileListEx photos;
    for (TItemData& d : data) {
        // Items that the clustering does not hand back keep -1 and gather in one group of their
        // own.
        d.Item->ClusterNumber = -1;
        auto record = std::make_unique<TPhotoFileDataEx>();
        record->FileName = d.FileName;
        record->OriginalName = d.FileName;
        // The clustering works on copies; this pointer leads from a returned record back to its
        // item.
        record->Data = d.Item;
        if (d.Meta) {
            record->Date = d.Meta->ExifDate != 0 ? d.Meta->ExifDate : d.Meta->FileDate;
            // The record takes the low 32 bits of the size. The captions below read the full size
            // from the metadata.
            record->FileSize = static_cast<uint32_t>(static_cast<uint64_t>(d.Meta->FileSize) & 0xFFFFFFFFU);
            const double width = d.Meta->Width;
            const double height = d.Meta->Height;
            // Without a usable height the ratio is -1, which no real picture has, and the division
            // by 0 is avoided.
            record->AspectRatio = height <= 0.0001 ? -1.0F : static_cast<float>(width / height);
            record->Megapixels = static_cast<float>(height * width / 1000000.0);
        }
        photos.AddCopy(*record);
    }
    // Sort first: the folders of the pictures do not split the clusters.
    TOstrevoClustering clustering(photos, static_cast<uint8_t>(GroupCriterionValue - 10), true, ClusterThreshold,
                                  ClusterParameter);
    // The criteria 10, 11 and 12 were passed on as 0, 1 and 2. If the result is null, every item
    // keeps -1 and all of them form one group.
    if (TPhotoFileListEx* clustered = clustering.Execute()) {
        for (int i = 0; i < clustered->Count(); ++i) {
            const TPhotoFileDataEx* record = clustered->GetItem(i);
            if (record != nullptr && record->Data != nullptr)
                static_cast<TGroupedObject*>(record->Data)->ClusterNumber = record->ClusterNumber;
        }
    }
    // The comparison reads the cluster numbers just written, so this sort has to follow them. It
    // brings the members of a cluster together.
    SortItems(data);

    int32_t previous = 0;
    // Runs parallel to Groups, one entry for each. It holds pointers into data, which must not be
    // sorted or grown from here on.
    std::vector<std::vector<const TItemData*>> members;
    for (const TItemData& d : data) {
        // Sorted numbers -1, 0, 0, 1 give three groups. The start value of previous does not
        // matter, as an empty Groups is tested first.
        if (Groups.empty() || d.Item->ClusterNumber != previous) {
            auto group = std::make_unique<TGroup>();
            group->Key = QByteArray::number(d.Item->ClusterNumber);
            Groups.push_back(std::move(group));
            members.emplace_back();
        }
        previous = d.Item->ClusterNumber;
        Groups.back()->Items.push_back(d.Item);
        members.back().push_back(&d);
    }
    // The captions describe ranges over all members, so they are made once the groups are
    // complete. A group in which no member has the needed values gets the unknown caption.
    for (size_t g = 0; g < Groups.size(); ++g) {
        QByteArray caption;
        switch (GroupCriterionValue) {
        case 10: {
            std::vector<double> dates;
            for (const TItemData* d : members[g])
                if (d->Meta)
                    dates.push_back(d->Meta->ExifDate > 0 ? d->Meta->ExifDate : d->Meta->FileDate);
            caption = OccasionCaption(dates, Locale);
            break;
        }
        case 11: {
            std::vector<int64_t> sizes;
            for (const TItemData* d : members[g])
                if (d->Meta)
                    sizes.push_back(d->Meta->FileSize);
            caption = FileSizeRangeCaption(sizes);
            break;
        }
        // This is criterion 12: the sides come from the picture objects, so members without
        // metadata count as well.
        default: {
            std::vector<std::pair<int64_t, int64_t>> sides;
            for (const TItemData* d : members[g])
                if (d->Image != nullptr)
                    sides.emplace_back(d->Width, d->Height);
            caption = MegapixelRangeCaption(sides);
            break;
        }
        }
        // The cluster number served as a provisional key and gives way to the caption here.
        Groups[g]->Key = caption;
        Groups[g]->Caption = caption;
    }
}

void TGroupImagesEngine::Publish(const std::vector<TItemData>& data)
{
    std::vector<TGroupedObject*> order;
    order.reserve(data.size());
    for (const TItemData& d : data)
        order.push_back(d.Item);
    Images->Reorder(order);
    // Each group is a separate heap object, so these pointers hold until ClearGroups resets them;
    // moving the unique_ptrs inside the vector does not affect them.
    for (const auto& group : Groups)
        for (TGroupedObject* item : group->Items)
            item->Group = group.get();
}

int TGroupImagesEngine::RowsBeforeGroup(int group, int columns) const
{
    // The grid may ask before it has a width; at least one column avoids a division by 0.
    columns = std::max(columns, 1);
    int rows = 0;
    const int last = std::min(group, GroupCount());
    for (int g = 0; g < last; ++g) {
        const int count = static_cast<int>(Groups[static_cast<size_t>(g)]->Items.size());
        // Rounded up, as each group starts on a new row: 7 pictures in 3 columns take (7 + 2) / 3
        // = 3 rows. With groups of 7, 2 and 4 pictures, 3 + 1 = 4 rows lie before group 2.
        rows += (count + columns - 1) / columns;
    }
    return rows;
}

int TGroupImagesEngine::GroupOfRow(int row, int columns) const
{
    columns = std::max(columns, 1);
    int rows = 0;
    for (int g = 0; g < GroupCount(); ++g) {
        const int count = static_cast<int>(Groups[static_cast<size_t>(g)]->Items.size());
        rows += (count + columns - 1) / columns;
        // The sum counts the rows up to and including this group. With groups of 7, 2 and 4 in 3
        // columns the sums are 3, 4 and 6: row 3 belongs to group 1, and row 6 lies past the end
        // and gives -1.
        if (rows > row)
            return g;
    }
    return -1;
}

int TGroupImagesEngine::GetHeaderHeight(int /*group*/) const
{
    // One height serves all groups, so the argument is not needed.
    return HeaderTemplate->height();
}

QByteArray TGroupImagesEngine::GetGroupCaption(int group) const
{
    const TGroup* g = GetGroup(group);
    return g != nullptr ? g->Caption : QByteArray();
}

void TGroupImagesEngine::DoGroupClick(Qt::MouseButton button, Qt::KeyboardModifiers shift, int group, int x, int y)
{
    if (OnGroupClick)
        OnGroupClick(button, shift, group, x, y);
}

void TGroupImagesEngine::DrawGroupHeader(QPainter& painter, const QRect& rect, int group)
{
    // An installed handler replaces the built-in drawing completely.
    if (OnDrawGroupHeader) {
        OnDrawGroupHeader(painter, rect, group);
        return;
    }
    painter.save();
    painter.setPen(QPen(QColor(0, 0x80, 0), 1));
    painter.setBrush(QColor(0, 0, 0xFF));
    // A pen one wide draws its right and bottom lines just outside the given size, so the
    // rectangle is made one smaller to stay inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setClipRect(rect);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    const QFontMetrics metrics(painter.font());
    // drawText takes the baseline, so the ascent is added to put the top of the text 5 below the
    // edge.
    painter.drawText(rect.left() + 5, rect.top() + 5 + metrics.ascent(), Utf8ToWide(GetGroupCaption(group)));
    painter.restore();
}

std::vector<TGroupHeaderFrame*> TGroupImagesEngine::HeaderPoolFrames() const
{
    std::vector<TGroupHeaderFrame*> frames;
    // A frame destroyed along with its grid leaves a null pointer in the pool and is passed over.
    for (const auto& frame : HeaderPool)
        if (!frame.isNull())
            frames.push_back(frame.data());
    return frames;
}

void TGroupImagesEngine::CreateHeaderControl(QWidget* view, int group, const QRect& rect)
{
    TGroup* g = GetGroup(group);
    if (g == nullptr)
        return;
    auto* grid = dynamic_cast<TImageView*>(view);
    if (grid == nullptr)
        throw EGroupHeaderParent();
    // A group that already has a header keeps it, so calling this again just moves the frame and
    // renews its caption.
    auto* frame = qobject_cast<TGroupHeaderFrame*>(g->HeaderControl.data());
    if (frame == nullptr) {
        // Frames their groups freed are gone from the pool; only live free ones are reused.
        HeaderPool.erase(std::remove_if(HeaderPool.begin(), HeaderPool.end(),
                                        [](const QPointer<TGroupHeaderFrame>& f) { return f.isNull(); }),
                         HeaderPool.end());
        for (const auto& pooled : HeaderPool) {
            // A frame without a Group is free: RemoveHeaderControl clears that pointer and leaves
            // the frame in the pool.
            if (pooled->Group == nullptr) {
                frame = pooled.data();
                break;
            }
        }
        if (frame == nullptr) {
            frame = new TGroupHeaderFrame(grid);
            frame->hide();
            HeaderPool.emplace_back(frame);
        } else if (frame->parentWidget() != grid) {
            // A pooled frame may come from another grid. Qt hides a widget when its parent
            // changes; the show below brings it back.
            frame->setParent(grid);
        }
    }
    frame->HeadLabel->SetLabelCaption(g->Caption);
    frame->setGeometry(rect);
    // Marks the frame as taken, so the pool search does not hand it to a second group.
    frame->Group = g;
    frame->View = grid;
    frame->setToolTip(Utf8ToWide(g->Caption));
    frame->show();
    g->HeaderControl = frame;
}

void TGroupImagesEngine::RemoveHeaderControl(int group)
{
    TGroup* g = GetGroup(group);
    if (g == nullptr || g->HeaderControl.isNull())
        return;
    QWidget* control = g->HeaderControl.data();
    control->hide();
    // Parked above the top edge of the grid as well as hidden.
    control->move(control->x(), -100);
    if (auto* frame = qobject_cast<TGroupHeaderFrame*>(control))
        frame->Group = nullptr;
    // The group lets go of the frame before another group takes it over; a pointer left here would
    // tie two groups to one widget.
    g->HeaderControl.clear();
}

void TGroupImagesEngine::RemoveHeaderControls()
{
    for (int g = 0; g < GroupCount(); ++g)
        RemoveHeaderControl(g);
}

} // namespace woc
