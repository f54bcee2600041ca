#include "browser/disc/disc_burner.h"

#include "foundation/log/log.h"

#include <QRegularExpression>
#include <QThread>

#include <cstring>
#include <mutex>
#include <vector>

// libburn declares itself inside namespace burn for C++; its burn_source is the same structure
// libisofs declares at global scope (the kit interface's).
#include <libburn/libburn.h>

namespace woc {

using namespace burn;

int MediumTypeOfProfile(int profile)
{
    switch (profile) {
    case 0x08: return 1;                // CD-ROM
    case 0x09: return 2;                // CD-R
    case 0x0A: return 3;                // CD-RW
    case 0x10: return 4;                // DVD-ROM
    case 0x11: return 5;                // DVD-R sequential
    case 0x12: return 6;                // DVD-RAM
    case 0x13: return 7;                // DVD-RW restricted overwrite
    case 0x14: return 8;                // DVD-RW sequential
    case 0x15: return 9;                // DVD-R DL sequential
    case 0x16: return 10;               // DVD-R DL jump
    case 0x1A: return 11;               // DVD+RW
    case 0x1B: return 12;               // DVD+R
    case 0x2B: return 12;               // DVD+R DL
    case 0x40: case 0x41: case 0x42:    // BD-ROM, BD-R
    case 0x43: return kMediumBD;        // BD-RE
    case 0xFFFF: return kMediumImageFile;
    default: return kMediumNone;
    }
}

uint32_t SenseCodeOfMessage(const QString& text)
{
    // libburn quotes a failed command's sense data as "[5 3A 00]" (key, ASC, ASCQ in hex).
    static const QRegularExpression sense(QStringLiteral("\\[([0-9A-Fa-f]) ([0-9A-Fa-f]{2}) ([0-9A-Fa-f]{2})\\]"));
    const QRegularExpressionMatch m = sense.match(text);
    if (!m.hasMatch())
        return 0;
    return (m.captured(2).toUInt(nullptr, 16) << 8) | m.captured(3).toUInt(nullptr, 16);
}

namespace {

void InitBurnLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (burn_initialize() != 1) {
            LogMessage("The disc writing library could not be started");
            return;
        }
        // Problems are queued for the outcome's text, never printed; no signal handlers are
        // installed (the program keeps its own).
        burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"), const_cast<char*>("libburn: "));
    });
}

void DiscardMessages()
{
    int code = 0, osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    burn_msgs_obtain(const_cast<char*>("NEVER"), &code, text, &osErrno, severity);
}

// The queued problems of the last operation: their texts, and the first sense code named.
void CollectMessages(TBurnOutcome& outcome)
{
    int code = 0, osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    QStringList texts;
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) == 1) {
        const QString line = QString::fromLocal8Bit(text).trimmed();
        if (outcome.SenseCode == 0)
            outcome.SenseCode = SenseCodeOfMessage(line);
        if (!line.isEmpty())
            texts << line;
    }
    if (!texts.isEmpty())
        outcome.Text = texts.join(QLatin1Char('\n'));
}

// Waits until the drive has left the state of starting its thread and then become idle,
// reporting the sectors done meanwhile.
void WaitWhileBusy(burn_drive* drive, const TBurnProgress& progress)
{
    burn_progress state{};
    while (burn_drive_get_status(drive, &state) == BURN_DRIVE_SPAWNING)
        QThread::msleep(5);
    while (burn_drive_get_status(drive, &state) != BURN_DRIVE_IDLE) {
        if (progress)
            progress(state.sector);
        QThread::msleep(100);
    }
}

// Whether the medium can be left open for a later session. Image files and overwritable media
// (DVD+RW, DVD-RAM, BD-RE) cannot: libburn refuses to start an open write on them, so they are
// written with the session closed (a later order then rewrites them with the old files kept).
bool KeepsSessionOpen(burn_drive* drive)
{
    burn_multi_caps* caps = nullptr;
    const bool open = burn_disc_get_multi_caps(drive, BURN_WRITE_NONE, &caps, 0) >= 0 && caps != nullptr && caps->multi_session == 1;
    burn_disc_free_multi_caps(&caps);
    return open;
}

// Whether a write may start at an address of the caller's choice: media written like a file.
bool IsOverwritable(burn_drive* drive)
{
    burn_multi_caps* caps = nullptr;
    const bool random = burn_disc_get_multi_caps(drive, BURN_WRITE_NONE, &caps, 0) >= 0 && caps != nullptr && caps->start_adr == 1;
    burn_disc_free_multi_caps(&caps);
    return random;
}

// A grown session starts on a boundary of this many blocks behind the old image.
constexpr int64_t kGrowAlignment = 32;

struct TDriveEntry {
    QString Name;
    QByteArray Address;
};

class TLibburnKit final : public IDiscBurnerKit {
public:
    TLibburnKit(bool scanSystem, const QStringList& pseudoDrives)
    {
        InitBurnLibrary();
        if (scanSystem)
            ScanSystemDrives();
        for (const QString& address : pseudoDrives)
            m_drives.push_back({address, address.toLocal8Bit()});
    }
    ~TLibburnKit() override { ReleaseDrive(); }

    QStringList WritableDrives() override
    {
        QStringList names;
        for (const TDriveEntry& entry : m_drives)
            names << entry.Name;
        return names;
    }

    bool SelectDrive(int index) override
    {
        ReleaseDrive();
        if (index < 0 || index >= int(m_drives.size()))
            return false;
        QByteArray address = m_drives[size_t(index)].Address;
        DiscardMessages();
        if (burn_drive_scan_and_grab(&m_info, address.data(), 1) <= 0 || m_info == nullptr) {
            m_info = nullptr;
            LogMessage("The recorder " + address + " could not be opened");
            return false;
        }
        return true;
    }

    TDiscMediumInfo Medium() override
    {
        TDiscMediumInfo info;
        burn_drive* drive = Drive();
        if (drive == nullptr)
            return info;
        const burn_disc_status status = burn_disc_get_status(drive);
        info.Ready = status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE || status == BURN_DISC_FULL;
        if (!info.Ready)
            return info;
        info.Writable = status != BURN_DISC_FULL;
        info.Erasable = burn_disc_erasable(drive) == 1;
        if (status != BURN_DISC_BLANK) {
            info.Sessions = 1;
            if (burn_disc* disc = burn_drive_get_disc(drive)) {
                int count = 0;
                burn_disc_get_sessions(disc, &count);
                if (count > 0)
                    info.Sessions = count;
                burn_disc_free(disc);
            }
        }
        int profile = 0;
        char profileName[80] = {};
        if (burn_disc_get_profile(drive, &profile, profileName) == 1)
            info.Type = MediumTypeOfProfile(profile);
        info.Overwritable = IsOverwritable(drive);
        burn_write_opts* opts = burn_write_opts_new(drive);
        if (status == BURN_DISC_APPENDABLE) {
            int start = 0, lba = 0, nwa = 0;
            if (burn_disc_get_msc1(drive, &start) == 1)
                info.LastSessionStart = start;
            if (burn_disc_track_lba_nwa(drive, opts, 0, &lba, &nwa) == 1)
                info.NextWritable = nwa;
        } else if (status == BURN_DISC_BLANK && info.Overwritable) {
            // libburn calls an overwritable medium blank whatever it holds: an image at its
            // start is the medium's session, and a new one goes behind it.
            const int64_t imageBlocks = ImageBlocksAt(0);
            if (imageBlocks > 0) {
                info.Sessions = 1;
                info.NextWritable = (imageBlocks + kGrowAlignment - 1) / kGrowAlignment * kGrowAlignment;
                burn_write_opts_set_start_byte(opts, off_t(info.NextWritable) * 2048);
            }
        }
        if (info.Writable)
            info.FreeBlocks = int64_t(burn_disc_available_space(drive, opts)) / 2048;
        burn_write_opts_free(opts);
        return info;
    }

    bool ReadBlocks(int64_t block, int count, unsigned char* buffer) override
    {
        burn_drive* drive = Drive();
        if (drive == nullptr || count <= 0)
            return false;
        off_t read = 0;
        // bit1: a failed read is the caller's answer, not a queued problem.
        return burn_read_data(drive, off_t(block) * 2048, reinterpret_cast<char*>(buffer), off_t(count) * 2048, &read, 2 | 4) == 1 &&
               read == off_t(count) * 2048;
    }

    void Reload() override
    {
        if (burn_drive* drive = Drive())
            burn_drive_re_assess(drive, 0);
    }

    TBurnOutcome WriteImage(::burn_source* source, bool finalize, const TBurnPlacement& placement,
                            const TBurnProgress& progress) override
    {
        TBurnOutcome outcome;
        burn_drive* drive = Drive();
        if (drive == nullptr || source == nullptr) {
            outcome.Text = QStringLiteral("No recorder.");
            return outcome;
        }
        DiscardMessages();
        burn_disc* disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_track* track = burn_track_create();
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        burn_track_set_source(track, reinterpret_cast<burn::burn_source*>(source));
        burn_session_add_track(session, track, BURN_POS_END);
        burn_disc_add_session(disc, session, BURN_POS_END);
        burn_write_opts* opts = burn_write_opts_new(drive);
        burn_write_opts_set_perform_opc(opts, 0);
        burn_write_opts_set_underrun_proof(opts, 1);
        burn_write_opts_set_multi(opts, finalize || !KeepsSessionOpen(drive) ? 0 : 1);
        if (placement.StartBlock > 0)
            burn_write_opts_set_start_byte(opts, off_t(placement.StartBlock) * 2048);
        char reasons[BURN_REASONS_LEN] = {};
        if (burn_write_opts_auto_write_type(opts, disc, reasons, 0) == BURN_WRITE_NONE) {
            // libburn would start nothing: that is a failed write, not a finished one.
            CollectMessages(outcome);
            if (outcome.Text.isEmpty())
                outcome.Text = QString::fromLocal8Bit(reasons).trimmed();
        } else {
            burn_disc_write(opts, disc);
            WaitWhileBusy(drive, progress);
            outcome.Ok = burn_drive_wrote_well(drive) == 1;
            // The grown image is found from the medium's start only once its new descriptors
            // are there; until then the medium still shows the old one whole.
            if (outcome.Ok && placement.Head != nullptr && placement.HeadSize > 0)
                outcome.Ok = burn_random_access_write(drive, 0, reinterpret_cast<char*>(const_cast<unsigned char*>(placement.Head)),
                                                      off_t(placement.HeadSize), 1) == 1;
            if (!outcome.Ok)
                CollectMessages(outcome);
        }
        burn_write_opts_free(opts);
        burn_track_free(track);
        burn_session_free(session);
        burn_disc_free(disc);
        return outcome;
    }

    TBurnOutcome Erase() override
    {
        TBurnOutcome outcome;
        burn_drive* drive = Drive();
        if (drive == nullptr) {
            outcome.Text = QStringLiteral("No recorder.");
            return outcome;
        }
        DiscardMessages();
        if (burn_disc_erasable(drive) != 1) {
            outcome.Text = QStringLiteral("The medium cannot be erased.");
            return outcome;
        }
        burn_disc_erase(drive, 1);
        WaitWhileBusy(drive, {});
        outcome.Ok = burn_drive_wrote_well(drive) == 1;
        if (!outcome.Ok)
            CollectMessages(outcome);
        return outcome;
    }

private:
    burn_drive* Drive() const { return m_info ? m_info[0].drive : nullptr; }

    // The size in blocks of the ISO 9660 image starting at `block` (its primary volume
    // descriptor 16 blocks on); 0 when there is none.
    int64_t ImageBlocksAt(int64_t block)
    {
        unsigned char pvd[2048];
        if (!ReadBlocks(block + 16, 1, pvd) || pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0)
            return 0;
        return int64_t(pvd[80]) | int64_t(pvd[81]) << 8 | int64_t(pvd[82]) << 16 | int64_t(pvd[83]) << 24;
    }

    void ReleaseDrive()
    {
        if (m_info == nullptr)
            return;
        burn_drive_release(m_info[0].drive, 0);
        burn_drive_info_free(m_info);
        m_info = nullptr;
    }

    void ScanSystemDrives()
    {
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        // The scan ends asynchronously; a list taken before its end may miss drives.
        int scanned = 0;
        for (int waited = 0; (scanned = burn_drive_scan(&infos, &count)) == 0 && waited < 60000; waited += 10)
            QThread::msleep(10);
        if (scanned <= 0) {
            if (scanned == 0)
                LogMessage("The recorder scan did not end");
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            const burn_drive_info& info = infos[i];
            if (!(info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram))
                continue;
            char address[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_get_adr(&infos[i], address) <= 0)
                continue;
            const QString model =
                QString(QString::fromLatin1(info.vendor).trimmed() + QLatin1Char(' ') + QString::fromLatin1(info.product).trimmed());
            const QString name = model.trimmed() + QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(address));
            m_drives.push_back({name, QByteArray(address)});
        }
        burn_drive_info_free(infos);
    }

    std::vector<TDriveEntry> m_drives;
    burn_drive_info* m_info = nullptr;
};

} // namespace

std::unique_ptr<IDiscBurnerKit> MakeLibburnKit(bool scanSystem, const QStringList& pseudoDrives)
{
    return std::make_unique<TLibburnKit>(scanSystem, pseudoDrives);
}

} // namespace woc
