/*
 * Keeps two fixed-size binary records as plain byte buffers and reads or writes their fields
 * through the offset constants and the Get and Put helpers of quillmar_layout. A caller fills a
 * request with a name, an area size, flags, parameter blocks and pictures, and hands out its raw
 * bytes. The answers are then read from the same buffer: a result value, an id and an embedded
 * layout record, which is copied out as an object of its own. Indexes are checked against the
 * record's capacity, while the stored counts are separate fields that the caller must keep in step
 * with the entries.
 */
#include "model/layout/quillmar_records.h"

#include <algorithm>
#include <cstring>

namespace woc {

namespace L = quillmar_layout;

// --- TQuillmarLayoutRecord --------------------------------------------------------------------

TQuillmarLayoutRecord::TQuillmarLayoutRecord() = default;

// The pointer must lead to at least Size readable bytes, because the copy has a fixed length and
// checks nothing.
TQuillmarLayoutRecord::TQuillmarLayoutRecord(const uint8_t* data)
{
    std::memcpy(m_bytes.data(), data, Size);
}

TQuillmarLayoutRecord TQuillmarLayoutRecord::FromBytes(const QByteArray& bytes)
{
    // The buffer starts out as zeros, so input shorter than the record leaves its remaining fields
    // zero, and empty input gives an all-zero record.
    TQuillmarLayoutRecord record;
    std::memcpy(record.m_bytes.data(), bytes.constData(), std::min<std::size_t>(Size, bytes.size()));
    return record;
}

int32_t TQuillmarLayoutRecord::RawEntryCount() const
{
    return L::GetI32(m_bytes.data() + L::kRecEntryCount);
}

int32_t TQuillmarLayoutRecord::EntryCount() const
{
    // Limits a count from outside before it is used as a loop bound: a stored -5 gives 0 and a
    // stored 500 gives 101.
    return std::clamp(RawEntryCount(), 0, L::kRecMaxEntries);
}

TQuillmarLayoutEntry TQuillmarLayoutRecord::Entry(int index) const
{
    TQuillmarLayoutEntry entry;
    // An index outside the table yields a default entry. The index is compared with the table's
    // capacity and not with EntryCount, so a slot past the stored count can still be read.
    if (index < 0 || index >= L::kRecMaxEntries)
        return entry;
    const uint8_t* p = m_bytes.data() + L::kRecEntries + index * L::kRecEntrySize;
    entry.Kind = p[L::kEntKind];
    entry.PhotoRef = L::GetI32(p + L::kEntPhotoRef);
    entry.VCenter = L::GetF32(p + L::kEntVCenter);
    entry.HCenter = L::GetF32(p + L::kEntHCenter);
    entry.VSize = L::GetF32(p + L::kEntVSize);
    entry.HSize = L::GetF32(p + L::kEntHSize);
    entry.Angle = L::GetF32(p + L::kEntAngle);
    return entry;
}

float TQuillmarLayoutRecord::Width() const { return L::GetF32(m_bytes.data() + L::kRecWidth); }
float TQuillmarLayoutRecord::Height() const { return L::GetF32(m_bytes.data() + L::kRecHeight); }
int32_t TQuillmarLayoutRecord::LayoutIndex() const { return L::GetI32(m_bytes.data() + L::kRecLayoutIndex); }
int32_t TQuillmarLayoutRecord::PageSide() const { return L::GetI32(m_bytes.data() + L::kRecPageSide); }

void TQuillmarLayoutRecord::SetEntryCount(int32_t count)
{
    // Stored as given, without clamping; EntryCount applies the limit when reading.
    L::PutI32(m_bytes.data() + L::kRecEntryCount, count);
}

void TQuillmarLayoutRecord::SetEntry(int index, const TQuillmarLayoutEntry& entry)
{
    // An index outside the table is ignored without notice. Writing an entry does not raise the
    // stored count, so SetEntryCount has to be called as well.
    if (index < 0 || index >= L::kRecMaxEntries)
        return;
    L::PutEntry(m_bytes.data() + L::kRecEntries + index * L::kRecEntrySize, entry.Kind, entry.PhotoRef, entry.VCenter,
                entry.HCenter, entry.VSize, entry.HSize, entry.Angle);
}

void TQuillmarLayoutRecord::SetSize(float width, float height)
{
    L::PutF32(m_bytes.data() + L::kRecWidth, width);
    L::PutF32(m_bytes.data() + L::kRecHeight, height);
}

void TQuillmarLayoutRecord::SetLayoutIndex(int32_t index) { L::PutI32(m_bytes.data() + L::kRecLayoutIndex, index); }
void TQuillmarLayoutRecord::SetPageSide(int32_t side) { L::PutI32(m_bytes.data() + L::kRecPageSide, side); }

// --- TQuillmarRequest -------------------------------------------------------------------------

TQuillmarRequest::TQuillmarRequest()
{
    Clear();
}

void TQuillmarRequest::Clear()
{
    m_bytes.fill(0);
    // This must come after the fill, which would otherwise overwrite the -1 with zero.
    L::PutI32(m_bytes.data() + L::kTrailerOffset, -1);
}

bool TQuillmarRequest::SetDatabaseName(const QString& name)
{
    uint8_t* p = m_bytes.data() + L::kDatabaseNameOffset;
    // Clearing comes before the length check, so a name that is too long leaves an empty field and
    // not the previous name. It also provides the terminating zero, since at most 512 of the 513
    // bytes are written below.
    std::memset(p, 0, L::kDatabaseNameBytes);
    const QByteArray bytes = name.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 300 letters of two bytes each make 600 bytes
    // and are refused.
    if (bytes.size() > L::kMaxDatabaseNameLength)
        return false;
    std::memcpy(p, bytes.constData(), bytes.size());
    return true;
}

QString TQuillmarRequest::DatabaseName() const
{
    const char* p = reinterpret_cast<const char*>(m_bytes.data() + L::kDatabaseNameOffset);
    // The search stays inside the field, because a buffer filled from outside may hold no
    // terminating zero. In that case the first 512 bytes are taken as the name.
    const void* nul = std::memchr(p, 0, L::kDatabaseNameBytes);
    const int length = nul ? int(static_cast<const char*>(nul) - p) : L::kMaxDatabaseNameLength;
    return QString::fromUtf8(p, length);
}

void TQuillmarRequest::SetAreaSize(float width, float height)
{
    L::PutF32(m_bytes.data() + L::kAreaWidthOffset, width);
    L::PutF32(m_bytes.data() + L::kAreaHeightOffset, height);
}

float TQuillmarRequest::AreaWidth() const { return L::GetF32(m_bytes.data() + L::kAreaWidthOffset); }
float TQuillmarRequest::AreaHeight() const { return L::GetF32(m_bytes.data() + L::kAreaHeightOffset); }
void TQuillmarRequest::SetPageFlags(int32_t flags) { L::PutI32(m_bytes.data() + L::kPageFlagsOffset, flags); }
int32_t TQuillmarRequest::PageFlags() const { return L::GetI32(m_bytes.data() + L::kPageFlagsOffset); }

namespace {
int BlockOffset(int block)
{
    // A block number out of range is moved to the nearest block, so -1 addresses block 0 and 5
    // addresses block 2. The 32-byte copies of the callers thus stay inside the three blocks.
    return L::kParamBlock1Offset + std::clamp(block, 0, 2) * L::kParamBlockSize;
}
} // namespace

void TQuillmarRequest::SetParamBlock(int block, const std::array<uint8_t, 32>& bytes)
{
    std::memcpy(m_bytes.data() + BlockOffset(block), bytes.data(), bytes.size());
}

std::array<uint8_t, 32> TQuillmarRequest::ParamBlock(int block) const
{
    std::array<uint8_t, 32> bytes{};
    std::memcpy(bytes.data(), m_bytes.data() + BlockOffset(block), bytes.size());
    return bytes;
}

void TQuillmarRequest::SetCalculateOnly(bool calculateOnly) { m_bytes[L::kCalculateOnlyOffset] = calculateOnly ? 1 : 0; }
bool TQuillmarRequest::CalculateOnly() const { return m_bytes[L::kCalculateOnlyOffset] != 0; }
void TQuillmarRequest::SetPictureCount(int32_t count) { L::PutI32(m_bytes.data() + L::kPictureCountOffset, count); }
int32_t TQuillmarRequest::PictureCount() const { return L::GetI32(m_bytes.data() + L::kPictureCountOffset); }

void TQuillmarRequest::SetPicture(int index, const TQuillmarPicture& picture)
{
    // An index outside the table is ignored. The picture count is a separate field and is not
    // changed here.
    if (index < 0 || index >= L::kMaxPictures)
        return;
    uint8_t* p = m_bytes.data() + L::kPictureEntriesOffset + index * L::kPictureEntrySize;
    // Clears the whole entry first, so bytes that no field below covers do not keep values of an
    // earlier picture.
    std::memset(p, 0, L::kPictureEntrySize);
    L::PutI32(p + L::kPicId, picture.Id);
    L::PutF32(p + L::kPicAspect, picture.Aspect);
    p[L::kPicHasPosition] = picture.HasPosition ? 1 : 0;
    L::PutF32(p + L::kPicHCenter, picture.HCenter);
    L::PutF32(p + L::kPicVCenter, picture.VCenter);
    p[L::kPicHasSize] = picture.HasSize ? 1 : 0;
    L::PutF32(p + L::kPicWidth, picture.Width);
    L::PutF32(p + L::kPicHeight, picture.Height);
    L::PutF64(p + L::kPicDate, picture.Date);
    // The weight is the same for each picture and has no counterpart in TQuillmarPicture, so
    // Picture does not return it.
    L::PutF32(p + L::kPicWeight, 1.0f);
}

TQuillmarPicture TQuillmarRequest::Picture(int index) const
{
    TQuillmarPicture picture;
    if (index < 0 || index >= L::kMaxPictures)
        return picture;
    const uint8_t* p = m_bytes.data() + L::kPictureEntriesOffset + index * L::kPictureEntrySize;
    picture.Id = L::GetI32(p + L::kPicId);
    picture.Aspect = L::GetF32(p + L::kPicAspect);
    picture.HasPosition = p[L::kPicHasPosition] != 0;
    picture.HCenter = L::GetF32(p + L::kPicHCenter);
    picture.VCenter = L::GetF32(p + L::kPicVCenter);
    picture.HasSize = p[L::kPicHasSize] != 0;
    picture.Width = L::GetF32(p + L::kPicWidth);
    picture.Height = L::GetF32(p + L::kPicHeight);
    picture.Date = L::GetF64(p + L::kPicDate);
    return picture;
}

int32_t TQuillmarRequest::ResultValue() const { return L::GetI32(m_bytes.data() + L::kResultValueOffset); }
void TQuillmarRequest::SetResultValue(int32_t value) { L::PutI32(m_bytes.data() + L::kResultValueOffset, value); }
int32_t TQuillmarRequest::CalculationId() const { return L::GetI32(m_bytes.data() + L::kCalculationIdOffset); }
void TQuillmarRequest::SetCalculationId(int32_t id) { L::PutI32(m_bytes.data() + L::kCalculationIdOffset, id); }

bool TQuillmarRequest::HasLayout() const
{
    // Tests the count as stored, without the clamping of EntryCount: zero and negative counts mean
    // no layout.
    return L::GetI32(m_bytes.data() + L::kLayoutRecordOffset + L::kRecEntryCount) > 0;
}

TQuillmarLayoutRecord TQuillmarRequest::LayoutRecord() const
{
    // Returns a copy, so later changes to the request do not reach a record fetched earlier.
    return TQuillmarLayoutRecord(m_bytes.data() + L::kLayoutRecordOffset);
}

} // namespace woc
