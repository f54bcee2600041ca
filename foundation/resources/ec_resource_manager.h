#pragma once
// The design resource manager: every data file, picture, skin and layout of the program is read
// through it by a relative name ("AppIni.dat", "Buttons\ok.png"), looked up in five roots, the
// most specific first:
//
//   root 4  rrDataLanguage       the data folder's language variant      <data>.<lng>/
//   root 3  rrData               the data folder                         <program>/Data/ (or the installation's)
//   root 2  rrResourcesLanguage  the resource folder's language variant  <program>/Resources.<lng>/ or its .zip
//   root 1  rrResources          the resource folder                     <program>/Resources/ or Resources.zip
//   root 0  rrProgram            the program folder
//
// Names may use '\' or '/' and any letter case: '\' becomes '/', and a name that does not exist
// exactly in a root is looked up ignoring case, in folders and archives alike. A name that would
// leave its root (a ".." part, an absolute path) exists nowhere. Contents come back with their
// stored form undone (stored_data.h). The resource archives are zip files whose password is the
// installation's setting "ResourceArchivePassword" (Install.cfg).
//
// On top of that the manager keeps shared, counted picture resources for the styled controls,
// reads the design configuration (styles and button-state names) and the form layouts
// (Forms.dat), and tells every widget when the design changed (kDesignChangedMessage). It
// registers the path placeholders "{App}" (the program folder) and "{Resources}".
//
// Main thread only.

#include "foundation/resources/ec_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace woc {

class TResourceArchive;

// "Resource %s not found." with the name as the caller gave it.
class EResourceNotFoundException : public std::runtime_error {
public:
    explicit EResourceNotFoundException(const QString& name);
    QString Name;
};

// The colour value that means "no colour".
constexpr uint32_t kNoColor = 0x1FFFFFFF;

// The nine button states whose names the styled buttons put into skin picture names.
constexpr int kButtonStateCount = 9;
// The current name of a state (defaults "Up", "Focus", "High", "Press", "Down", "Down", "Down",
// "Press", "Dis"; the design's button_state_ids override them). Empty outside 0..8.
QByteArray GetButtonStateName(int state);
void SetButtonStateName(int state, const QByteArray& name);
// Back to the defaults (tests).
void ResetButtonStateNames();
// The attribute of button_state_ids that names a state ("up", "up_focused", ... "disabled").
QByteArray ButtonStateAttribute(int state);

// Off at start; the application switches it on once its settings are read. While on, every
// root resolution also reloads the design.
void SetDesignLoadingEnabled(bool enabled);
bool IsDesignLoadingEnabled();

// The warning dialogs of the picture resources ("Resource %s is empty.", "Resource %s not
// found."). The application installs a handler that shows a message box; without one the text
// is logged (and shown in a message box on a real display).
using TResourceWarningHandler = std::function<void(const QString& text)>;
void SetResourceWarningHandler(TResourceWarningHandler handler);

// '\' turned into '/', empty and "." parts dropped. False for a name that is empty, absolute
// ("/x", "C:\x") or has a ".." part.
bool NormaliseResourceName(const QString& name, QString& normalised);
// The existing file (or folder, with wantFolder) `relative` below `folder`, each part matched
// exactly or else ignoring letter case; empty when there is none or the name is refused.
QString FindInFolderIgnoringCase(const QString& folder, const QString& relative, bool wantFolder = false);
// A full path (placeholders expanded, '\' read as '/') resolved as FindInFolderIgnoringCase
// resolves its parts below the root; the path as given when nothing matches.
QString ResolvePathIgnoringCase(const QString& path);

class TECResource {
public:
    explicit TECResource(const QString& name) : Name(name) {}
    virtual ~TECResource() = default;
    int32_t RefCount = 0;
    QString Name;
};

class TECPictureResource : public TECResource {
public:
    explicit TECPictureResource(const QString& name) : TECResource(name) {}

    // The cached bitmap (QImage::Format_RGB32), made on the first call only; later calls return
    // it whatever their arguments. A bitmap picture gives its own pixels; others are drawn on a
    // white bitmap of their size, a PNG with alpha channel as an opaque copy when `opaque`.
    // With a transparent colour (0x00BBGGRR, kNoColor for none) the mask is made too: black
    // where the bitmap has exactly that colour, white elsewhere; those pixels turn white in the
    // bitmap.
    const QImage& GetBitmap(uint32_t transparentColor, bool opaque);
    // The mask of the first GetBitmap call (null without a transparent colour).
    const QImage& GetMask() const { return Mask; }

    TECPicture Picture;
    QImage Bitmap;
    QImage Mask;
    int64_t StreamSize = 0;
};

// The roots by their numbers (above). The methods take the number as an int: a number outside
// 0..4 names no root and finds nothing.
enum TResourceRoot : int {
    rrProgram = 0,
    rrResources = 1,
    rrResourcesLanguage = 2,
    rrData = 3,
    rrDataLanguage = 4,
};

class TECResourceManager {
public:
    // Starts in design mode with no roots, as the process-wide manager does before the project
    // data module's wrapper switches it to run mode.
    TECResourceManager();
    ~TECResourceManager();
    TECResourceManager(const TECResourceManager&) = delete;
    TECResourceManager& operator=(const TECResourceManager&) = delete;

    static constexpr int kRootCount = 5;

    // ---- Settings (those that change a root resolve the roots again) ----
    void SetDesignFile(const QString& name);
    void SetDataFolder(const QString& name);
    void SetDataFolderRegKey(const QByteArray& key);
    void SetResourceFile(const QString& name);
    void SetLanguageExt(const QByteArray& ext);
    // Design mode: also records the folder under DevFolderRegKey (machine-wide settings;
    // failures ignored).
    void SetProjectDirectory(const QString& folder);
    // Design mode: reads the folder recorded under the key and applies it.
    void SetDevFolderRegKey(const QByteArray& key);
    void SetDesignMode(bool designMode);

    const QString& DesignFile() const { return m_designFile; }
    const QString& DataFolder() const { return m_dataFolder; }
    const QByteArray& DataFolderRegKey() const { return m_dataFolderRegKey; }
    const QString& ResourceFile() const { return m_resourceFile; }
    const QByteArray& LanguageExt() const { return m_languageExt; }
    const QString& ProjectDirectory() const { return m_projectDirectory; }
    const QByteArray& DevFolderRegKey() const { return m_devFolderRegKey; }
    bool DesignMode() const { return m_designMode; }
    bool DataDesignFound() const { return m_dataDesignFound; }
    bool RootsResolved() const { return m_rootsResolved; }

    // Sets the roots from the settings (see above); while design loading is enabled, reloads
    // the design.
    void ResolveRoots();
    // A root path with trailing '/', or empty.
    QString Root(int root) const;

    // ---- Lookup ----
    bool ResourceExistsInRoot(const QString& name, int root);
    bool ResourceExists(const QString& name);
    // The plain content of the resource in one root, open for reading at 0; nullptr when the
    // root does not hold it. Raises when the root holds it but it cannot be read or decoded.
    std::unique_ptr<QBuffer> GetRootStream(const QString& name, int root);
    // The first of roots 4 down to 0 that yields the resource (errors of single roots are
    // logged and skipped); raises EResourceNotFoundException when none does.
    std::unique_ptr<QBuffer> GetResourceStream(const QString& name);
    // The bytes of GetResourceStream.
    QByteArray GetResourceBytes(const QString& name);
    // A new image decoded from the resource (null when it does not decode); raises
    // EResourceNotFoundException as GetResourceStream does.
    QImage GetGPBitmap(const QString& name);
    QString GetResourcePath() const { return Root(rrResources); }
    QString GetDataFolderPath() const { return Root(rrData); }
    // The root Forms.dat was last read from; else root 1; else root 3; else the program folder
    // without trailing '/'.
    QString GetFormsRoot() const;

    // ---- Pictures ----
    // The shared picture resource (one more reference), or nullptr after the warning dialog
    // when it is empty or unreadable; nullptr when no root holds it.
    TECPictureResource* GetPictureResource(const QString& name);
    // Drops one reference; the resource is freed when none is left.
    void ReleaseResource(TECResource* resource);
    int ResourceCount() const { return int(m_resources.size()); }

    // ---- Design ----
    // Reads the design configuration and the form layouts; true when a Forms.dat was found.
    // Exceptions of the style classes and a Forms.dat that does not parse reach the caller.
    bool ReloadDesign();
    bool HasStyle(const QByteArray& kind, const QByteArray& styleName) const;
    // The translation callback of the application (text key in, wide text out).
    std::function<QString(const QByteArray&)> OnTranslate;
    // OnTranslate of the text when set, else the text widened.
    QString TranslateText(const QByteArray& text) const;

private:
    struct TRootInfo {
        QString Path;        // trailing '/', or empty
        QString ArchiveFile; // roots 1 and 2: the zip file beside the path, when it exists
        bool IsFolder = false;
    };

    TResourceArchive* ArchiveOf(int root);
    void OpenArchives();
    QString FindInRoot(const QString& normalised, int root);
    bool LoadDesignConfig(const QString& name, int root);
    bool LoadFormConfig(int root);
    void BroadcastDesignChanged();
    void ShowWarning(const QByteArray& format, const QString& name);

    bool m_dataDesignFound = false;
    QString m_designFile;
    QByteArray m_devFolderRegKey;
    QByteArray m_dataFolderRegKey;
    QString m_projectDirectory;
    QByteArray m_languageExt;
    QString m_dataFolder;
    QString m_resourceFile;
    std::array<TRootInfo, kRootCount> m_roots;
    std::vector<std::unique_ptr<TECResource>> m_resources;
    bool m_designMode = true;
    bool m_rootsResolved = false;
    QString m_formsRoot;
    std::unique_ptr<TResourceArchive> m_resourceArchive;
    std::unique_ptr<TResourceArchive> m_languageArchive;
};

// The process-wide manager.
TECResourceManager& GetResourceManager();

// The component of the project data module that carries the manager's settings: each property
// reads and writes the process-wide manager's field of that name. Making it switches the
// manager to run mode.
class TECResManWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray DevFolderRegKey READ DevFolderRegKey WRITE SetDevFolderRegKey)
    Q_PROPERTY(QString ProjectDirectory READ ProjectDirectory WRITE SetProjectDirectory)
    Q_PROPERTY(QByteArray LanguageExt READ LanguageExt WRITE SetLanguageExt)
    Q_PROPERTY(QString DataFolder READ DataFolder WRITE SetDataFolder)
    Q_PROPERTY(QString ResourceFile READ ResourceFile WRITE SetResourceFile)
    Q_PROPERTY(QString DesignFile READ DesignFile WRITE SetDesignFile)
    Q_PROPERTY(bool TriggerDesignChanged READ TriggerDesignChanged WRITE SetTriggerDesignChanged)

public:
    explicit TECResManWrapper(QObject* parent = nullptr);

    QByteArray DevFolderRegKey() const;
    void SetDevFolderRegKey(const QByteArray& key);
    QString ProjectDirectory() const;
    void SetProjectDirectory(const QString& folder);
    QByteArray LanguageExt() const;
    void SetLanguageExt(const QByteArray& ext);
    QString DataFolder() const;
    void SetDataFolder(const QString& name);
    QString ResourceFile() const;
    void SetResourceFile(const QString& name);
    QString DesignFile() const;
    void SetDesignFile(const QString& name);
    bool TriggerDesignChanged() const { return m_triggerDesignChanged; }
    // Stores the value and reloads the design.
    void SetTriggerDesignChanged(bool value);

private:
    bool m_triggerDesignChanged = false;
};

} // namespace woc
