#pragma once
// The burner kit under the disc recorder: optical drives, the inserted medium, writing a
// prepared image and quick erasing. The kit over libburn is the only unit that includes
// libburn; the recorder sees the interface, and tests put a fake in its place.
//
// A kit is used by one thread at a time (the recorder serialises the calls); writing and
// erasing run on libburn's own threads and the calls wait for their end, reporting progress.
// libburn's drive scan finishes asynchronously: the kit waits until it has, so a drive list is
// never taken from an unfinished scan.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

struct burn_source;

namespace woc {

// Medium-type codes: 0 none or unknown, 1 CD-ROM, 2 CD-R, 3 CD-RW, 4..12 the DVD kinds,
// 13 BD, 14 an image file standing in for a disc (libburn's pseudo-drives).
inline constexpr int kMediumNone = 0;
inline constexpr int kMediumFirstDVD = 4;
inline constexpr int kMediumLastDVD = 12;
inline constexpr int kMediumBD = 13;
inline constexpr int kMediumImageFile = 14;

// The medium-type code of an MMC profile number.
int MediumTypeOfProfile(int profile);
inline bool IsDVDMediumType(int type)
{
    return type >= kMediumFirstDVD && type <= kMediumLastDVD;
}

// The sense code (ASC x 256 + ASCQ) a libburn message names as "[k AA QQ]", else 0.
uint32_t SenseCodeOfMessage(const QString& text);

struct TDiscMediumInfo {
    bool Ready = false;    // a medium is loaded and readable
    bool Writable = false; // more can be written onto it (blank or appendable)
    bool Erasable = false;
    int Sessions = 0; // sessions on the medium; 0 for a blank one
    int Type = kMediumNone;
    int64_t FreeBlocks = 0; // 2048-byte blocks
    // Overwritable media (image files, DVD+RW, DVD-RAM, BD-RE) keep no sessions of their own:
    // an image found at their start counts as one session, and a new one grows it.
    bool Overwritable = false;
    int64_t LastSessionStart = 0; // block of the last session's image, when Sessions > 0
    int64_t NextWritable = 0;     // block where a new session starts, when Sessions > 0
};

// Where a session goes. An appendable disc takes it where the drive says; on an overwritable
// medium it starts at `StartBlock`, and after it `Head` (the new volume descriptors) replaces
// the medium's first blocks so the grown image is found from its start.
struct TBurnPlacement {
    int64_t StartBlock = 0;
    const unsigned char* Head = nullptr;
    int64_t HeadSize = 0;
};

struct TBurnOutcome {
    bool Ok = false;
    uint32_t SenseCode = 0; // of the failing command, when the drive reported one
    QString Text;           // the kit's own words on a failure
};

using TBurnProgress = std::function<void(int64_t doneBlocks)>;

class IDiscBurnerKit {
public:
    virtual ~IDiscBurnerKit() = default;
    // Display names of the drives that can write, in the kit's order.
    virtual QStringList WritableDrives() = 0;
    // Takes the drive of that index from WritableDrives for the calls below; false when it
    // cannot be taken.
    virtual bool SelectDrive(int index) = 0;
    // The medium in the selected drive, read again.
    virtual TDiscMediumInfo Medium() = 0;
    // Loads the medium again after a write.
    virtual void Reload() = 0;
    // Writes the image (read from `source` to its end) onto the medium as one session, closing
    // the medium when `finalize` or when the medium cannot keep a session open. Returns when the
    // drive is idle again; a write the drive refused to start is a failure.
    virtual TBurnOutcome WriteImage(burn_source* source, bool finalize, const TBurnPlacement& placement,
                                    const TBurnProgress& progress) = 0;
    // Reads `count` 2048-byte blocks from `block` on; false when they cannot be read.
    virtual bool ReadBlocks(int64_t block, int count, unsigned char* buffer) = 0;
    // Quick erase of a rewritable medium; returns at its end.
    virtual TBurnOutcome Erase() = 0;
};

// The kit over libburn: the system's drives when `scanSystem`, then the pseudo-drives named by
// address ("stdio:/path/disc.img", a file written as if it were a disc).
std::unique_ptr<IDiscBurnerKit> MakeLibburnKit(bool scanSystem, const QStringList& pseudoDrives = {});

} // namespace woc
