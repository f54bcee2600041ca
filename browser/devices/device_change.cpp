/*
 * Turns mount table text and device-change headers into values for the device record, and matches
 * shell items to attached scanners and cameras. Parsed mounts travel in the header of a volume
 * event, and an arrival then fills in either a drive path or an interface class. The shell half
 * works on an item's joined names: one check tells whether the item lies inside the camera folder,
 * another searches the name for the id of an attached device. The functions keep no changing state
 * between calls.
 */
#include "browser/devices/device_change.h"

#include "browser/devices/device_acquisition.h"

#include <QStringList>

namespace woc {

const char* const kScannersAndCamerasParsingName = "::{E211B736-43FD-11D1-9EFB-0000F8757FCD}";
const char* const kMyComputerClassParsingName = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

QUuid UsbDeviceInterfaceClass()
{
    return QUuid(0xA5DCBF10, 0x6530, 0x11D2, 0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED);
}

QUuid DiskInterfaceClass()
{
    return QUuid(0x53F56307, 0xB6BF, 0x11D0, 0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B);
}

bool IsNetworkFileSystem(const QByteArray& fileSystemType)
{
    // The match is on the whole type name, so a FUSE file system needs its own "fuse." entry; the
    // lower-casing below means the entries here must be lower case.
    static const QList<QByteArray> kNetwork{"nfs",   "nfs4",  "cifs",      "smb3",       "smbfs", "ncpfs", "afs",
                                            "9p",    "ceph",  "glusterfs", "lustre",     "davfs", "coda",  "sshfs",
                                            "fuse.sshfs", "fuse.davfs", "fuse.gvfsd-fuse", "fuse.glusterfs",
                                            "fuse.rclone", "fuse.s3fs"};
    return kNetwork.contains(fileSystemType.toLower());
}

namespace {

// Mount paths escape blanks, tabs, newlines and backslashes as three octal digits.
QString UnescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The last digit sits at i + 3, so that index must exist. "MY\040CARD" gives the digits
        // 040, octal for 32, a blank; the result is "MY CARD". A backslash without three octal
        // digits after it is kept as it is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8) & 0xFF));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

// The interface class as the record carries it: upper-case digits between braces.
QByteArray GuidToTextUpper(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper().toLatin1();
}

} // namespace

// Fields are split at blanks before any path is unescaped, so a blank inside a path cannot shift
// them. The number of optional fields varies, so the type is found from the "-" field: in "41 28
// 8:17 / /media/CARD rw - vfat /dev/sdb1 rw" the dash is field 6 and the type field 7.
QList<TVolumeMount> ParseMountInfo(const QByteArray& text)
{
    QList<TVolumeMount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() < 7 || dash < 6 || dash + 1 >= fields.size() || fields[dash + 1].isEmpty())
            continue;
        const QString path = UnescapeMountField(fields[4]);
        if (!path.startsWith(u'/'))
            continue;
        mounts.push_back({path, fields[dash + 1]});
    }
    return mounts;
}

void DecodeDeviceChange(uint32_t event, const TDeviceChangeHeader* header, TDevCheckRecord& record)
{
    if (header != nullptr) {
        record.DeviceType = header->DeviceType;
        if (event == DBT_DEVICEARRIVAL && header->DeviceType == DBT_DEVTYP_DEVICEINTERFACE)
            record.DeviceID = GuidToTextUpper(header->ClassGuid);
        // The flag describes the newest mount only, so a network mount followed by a card still
        // yields the card's path.
        if (event == DBT_DEVICEARRIVAL && header->DeviceType == DBT_DEVTYP_VOLUME && (header->Flags & DBTF_NET) == 0 &&
            !header->Volumes.isEmpty()) {
            // Several volumes at once (a card reader's slots): the newest only.
            const TVolumeMount& newest = header->Volumes.back();
            const QByteArray path = newest.MountPath.toUtf8();
            // The limit counts UTF-8 bytes, not characters. A longer path is dropped whole, since
            // a cut one would name another folder.
            if (!IsNetworkFileSystem(newest.FileSystemType) && path.size() <= kShortStringMax)
                record.DrivePath = path;
        }
    }
    record.EventCode = event;
}

QString ItemIDListParsingName(const TItemIDList& absoluteList)
{
    return ItemIDNames(absoluteList).join(u'\\');
}

bool IsScannerDevice(const TItemIDList& absoluteList)
{
    const QStringList names = ItemIDNames(absoluteList);
    const QString folder = QString::fromLatin1(kScannersAndCamerasParsingName);
    if (names.isEmpty() || !names.join(u'\\').contains(folder, Qt::CaseSensitive))
        return false;
    return names.back().compare(folder, Qt::CaseInsensitive) != 0;
}

QByteArray GetScannerDeviceID(const TItemIDList& absoluteList)
{
    const QString name = ItemIDListParsingName(absoluteList);
    if (name.isEmpty())
        return {};
    TIEWia wia;
    const int count = wia.GetDevicesCount();
    for (int i = 0; i < count; ++i) {
        const TIEWiaDeviceInfo* info = wia.GetDevice(i);
        // An empty id must be skipped because every string contains the empty string, and the
        // first such device would match any item.
        if (info != nullptr && !info->ID.isEmpty() && name.contains(QString::fromUtf8(info->ID), Qt::CaseSensitive))
            return info->ID;
    }
    return {};
}

} // namespace woc
