#pragma once
// Byte layout of the two records exchanged with the automatic-layout library: the request the
// program fills and the layout record the library returns inside it. Both sides of the binding
// (the program and the library in programs/quillmar) read this one header, so an offset is
// written once. Records are plain byte buffers read and written little-endian through the
// accessors below; no packed structs, so alignment and host byte order never matter.
//
// Qt-free on purpose: the library includes it too.

#include <bit>
#include <cstdint>
#include <cstring>

namespace woc::quillmar_layout {

// --- The request (filled by the program, answered by the library) --------------------------
inline constexpr int kRequestSize = 9192;
inline constexpr int kDatabaseNameOffset = 0;
inline constexpr int kDatabaseNameBytes = 513;          // 512 bytes of text and the terminator
inline constexpr int kMaxDatabaseNameLength = 512;
inline constexpr int kAreaWidthOffset = 516;            // float32, mm
inline constexpr int kAreaHeightOffset = 520;           // float32, mm
inline constexpr int kReserved524Offset = 524;          // int32 0
inline constexpr int kPageFlagsOffset = 532;            // int32: 1 left, 2 right, 4 double page
inline constexpr int kParamBlock1Offset = 536;
inline constexpr int kParamBlock2Offset = 568;
inline constexpr int kParamBlock3Offset = 600;
inline constexpr int kParamBlockSize = 32;
inline constexpr int kReserved632Offset = 632;          // three int32 0
inline constexpr int kCalculateOnlyOffset = 644;        // byte: 1 = result only calculated
inline constexpr int kPictureCountOffset = 648;         // int32, 0..80
inline constexpr int kPictureEntriesOffset = 656;
inline constexpr int kPictureEntrySize = 64;
inline constexpr int kMaxPictures = 80;
inline constexpr int kReserved5776Offset = 5776;        // int32 0
inline constexpr int kLayoutRecordOffset = 5860;
inline constexpr int kResultValueOffset = 9108;         // int32, returned
inline constexpr int kCalculationIdOffset = 9132;       // int32, returned
inline constexpr int kTrailerOffset = 9184;             // int32 -1

// Picture entry, offsets within the entry.
inline constexpr int kPicReserved0 = 0;                 // int32 0
inline constexpr int kPicId = 4;                        // int32 photo identifier
inline constexpr int kPicAspect = 8;                    // float32 width / height
inline constexpr int kPicHasPosition = 12;              // byte
inline constexpr int kPicHCenter = 16;                  // float32 mm, -1 = none
inline constexpr int kPicVCenter = 20;                  // float32 mm, -1 = none
inline constexpr int kPicHasSize = 24;                  // byte
inline constexpr int kPicWidth = 28;                    // float32 mm, -1 = none
inline constexpr int kPicHeight = 32;                   // float32 mm, -1 = none
inline constexpr int kPicDate = 40;                     // float64 day count, 0 = unknown
inline constexpr int kPicReserved48 = 48;               // int32 0
inline constexpr int kPicWeight = 52;                   // float32 1.0
inline constexpr int kPicReserved56 = 56;               // byte 0

// --- The layout record (inside the request at kLayoutRecordOffset) --------------------------
inline constexpr int kLayoutRecordSize = 3268;
inline constexpr int kRecEntryCount = 8;                // int32
inline constexpr int kRecEntries = 12;
inline constexpr int kRecEntrySize = 32;
inline constexpr int kRecMaxEntries = 101;
inline constexpr int kRecWidth = 3252;                  // float32 mm
inline constexpr int kRecHeight = 3256;                 // float32 mm
inline constexpr int kRecLayoutIndex = 3260;            // int32, the layout's id
inline constexpr int kRecPageSide = 3264;               // int32: 1 left, 2 right, 4 double

// Layout record entry, offsets within the entry.
inline constexpr int kEntKind = 0;                      // byte: 0 picture frame, 1 text label
inline constexpr int kEntPhotoRef = 8;                  // int32 photo identifier
inline constexpr int kEntVCenter = 12;                  // float32 mm from the area's top
inline constexpr int kEntHCenter = 16;                  // float32 mm from the area's left
inline constexpr int kEntVSize = 20;                    // float32 mm (height)
inline constexpr int kEntHSize = 24;                    // float32 mm (width)
inline constexpr int kEntAngle = 28;                    // float32 radians

inline constexpr int32_t kSideLeft = 1;
inline constexpr int32_t kSideRight = 2;
inline constexpr int32_t kSideDouble = 4;
inline constexpr uint8_t kKindPicture = 0;
inline constexpr uint8_t kKindText = 1;

// The score that means "no layout found" (smaller scores are better).
inline constexpr int32_t kNoLayoutScore = 1000000;

// The result integer lies in the record's unused bytes between the last entry and the width.
static_assert(kLayoutRecordOffset + kRecEntries + kRecMaxEntries * kRecEntrySize <= kResultValueOffset);
static_assert(kResultValueOffset + 4 <= kLayoutRecordOffset + kRecWidth);
static_assert(kLayoutRecordOffset + kLayoutRecordSize <= kCalculationIdOffset);
static_assert(kPictureEntriesOffset + kMaxPictures * kPictureEntrySize == kReserved5776Offset);

// --- Little-endian accessors ------------------------------------------------------------------
inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline int32_t GetI32(const uint8_t* p) { return int32_t(GetU32(p)); }
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }
inline float GetF32(const uint8_t* p) { return std::bit_cast<float>(GetU32(p)); }
inline void PutF32(uint8_t* p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }
inline double GetF64(const uint8_t* p)
{
    const uint64_t lo = GetU32(p), hi = GetU32(p + 4);
    return std::bit_cast<double>(lo | hi << 32);
}
inline void PutF64(uint8_t* p, double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    PutU32(p, uint32_t(bits));
    PutU32(p + 4, uint32_t(bits >> 32));
}

// Writes one layout record entry (unused bytes zero); the engine and the binding share it.
inline void PutEntry(uint8_t* p, uint8_t kind, int32_t photoRef, float vCenter, float hCenter, float vSize,
                     float hSize, float angle)
{
    for (int i = 0; i < kRecEntrySize; ++i)
        p[i] = 0;
    p[kEntKind] = kind;
    PutI32(p + kEntPhotoRef, photoRef);
    PutF32(p + kEntVCenter, vCenter);
    PutF32(p + kEntHCenter, hCenter);
    PutF32(p + kEntVSize, vSize);
    PutF32(p + kEntHSize, hSize);
    PutF32(p + kEntAngle, angle);
}

} // namespace woc::quillmar_layout
