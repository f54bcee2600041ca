// Cameras through libgphoto2: autodetected cameras become devices, their folders and files the
// item tree, and a file's transfer delivers the camera's bytes with the format of its MIME type.
// The only unit that includes libgphoto2.

#include "browser/devices/system_acquisition.h"

#include <QFileInfo>

#include <gphoto2/gphoto2-abilities-list.h>
#include <gphoto2/gphoto2-camera.h>
#include <gphoto2/gphoto2-context.h>
#include <gphoto2/gphoto2-file.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-result.h>

#include <algorithm>

namespace woc {

namespace {

constexpr char kPrefix[] = "gphoto2:";
// The largest piece of a file passed to the transfer callback at once: 65536 bytes.
constexpr int kBand = 64 * 1024;

struct TCameraListDeleter {
    void operator()(CameraList* l) const { gp_list_free(l); }
};
using TCameraList = std::unique_ptr<CameraList, TCameraListDeleter>;

// Gives null when libgphoto2 cannot make the list, so callers must test the result before using
// it.
TCameraList NewList()
{
    CameraList* list = nullptr;
    if (gp_list_new(&list) < GP_OK)
        return nullptr;
    return TCameraList(list);
}

// The id is "gphoto2:" + port + ":" + model; the port holds one ':' itself ("usb:001,004").
QByteArray MakeId(const QByteArray& port, const QByteArray& model)
{
    return QByteArray(QByteArray(kPrefix) + port + ':' + model);
}

// The reverse of MakeId. After the prefix, "usb:001,004:Model X" has its colons at 3 and 11: the
// port is "usb:001,004" and the model "Model X". Cutting at the second colon lets the model hold
// colons itself. An id without a model is refused.
bool SplitId(const QByteArray& id, QByteArray& port, QByteArray& model)
{
    if (!id.startsWith(kPrefix))
        return false;
    // The size of the array counts the closing zero byte, hence the minus one: 9 - 1 skips the 8
    // characters of the prefix.
    const QByteArray rest = id.mid(int(sizeof(kPrefix)) - 1);
    const int kindEnd = rest.indexOf(':');
    if (kindEnd < 0)
        return false;
    const int portEnd = rest.indexOf(':', kindEnd + 1);
    if (portEnd < 0)
        return false;
    port = rest.left(portEnd);
    model = rest.mid(portEnd + 1);
    return !model.isEmpty();
}

// An opened camera shared by the items of its tree.
class TSession {
public:
    TSession() : m_context(gp_context_new()) {}
    ~TSession()
    {
        // Also reached after a failed Open, which leaves the camera object here to be released.
        // The context goes last because closing the camera still needs it.
        if (m_camera != nullptr) {
            gp_camera_exit(m_camera, m_context);
            gp_camera_unref(m_camera);
        }
        if (m_context != nullptr)
            gp_context_unref(m_context);
    }
    // A copy would hold the same two pointers and release them a second time.
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Binds the camera object to a driver by model name, then to a port by path, and only then
    // connects to it. Once a step fails, ok skips the later ones, while both lists are still
    // freed. Meant to be called once per session, as it makes a new camera object.
    bool Open(const QByteArray& port, const QByteArray& model)
    {
        if (m_context == nullptr || gp_camera_new(&m_camera) < GP_OK)
            return false;
        CameraAbilitiesList* abilities = nullptr;
        bool ok = gp_abilities_list_new(&abilities) >= GP_OK && gp_abilities_list_load(abilities, m_context) >= GP_OK;
        if (ok) {
            const int m = gp_abilities_list_lookup_model(abilities, model.constData());
            CameraAbilities a;
            // The lookup gives an index or a negative error code, so it is tested before it is
            // used; the port lookup below works the same way.
            ok = m >= 0 && gp_abilities_list_get_abilities(abilities, m, &a) >= GP_OK &&
                 gp_camera_set_abilities(m_camera, a) >= GP_OK;
        }
        if (abilities != nullptr)
            gp_abilities_list_free(abilities);
        GPPortInfoList* ports = nullptr;
        if (ok)
            ok = gp_port_info_list_new(&ports) >= GP_OK && gp_port_info_list_load(ports) >= GP_OK;
        if (ok) {
            const int p = gp_port_info_list_lookup_path(ports, port.constData());
            GPPortInfo info;
            ok = p >= 0 && gp_port_info_list_get_info(ports, p, &info) >= GP_OK &&
                 gp_camera_set_port_info(m_camera, info) >= GP_OK;
        }
        if (ports != nullptr)
            gp_port_info_list_free(ports);
        // Connecting comes last because it uses the driver and the port set above.
        return ok && gp_camera_init(m_camera, m_context) >= GP_OK;
    }

    // Lists one level of a folder, its subfolders or its files. A camera error gives an empty
    // result, which callers cannot tell from an empty folder. The names are copied, since the list
    // that holds them is freed on return.
    QList<QByteArray> List(const QByteArray& folder, bool folders)
    {
        QList<QByteArray> names;
        TCameraList list = NewList();
        if (!list)
            return names;
        const int r = folders ? gp_camera_folder_list_folders(m_camera, folder.constData(), list.get(), m_context)
                              : gp_camera_folder_list_files(m_camera, folder.constData(), list.get(), m_context);
        if (r < GP_OK)
            return names;
        const int n = gp_list_count(list.get());
        for (int i = 0; i < n; ++i) {
            const char* name = nullptr;
            if (gp_list_get_name(list.get(), i, &name) >= GP_OK && name != nullptr)
                names.push_back(QByteArray(name));
        }
        return names;
    }

    // The file's bytes and MIME type; false when it cannot be read.
    bool Get(const QByteArray& folder, const QByteArray& name, QByteArray& data, QByteArray& mime)
    {
        CameraFile* file = nullptr;
        if (gp_file_new(&file) < GP_OK)
            return false;
        bool ok = gp_camera_file_get(m_camera, folder.constData(), name.constData(), GP_FILE_TYPE_NORMAL, file,
                                     m_context) >= GP_OK;
        const char* bytes = nullptr;
        unsigned long size = 0;
        if (ok)
            ok = gp_file_get_data_and_size(file, &bytes, &size) >= GP_OK;
        if (ok) {
            // The bytes belong to the file object released below, so they are copied out first.
            data = QByteArray(bytes, static_cast<qsizetype>(size));
            const char* type = nullptr;
            if (gp_file_get_mime_type(file, &type) >= GP_OK && type != nullptr)
                mime = type;
        }
        gp_file_unref(file);
        return ok;
    }

private:
    GPContext* m_context = nullptr;
    Camera* m_camera = nullptr;
};

// Judges by the last extension in any case: "IMG_0001.JPG" counts as a picture, "CLIP.AVI" does
// not.
bool IsPictureName(const QByteArray& name)
{
    static const QList<QByteArray> kExtensions{"jpg", "jpeg", "jpe", "tif", "tiff", "png", "bmp"};
    return kExtensions.contains(QFileInfo(QString::fromUtf8(name)).suffix().toLower().toUtf8());
}

// An empty name marks a folder, and the methods decide by that. Each item shares ownership of the
// session, so the camera stays open until the last item of the tree is gone.
class TCameraItem : public IAcquisitionItem {
public:
    // A folder (name empty) or a file of the folder.
    TCameraItem(std::shared_ptr<TSession> session, QByteArray folder, QByteArray name, bool root)
        : m_session(std::move(session)), m_folder(std::move(folder)), m_name(std::move(name)), m_root(root)
    {
    }

    uint32_t GetItemType() override
    {
        // Only the item made by CreateDevice has the root and device bits; folders below it are
        // plain folders.
        if (m_name.isEmpty())
            return WiaItemTypeFolder | (m_root ? (WiaItemTypeRoot | WiaItemTypeDevice) : 0u);
        return WiaItemTypeFile | (IsPictureName(m_name) ? WiaItemTypeImage : 0u);
    }

    // Asks the camera anew at each call and goes one level deep; a subfolder is read when its own
    // children are asked for. Subfolders come before files.
    std::vector<std::unique_ptr<IAcquisitionItem>> EnumChildItems() override
    {
        std::vector<std::unique_ptr<IAcquisitionItem>> children;
        if (!m_name.isEmpty())
            return children;
        // Avoids a doubled slash at the root: "/" and "DCIM" give "/DCIM", while "/DCIM" and "100"
        // give "/DCIM/100".
        const QByteArray base = m_folder.endsWith('/') ? m_folder : m_folder + '/';
        for (const QByteArray& sub : m_session->List(m_folder, true))
            children.push_back(std::make_unique<TCameraItem>(m_session, base + sub, QByteArray(), false));
        for (const QByteArray& file : m_session->List(m_folder, false))
            children.push_back(std::make_unique<TCameraItem>(m_session, m_folder, file, false));
        return children;
    }

    bool ReadProperty(uint32_t id, QVariant& value) override
    {
        if (id == WIA_IPA_ITEM_NAME) {
            // Item names carry no extension; the transfer's format decides it.
            const QString full = QString::fromUtf8(m_name.isEmpty() ? m_folder : m_name);
            // Only the last extension is cut from a file: "a.b.jpg" becomes "a.b". A folder keeps
            // its last path part whole, so "/DCIM/100" gives "100" and the root "/" an empty name.
            value = m_name.isEmpty() ? QFileInfo(full).fileName() : QFileInfo(full).completeBaseName();
            return true;
        }
        return false;
    }

    // Setting the transfer medium is accepted but its value is not used, since the transfer here
    // has one form. Writes to other properties are refused.
    bool WriteProperty(uint32_t id, const QVariant&) override { return id == WIA_IPA_TYMED; }

    bool HasDataTransfer() override { return !m_name.isEmpty(); }

    // Sends a header, the data in bands, then a termination message. False means that no file
    // could be read; a callback that stops the transfer still gives true, and no further message
    // follows.
    bool GetBandedData(IWiaDataCallback& callback) override
    {
        QByteArray data;
        QByteArray mime;
        if (m_name.isEmpty() || !m_session->Get(m_folder, m_name, data, mime))
            return false;
        TWiaDataHeader header;
        header.Format = WiaFormatOfMimeType(mime);
        // The announced buffer size is that of the largest band to come: 20000 for a file of 20000
        // bytes, 65536 for a file of 150000.
        header.BufferSize = static_cast<int32_t>(std::min<qsizetype>(data.size(), kBand));
        header.PageCount = 1;
        const QByteArray head = EncodeWiaDataHeader(header);
        if (!callback.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, kWiaDataHeaderSize, head.constData()))
            return true;
        // A file of 150000 bytes goes out as bands of 65536, 65536 and 18928 bytes with 43, 87 and
        // 100 percent. An empty file skips the loop, and with it the division by its size, and
        // goes straight to the termination message.
        for (qsizetype at = 0; at < data.size(); at += kBand) {
            const int32_t n = static_cast<int32_t>(std::min<qsizetype>(kBand, data.size() - at));
            const int32_t percent = static_cast<int32_t>((at + n) * 100 / data.size());
            if (!callback.BandedDataCallback(IT_MSG_DATA, 0, percent, static_cast<int32_t>(at), n, data.constData() + at))
                return true;
        }
        callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr);
        return true;
    }

private:
    std::shared_ptr<TSession> m_session;
    QByteArray m_folder;
    QByteArray m_name;
    bool m_root;
};

class TGPhotoBackend : public IAcquisitionBackend {
public:
    // Runs a new detection at each call, without opening a camera session. When the context, the
    // list or the detection fails, the result is empty, the same as with no camera attached.
    std::vector<TDevicePropertySet> EnumDeviceInfo() override
    {
        std::vector<TDevicePropertySet> devices;
        GPContext* context = gp_context_new();
        TCameraList list = NewList();
        if (context != nullptr && list && gp_camera_autodetect(list.get(), context) >= GP_OK) {
            const int n = gp_list_count(list.get());
            for (int i = 0; i < n; ++i) {
                const char* model = nullptr;
                const char* port = nullptr;
                // Each detected entry has the model as its name and the port as its value; an
                // entry lacking either is skipped, because the id needs both.
                if (gp_list_get_name(list.get(), i, &model) < GP_OK || gp_list_get_value(list.get(), i, &port) < GP_OK ||
                    model == nullptr || port == nullptr)
                    continue;
                TDevicePropertySet props;
                props.insert(WIA_DIP_DEV_ID, MakeId(port, model));
                props.insert(WIA_DIP_DEV_NAME, QByteArray(model));
                // The device type sits in the upper 16 bits, which leaves the lower 16 at zero.
                props.insert(WIA_DIP_DEV_TYPE, QVariant(uint32_t(kStiDeviceCamera) << 16));
                props.insert(WIA_DIP_DRIVER_VERSION, QByteArray("libgphoto2"));
                props.insert(WIA_DIP_PORT_NAME, QByteArray(port));
                props.insert(WIA_DIP_SERVER_NAME, QByteArray("local"));
                // The first word of the model stands in for the vendor: "Maker X100" gives
                // "Maker".
                props.insert(WIA_DIP_VEND_DESC, QByteArray(model).split(' ').value(0));
                devices.push_back(std::move(props));
            }
        }
        if (context != nullptr)
            gp_context_unref(context);
        return devices;
    }

    // Takes an id in the form EnumDeviceInfo hands out. A malformed id is refused before a session
    // is made; if opening fails, the session's destructor releases what was set up so far.
    std::unique_ptr<IAcquisitionItem> CreateDevice(const QByteArray& id) override
    {
        QByteArray port;
        QByteArray model;
        if (!SplitId(id, port, model))
            return nullptr;
        auto session = std::make_shared<TSession>();
        if (!session->Open(port, model))
            return nullptr;
        // The tree starts at the camera's top folder. The item takes its share of the session, so
        // the camera outlives this call.
        return std::make_unique<TCameraItem>(session, QByteArray("/"), QByteArray(), true);
    }
};

} // namespace

// The backend holds no fields of its own, and no camera is looked for until its methods are
// called.
std::unique_ptr<IAcquisitionBackend> MakeGPhotoBackend()
{
    return std::make_unique<TGPhotoBackend>();
}

} // namespace woc
