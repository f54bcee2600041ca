#pragma once
// The request record handed to the automatic-layout library and the layout record it answers,
// as byte buffers with typed accessors at the fixed offsets of quillmar_record_layout.h.
// Texts travel as UTF-8 bytes (the library runs on the same system as the program).

#include "model/layout/quillmar_record_layout.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace woc {

// One photo of a request.
struct TQuillmarPicture {
    int32_t Id = 0;
    float Aspect = 0;          // width / height
    bool HasPosition = false;
    float HCenter = -1, VCenter = -1;
    bool HasSize = false;
    float Width = -1, Height = -1;
    double Date = 0;           // day count of the photo's date, 0 = unknown
};

// One element of a layout record.
struct TQuillmarLayoutEntry {
    uint8_t Kind = quillmar_layout::kKindPicture;  // 0 picture frame, 1 text label
    int32_t PhotoRef = 0;
    float VCenter = 0, HCenter = 0;  // mm from the area's top-left corner
    float VSize = 0, HSize = 0;      // height and width, mm
    float Angle = 0;                 // radians
};

// A copy of a layout record (3,268 bytes).
class TQuillmarLayoutRecord {
public:
    static constexpr int Size = quillmar_layout::kLayoutRecordSize;

    TQuillmarLayoutRecord();
    // Copies `Size` bytes from `data`.
    explicit TQuillmarLayoutRecord(const uint8_t* data);
    // Copies the bytes, padded with zeros or cut to the record's size.
    static TQuillmarLayoutRecord FromBytes(const QByteArray& bytes);

    const uint8_t* Data() const { return m_bytes.data(); }
    uint8_t* Data() { return m_bytes.data(); }

    // The count as stored; may lie outside 0..101 in a record from outside.
    int32_t RawEntryCount() const;
    // The entries the record really holds: the stored count limited to 0..101.
    int32_t EntryCount() const;
    TQuillmarLayoutEntry Entry(int index) const;  // index 0..100
    float Width() const;
    float Height() const;
    int32_t LayoutIndex() const;
    int32_t PageSide() const;  // 1 left, 2 right, 4 double page

    void SetEntryCount(int32_t count);
    void SetEntry(int index, const TQuillmarLayoutEntry& entry);
    void SetSize(float width, float height);
    void SetLayoutIndex(int32_t index);
    void SetPageSide(int32_t side);

private:
    alignas(8) std::array<uint8_t, Size> m_bytes{};
};

// The request record (9,192 bytes). A new request is zero, with the trailing integer -1.
class TQuillmarRequest {
public:
    static constexpr int Size = quillmar_layout::kRequestSize;

    TQuillmarRequest();
    void Clear();

    const uint8_t* Data() const { return m_bytes.data(); }
    uint8_t* Data() { return m_bytes.data(); }

    // Zero-fills the 513 name bytes and writes the name as UTF-8; false (nothing written but the
    // zeros) when it takes more than 512 bytes.
    bool SetDatabaseName(const QString& name);
    QString DatabaseName() const;

    void SetAreaSize(float width, float height);
    float AreaWidth() const;
    float AreaHeight() const;
    void SetPageFlags(int32_t flags);  // 1 left, 2 right, 4 double page
    int32_t PageFlags() const;
    // Blocks 0..2 at offsets 536, 568 and 600.
    void SetParamBlock(int block, const std::array<uint8_t, 32>& bytes);
    std::array<uint8_t, 32> ParamBlock(int block) const;
    void SetCalculateOnly(bool calculateOnly);
    bool CalculateOnly() const;

    void SetPictureCount(int32_t count);
    int32_t PictureCount() const;
    void SetPicture(int index, const TQuillmarPicture& picture);  // index 0..79
    TQuillmarPicture Picture(int index) const;

    // Answers of the library.
    int32_t ResultValue() const;
    void SetResultValue(int32_t value);
    int32_t CalculationId() const;
    void SetCalculationId(int32_t id);
    // True when the record inside holds at least one element.
    bool HasLayout() const;
    TQuillmarLayoutRecord LayoutRecord() const;

private:
    alignas(8) std::array<uint8_t, Size> m_bytes{};
};

} // namespace woc
