/*
 * Finds named resources in up to five root folders, as loose files or as entries of a zip archive
 * beside the resource folders, and turns them into streams, shared pictures and the design of the
 * controls. The setters store a name and call ResolveRoots, which rebuilds the root table that
 * lookups read. A lookup normalises the name, then tries the roots from most to least specific
 * until one delivers. ReloadDesign reads the design files the other way round, general before
 * specific, and then tells the controls. Button state names, warning state and the design loading
 * switch are process-wide, outside the manager object.
 */
#include "foundation/resources/ec_resource_manager.h"

#include "foundation/files/file_utils.h"
#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/resources/design_fallback.h"
#include "foundation/resources/design_services.h"
#include "foundation/resources/resource_archive.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/messages.h"
#include "foundation/xml/settings_file.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace woc {

namespace {

// Indexed by button state. The names are not unique: states 4, 5 and 6 share "Down" and states 3
// and 7 share "Press", so a name cannot be turned back into its state.
constexpr std::array<const char*, kButtonStateCount> kDefaultButtonStateNames = {
    "Up", "Focus", "High", "Press", "Down", "Down", "Down", "Press", "Dis"};
// The attributes of a button_state_ids node, in the same index order as the default names;
// ReadDesignTree pairs the two through the state number.
constexpr std::array<const char*, kButtonStateCount> kButtonStateAttributes = {
    "up", "up_focused", "up_highlight", "up_pressed", "down", "down_focused", "down_highlight", "down_pressed",
    "disabled"};

// The live table behind the getter and setters. As a static inside the function it is filled at
// the first call, so code running during static initialisation already finds the defaults.
std::array<QByteArray, kButtonStateCount>& ButtonStateNames()
{
    static std::array<QByteArray, kButtonStateCount> names = [] {
        std::array<QByteArray, kButtonStateCount> defaults;
        for (int i = 0; i < kButtonStateCount; ++i)
            defaults[i] = kDefaultButtonStateNames[i];
        return defaults;
    }();
    return names;
}

// Read only at the end of ResolveRoots, where it decides whether new roots also bring a new
// design.
bool g_designLoadingEnabled = false;
// While this is empty, ShowWarning falls back to DefaultWarning.
TResourceWarningHandler g_warningHandler;
// The warning texts already shown, and whether one is being shown now. The box that shows a
// warning is itself drawn from skin pictures: a broken picture it needs would warn again from
// inside the box, box in box until the stack runs out. So a warning is shown once a run, and
// one raised while another is shown only goes to the log.
QSet<QString> g_warningsShown;
bool g_warningShowing = false;

// The folders the roots are searched in, most specific first.
constexpr std::array<int, 5> kSearchOrder = {rrDataLanguage, rrData, rrResourcesLanguage, rrResources, rrProgram};
// Forms.dat is taken from the first of these roots that has one.
constexpr std::array<int, 5> kFormsOrder = {rrResourcesLanguage, rrResources, rrProgram, rrData, rrDataLanguage};

const char kFormsFile[] = "Forms.dat";

// The resource folder and its language variant may be zip archives instead of folders.
bool IsArchiveRoot(int root)
{
    return root == rrResources || root == rrResourcesLanguage;
}

void DefaultWarning(const QString& text)
{
    // Logged before the box, so the text is kept also where no box can be shown.
    LogWide(text);
    // A message box needs a real display; under the offscreen platform it would wait forever.
    const QString platform = QGuiApplication::platformName();
    // The cast gives null without an application object and for one that is no QApplication;
    // widgets such as the message box need a QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && platform != u"offscreen" &&
        platform != u"minimal")
        QMessageBox::warning(nullptr, QCoreApplication::applicationName(), text);
}

bool MatchesKind(const QFileInfo& info, bool wantFolder)
{
    // A name of the wrong kind counts as absent: a folder called "logo.png" is not found when a
    // file is wanted.
    return wantFolder ? info.isDir() : info.isFile();
}

// The entry of `folder` (trailing '/') named `part`, exactly or else ignoring case.
QString FindEntry(const QString& folder, const QString& part, bool wantFolder)
{
    // The exact spelling is tried first: it saves listing the folder, and it wins when two entries
    // differ only in case.
    const QString exact = folder + part;
    if (MatchesKind(QFileInfo(exact), wantFolder))
        return exact;
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // Sorted by name, so that among several entries differing only in case the choice does not
    // hang on the order the file system lists them in.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0 && MatchesKind(QFileInfo(folder + entry), wantFolder))
            return folder + entry;
    }
    return {};
}

// An existing folder or file at `path` (no trailing '/'), its last part matched exactly or
// else ignoring case.
QString FindSiblingIgnoringCase(const QString& path, bool wantFolder)
{
    if (path.isEmpty())
        return {};
    if (MatchesKind(QFileInfo(path), wantFolder))
        return path;
    // Only the last part may differ in case: for "/opt/app/design" the folder "/opt/app/" must
    // exist as written, and "design" is looked up in it. Without a slash there is no folder to
    // list, so only the exact match above counts.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return FindEntry(path.left(slash + 1), path.mid(slash + 1), wantFolder);
}

QByteArray ResourceArchivePassword()
{
    return GetInstallConfigValue(QStringLiteral("ResourceArchivePassword")).toUtf8();
}

QByteArray ErrorText(const std::exception& e)
{
    return QByteArray(e.what());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Process-wide values

EResourceNotFoundException::EResourceNotFoundException(const QString& name)
    : std::runtime_error(QStringLiteral("Resource %1 not found.").arg(name).toStdString()), Name(name)
{
}

// An unknown state gives an empty name instead of an error; SetButtonStateName likewise ignores
// it.
QByteArray GetButtonStateName(int state)
{
    if (state < 0 || state >= kButtonStateCount)
        return {};
    return ButtonStateNames()[state];
}

void SetButtonStateName(int state, const QByteArray& name)
{
    if (state >= 0 && state < kButtonStateCount)
        ButtonStateNames()[state] = name;
}

void ResetButtonStateNames()
{
    // Puts the defaults back over names that a design's button_state_ids node or
    // SetButtonStateName has set.
    for (int i = 0; i < kButtonStateCount; ++i)
        ButtonStateNames()[i] = kDefaultButtonStateNames[i];
}

QByteArray ButtonStateAttribute(int state)
{
    if (state < 0 || state >= kButtonStateCount)
        return {};
    return kButtonStateAttributes[state];
}

void SetDesignLoadingEnabled(bool enabled)
{
    // Switching this on loads nothing by itself; the next ResolveRoots does. Since most of the
    // manager's path setters resolve the roots, setting the paths first and enabling afterwards
    // avoids a reload for each of them.
    g_designLoadingEnabled = enabled;
}

bool IsDesignLoadingEnabled()
{
    return g_designLoadingEnabled;
}

void SetResourceWarningHandler(TResourceWarningHandler handler)
{
    g_warningHandler = std::move(handler);
    // Texts the former handler has shown count as new again, so the new handler gets to see them.
    g_warningsShown.clear();
}

// ---------------------------------------------------------------------------------------------
// Names

bool NormaliseResourceName(const QString& name, QString& normalised)
{
    // Cleared first, so every refusal leaves an empty result. "Pics\.\\Up.png" becomes
    // "Pics/Up.png"; "/Up.png", "C:/Up.png" and "../Up.png" are refused.
    normalised.clear();
    QString text = name;
    text.replace(u'\\', u'/');
    if (text.isEmpty() || text.startsWith(u'/') || text.contains(QChar(0)))
        return false;
    // A drive form ("C:/...") is absolute too.
    if (text.size() >= 2 && text[1] == u':' && text[0].isLetter())
        return false;
    QStringList parts;
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        // Refused rather than resolved, so even "a/../b" fails. The result therefore holds no step
        // upwards and can be appended to a root path as it is.
        if (part == u"..")
            return false;
        parts.append(part);
    }
    // Names such as "." or "./" leave no part at all.
    if (parts.isEmpty())
        return false;
    normalised = parts.join(u'/');
    return true;
}

QString FindInFolderIgnoringCase(const QString& folder, const QString& relative, bool wantFolder)
{
    // Goes down one part at a time, because each level may be spelt in another case on disk. With
    // folder "/app/Design" and name "PICS/up.png", FindEntry first turns "PICS" into
    // "/app/Design/pics", then looks for "up.png" in there. There is no way back: once a folder is
    // chosen for a part, others differing only in case are not tried.
    QString name;
    if (folder.isEmpty() || !NormaliseResourceName(relative, name))
        return {};
    QString current = IncludeTrailingSlash(folder);
    const QStringList parts = name.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        // All parts but the last must be folders; only the last follows the caller's wish.
        const QString found = FindEntry(current, parts[i], last ? wantFolder : true);
        if (found.isEmpty())
            return {};
        if (last)
            return found;
        current = found + u'/';
    }
    return {};
}

QString ResolvePathIgnoringCase(const QString& path)
{
    // Whatever cannot be matched comes back expanded but otherwise unchanged, so the caller still
    // has a path to name in a message. That covers relative paths, missing ones and those with a
    // ".." part, which the name check refuses.
    const QString full = BackslashToSlash(ExpandPathMacros(path));
    if (full.isEmpty() || QFileInfo::exists(full) || !full.startsWith(u'/'))
        return full;
    // The leading slash is cut off because NormaliseResourceName refuses absolute names; the
    // search starts at "/" instead.
    const QString found = FindInFolderIgnoringCase(QStringLiteral("/"), full.mid(1));
    return found.isEmpty() ? full : found;
}

// ---------------------------------------------------------------------------------------------
// TECPictureResource

const QImage& TECPictureResource::GetBitmap(uint32_t transparentColor, bool opaque)
{
    // The first call with a usable picture builds Bitmap and, if asked for, Mask. Later calls
    // return that Bitmap whatever colour or opaque flag they pass, and as resources are shared by
    // name this holds across all users of the picture. An empty picture gives a null image.
    if (!Bitmap.isNull() || Picture.IsEmpty())
        return Bitmap;
    if (Picture.Kind() == TECGraphicKind::Bitmap) {
        Bitmap = Picture.Image().convertToFormat(QImage::Format_RGB32);
    } else {
        QImage bitmap(Picture.Width(), Picture.Height(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, and white is what shows through the transparent parts
        // of a PNG.
        bitmap.fill(Qt::white);
        {
            // The enclosing block ends the painter before the image is assigned to Bitmap and its
            // pixels are written directly.
            QPainter painter(&bitmap);
            const TPNGObjectEx* png = Picture.PNG();
            if (png && png->TransparencyMode() == TPNGTransparency::Partial && opaque) {
                // With alpha 255 everywhere the blend formula returns the source byte itself: for
                // 200 it is (200 x 255 + 255 + 0) >> 8 = 51255 >> 8 = 200. The white ground then
                // shows nowhere.
                const TPNGObjectEx copy = png->OpaqueCopy();
                // Colour type 6 is RGB with alpha. DrawBlended raises an error for other alpha
                // images, grey or palette, so Qt draws those.
                if (copy.ColorType() == 6)
                    copy.DrawBlended(painter, QRect(0, 0, copy.Width(), copy.Height()), 0, 0);
                else
                    painter.drawImage(QPoint(0, 0), copy.Image());
            } else {
                Picture.Draw(painter, 0, 0);
            }
        }
        Bitmap = bitmap;
    }
    // With kNoColor no mask is made and Mask stays null.
    if (transparentColor != kNoColor) {
        // A colour with bits above the 24 colour bits (a system colour) matches no pixel.
        const bool plain = (transparentColor & 0xFF000000u) == 0;
        // The colour argument keeps red in its lowest byte, QRgb keeps it in bits 16 to 23, so the
        // bytes change places: 0x00FF8040 (red 40, green 80, blue FF) becomes 0x4080FF. The alpha
        // byte is cut off here and in the comparison below, so it plays no part.
        const QRgb key = qRgb(int(transparentColor & 0xFF), int((transparentColor >> 8) & 0xFF),
                              int((transparentColor >> 16) & 0xFF)) & 0x00FFFFFFu;
        Mask = QImage(Bitmap.size(), QImage::Format_RGB32);
        for (int y = 0; y < Bitmap.height(); ++y) {
            auto* pixels = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
            auto* mask = reinterpret_cast<QRgb*>(Mask.scanLine(y));
            for (int x = 0; x < Bitmap.width(); ++x) {
                const bool transparent = plain && (pixels[x] & 0x00FFFFFFu) == key;
                // Black marks a transparent pixel, white a visible one. For black, NOT mask is
                // 0x00FFFFFF and the pixel becomes 0xFFFFFFFF; for white it is 0, so the pixel
                // keeps its colour and only has its unused top byte set to FF.
                mask[x] = transparent ? 0xFF000000u : 0xFFFFFFFFu;
                // destination OR NOT mask: the transparent pixels turn white.
                pixels[x] |= ~mask[x] | 0xFF000000u;
            }
        }
    }
    return Bitmap;
}

// ---------------------------------------------------------------------------------------------
// TECResourceManager

TECResourceManager::TECResourceManager() : m_devFolderRegKey("Software\\photoorder\\DesignFolder\\Default") {}

TECResourceManager::~TECResourceManager() = default;

void TECResourceManager::SetDesignFile(const QString& name)
{
    // Stored before the roots are resolved, because ResolveRoots may reload the design and then
    // reads this name.
    m_designFile = name;
    ResolveRoots();
}

void TECResourceManager::SetDataFolder(const QString& name)
{
    // Counts in design mode only; in run mode ResolveRoots finds the data folder through the
    // registry key name instead.
    m_dataFolder = name;
    ResolveRoots();
}

void TECResourceManager::SetDataFolderRegKey(const QByteArray& key)
{
    QByteArray stored = key;
    // Drops all trailing separators of both kinds, so a key ending in several of them is stored
    // without any.
    while (stored.endsWith('\\') || stored.endsWith('/'))
        stored.chop(1);
    m_dataFolderRegKey = stored;
    ResolveRoots();
}

void TECResourceManager::SetResourceFile(const QString& name)
{
    m_resourceFile = name;
    // Must come before OpenArchives, which takes the archive file names from the roots. A design
    // reload in here may already open an archive through ArchiveOf; OpenArchives then opens it
    // afresh.
    ResolveRoots();
    OpenArchives();
}

void TECResourceManager::SetLanguageExt(const QByteArray& ext)
{
    // Given without a dot: with "de" the folder "Design/" gets the language variant "Design.de/".
    m_languageExt = ext;
    ResolveRoots();
    OpenArchives();
}

void TECResourceManager::SetProjectDirectory(const QString& folder)
{
    // The slash matters, since ResolveRoots simply appends the folder names to this path.
    m_projectDirectory = IncludeTrailingSlash(folder);
    // The program root is the project folder in design mode.
    if (m_designMode && m_rootsResolved)
        ResolveRoots();
    OpenArchives();
}

void TECResourceManager::SetDevFolderRegKey(const QByteArray& key)
{
    QByteArray stored = key;
    while (stored.endsWith('\\'))
        stored.chop(1);
    m_devFolderRegKey = stored;
}

void TECResourceManager::SetDesignMode(bool designMode)
{
    // Only stores the mode; the roots keep their old paths until something resolves them again.
    m_designMode = designMode;
}

QString TECResourceManager::Root(int root) const
{
    if (root < 0 || root >= kRootCount)
        return {};
    // Empty for a root that was not found on disk; otherwise the path ends in a slash. A root that
    // exists only as a zip archive also has a path, though no such folder is there.
    return m_roots[size_t(root)].Path;
}

void TECResourceManager::ResolveRoots()
{
    // Works in three steps: put together the wanted paths, register the path macros, then keep
    // only those roots that have a folder or an archive on disk. The design is reloaded last, when
    // the whole table is new.
    std::array<QString, kRootCount> paths;
    QString& program = paths[rrProgram];
    QString& resources = paths[rrResources];
    QString& data = paths[rrData];
    if (m_designMode) {
        // Before a project folder is set this is empty, and then neither the resource nor the data
        // root gets a path.
        program = m_projectDirectory;
        if (!program.isEmpty() && !m_dataFolder.isEmpty())
            data = IncludeTrailingSlash(program + m_dataFolder);
    } else {
        program = GetExeFolder();
        data = GetDataFolder(AnsiToWide(m_dataFolderRegKey), QStringLiteral("Data"));
    }
    // Without a program folder there is no resource folder either (never one relative to the
    // current folder).
    if (!program.isEmpty() && !m_resourceFile.isEmpty())
        resources = IncludeTrailingSlash(program + m_resourceFile);
    // The variants sit beside their base folder, the extension before the slash: "/app/Data/"
    // becomes "/app/Data.de/". Without a base path there is no variant.
    if (!m_languageExt.isEmpty()) {
        const QString ext = u'.' + AnsiToWide(m_languageExt);
        if (!data.isEmpty())
            paths[rrDataLanguage] = ExcludeTrailingSlash(data) + ext + u'/';
        if (!resources.isEmpty())
            paths[rrResourcesLanguage] = ExcludeTrailingSlash(resources) + ext + u'/';
    }

    // Registered from the wanted paths, before the check on disk, so {Resources} also stands for a
    // folder that exists only as an archive.
    QString registered;
    if (!program.isEmpty())
        RegisterPathMacro(registered, QStringLiteral("{App}"), program);
    if (!resources.isEmpty())
        RegisterPathMacro(registered, QStringLiteral("{Resources}"), resources);

    for (int root : kSearchOrder) {
        // Starts empty for each root, so one that has vanished since the last call loses its old
        // path and archive.
        TRootInfo info;
        const QString path = ExcludeTrailingSlash(BackslashToSlash(paths[size_t(root)]));
        if (!path.isEmpty()) {
            const QString folder = FindSiblingIgnoringCase(path, true);
            // The archive lies beside the folder under the same name: "/app/Design" goes with
            // "/app/Design.zip". Either may exist alone, or both together.
            const QString archive = IsArchiveRoot(root) ? FindSiblingIgnoringCase(path + ".zip", false) : QString();
            if (!folder.isEmpty() || !archive.isEmpty()) {
                info.Path = IncludeTrailingSlash(folder.isEmpty() ? path : folder);
                // Separates a real folder from a path that merely names an archive; FindInRoot
                // searches only the former.
                info.IsFolder = !folder.isEmpty();
                info.ArchiveFile = archive;
            }
        }
        m_roots[size_t(root)] = info;
    }
    // Set before the reload: controls told of the new design may ask GetPictureResource for
    // pictures, which would resolve the roots again while this is false.
    m_rootsResolved = true;
    if (g_designLoadingEnabled)
        ReloadDesign();
}

void TECResourceManager::OpenArchives()
{
    // Opens the files again even when their names are unchanged, so a replaced archive is picked
    // up here. ArchiveOf, in contrast, reopens only when the name differs.
    for (int root : {rrResources, rrResourcesLanguage}) {
        const QString& file = m_roots[size_t(root)].ArchiveFile;
        // An archive whose file is gone stays as it is.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        auto& slot = root == rrResources ? m_resourceArchive : m_languageArchive;
        try {
            slot = TResourceArchive::Open(file, ResourceArchivePassword());
        } catch (const std::exception& e) {
            // The previous archive is dropped, so its contents are not served under the new name.
            // The error is only logged, and ArchiveOf tries again at the next lookup.
            slot.reset();
            LogMessage("Resource archive: " + ErrorText(e));
        }
    }
}

TResourceArchive* TECResourceManager::ArchiveOf(int root)
{
    // Opens the archive at first need. The result belongs to the manager and is good only until
    // the slot is opened anew, so callers use it at once and do not keep it.
    if (!IsArchiveRoot(root))
        return nullptr;
    const QString& file = m_roots[size_t(root)].ArchiveFile;
    if (file.isEmpty())
        return nullptr;
    auto& slot = root == rrResources ? m_resourceArchive : m_languageArchive;
    // The name comparison notices that the roots have moved to another archive since the last
    // opening.
    if (!slot || slot->FileName() != file) {
        try {
            slot = TResourceArchive::Open(file, ResourceArchivePassword());
        } catch (const std::exception& e) {
            slot.reset();
            LogMessage("Resource archive: " + ErrorText(e));
            return nullptr;
        }
    }
    return slot.get();
}

QString TECResourceManager::FindInRoot(const QString& normalised, int root)
{
    if (root < 0 || root >= kRootCount)
        return {};
    // An archive-only root has a path but no folder to search; its entries are left to ArchiveOf.
    const TRootInfo& info = m_roots[size_t(root)];
    if (info.Path.isEmpty() || !info.IsFolder)
        return {};
    return FindInFolderIgnoringCase(info.Path, normalised);
}

bool TECResourceManager::ResourceExistsInRoot(const QString& name, int root)
{
    QString normalised;
    if (root < 0 || root >= kRootCount || !NormaliseResourceName(name, normalised))
        return false;
    // Folder first, then archive, the same order as in GetRootStream, so both judge a name by the
    // same source.
    if (!FindInRoot(normalised, root).isEmpty())
        return true;
    TResourceArchive* archive = ArchiveOf(root);
    return archive && archive->Contains(normalised);
}

bool TECResourceManager::ResourceExists(const QString& name)
{
    return std::any_of(kSearchOrder.begin(), kSearchOrder.end(),
                       [&](int root) { return ResourceExistsInRoot(name, root); });
}

std::unique_ptr<QBuffer> TECResourceManager::GetRootStream(const QString& name, int root)
{
    // A null result means the root does not have the resource; an exception means it is there but
    // cannot be read. LoadDesignConfig relies on the difference to tell a missing design from a
    // broken one.
    QString normalised;
    if (root < 0 || root >= kRootCount || !NormaliseResourceName(name, normalised))
        return nullptr;
    QByteArray data;
    // A root that is a folder and has an archive beside it reads what the folder holds and the
    // rest from the archive.
    const QString file = FindInRoot(normalised, root);
    if (!file.isEmpty()) {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("Cannot open file \"%1\". %2").arg(file, input.errorString()).toUtf8().toStdString());
        data = input.readAll();
    } else {
        TResourceArchive* archive = ArchiveOf(root);
        if (!archive || !archive->Contains(normalised))
            return nullptr;
        data = archive->Extract(normalised);
    }
    auto buffer = std::make_unique<QBuffer>();
    // Loose files and archive entries both pass through DecodeStoredBytes, so callers need not
    // care where the data came from. The buffer keeps its own data and outlives the archive.
    buffer->setData(DecodeStoredBytes(data, {}));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

std::unique_ptr<QBuffer> TECResourceManager::GetResourceStream(const QString& name)
{
    // A root that fails to read is logged and passed over, so a less specific root can still
    // deliver. The exception comes only when no root does, which includes names that cannot be
    // normalised.
    for (int root : kSearchOrder) {
        try {
            if (auto stream = GetRootStream(name, root))
                return stream;
        } catch (const std::exception& e) {
            LogWide(QStringLiteral("Resource %1 in root %2: ").arg(name).arg(root) + QString::fromUtf8(e.what()));
        }
    }
    throw EResourceNotFoundException(name);
}

QByteArray TECResourceManager::GetResourceBytes(const QString& name)
{
    // The stream lives until the end of this statement, long enough for its bytes to be copied
    // into the result.
    return GetResourceStream(name)->data();
}

QImage TECResourceManager::GetGPBitmap(const QString& name)
{
    // Data that does not decode gives a null image, whereas a missing resource raises
    // EResourceNotFoundException.
    return QImage::fromData(GetResourceBytes(name));
}

QString TECResourceManager::GetFormsRoot() const
{
    // The root that Forms.dat was last loaded from comes first; the others stand in until a load
    // has found one.
    if (!m_formsRoot.isEmpty())
        return m_formsRoot;
    if (!Root(rrResources).isEmpty())
        return Root(rrResources);
    if (!Root(rrData).isEmpty())
        return Root(rrData);
    return ExcludeTrailingSlash(GetExeFolder());
}

void TECResourceManager::ShowWarning(const QByteArray& format, const QString& name)
{
    // The finished text is the key, so the same warning about two resources is shown once for
    // each.
    const QString text = QString::fromUtf8(format).arg(name);
    if (g_warningShowing || g_warningsShown.contains(text)) {
        LogWide(text);
        return;
    }
    g_warningsShown.insert(text);
    g_warningShowing = true;
    // Clears the flag in its destructor, so it is reset even when the handler leaves by an
    // exception; otherwise all later warnings would go only to the log.
    struct TShowingEnd {
        ~TShowingEnd() { g_warningShowing = false; }
    } showingEnd;
    if (g_warningHandler)
        g_warningHandler(text);
    else
        DefaultWarning(text);
}

TECPictureResource* TECResourceManager::GetPictureResource(const QString& name)
{
    // The first picture asked for settles the roots if no setter has done so.
    if (!m_rootsResolved)
        ResolveRoots();
    QString normalised;
    const bool valid = NormaliseResourceName(name, normalised);
    if (valid) {
        for (const auto& resource : m_resources) {
            // A picture already loaded is shared, found by name in any case. Each successful call
            // adds one reference and needs one ReleaseResource. The cast skips resources of other
            // kinds in the list.
            auto* picture = dynamic_cast<TECPictureResource*>(resource.get());
            if (picture && picture->Name.compare(normalised, Qt::CaseInsensitive) == 0) {
                ++picture->RefCount;
                return picture;
            }
        }
    }
    if (valid && ResourceExists(normalised)) {
        auto picture = std::make_unique<TECPictureResource>(normalised);
        // The resource exists, but reading it can still fail, for instance on a file without read
        // permission.
        try {
            const QByteArray data = GetResourceBytes(normalised);
            picture->StreamSize = data.size();
            picture->Picture.LoadFromData(data);
        } catch (const std::exception& e) {
            LogMessage(ErrorText(e));
            ShowWarning("Resource %1 not found.", normalised);
            return nullptr;
        }
        // Failed pictures are not kept, so a later call tries to load them again, while the
        // warning itself appears only once.
        if (picture->Picture.IsEmpty()) {
            ShowWarning("Resource %1 is empty.", name);
            return nullptr;
        }
        picture->RefCount = 1;
        // Taken before the move; the list then owns the object, which stays at the same address
        // until its last release.
        TECPictureResource* result = picture.get();
        m_resources.push_back(std::move(picture));
        return result;
    }
    // In run mode a missing picture is silent. In design mode it is reported only once styles are
    // loaded.
    const IStyleRegistry* registry = GetStyleRegistry();
    if (m_designMode && registry && registry->StyleCount() > 0)
        ShowWarning("Resource %1 not found.", name);
    return nullptr;
}

void TECResourceManager::ReleaseResource(TECResource* resource)
{
    if (!resource)
        return;
    // Compares addresses without looking into the object, so null and pointers not in the list are
    // ignored.
    const auto it = std::find_if(m_resources.begin(), m_resources.end(),
                                 [resource](const auto& owned) { return owned.get() == resource; });
    if (it == m_resources.end())
        return;
    // The last reference destroys the resource and with it the images that callers hold by
    // reference.
    if (--(*it)->RefCount <= 0)
        m_resources.erase(it);
}

bool TECResourceManager::HasStyle(const QByteArray& kind, const QByteArray& styleName) const
{
    const IStyleRegistry* registry = GetStyleRegistry();
    return registry && registry->HasStyle(kind, styleName);
}

QString TECResourceManager::TranslateText(const QByteArray& text) const
{
    // Without a translation hook the text itself is the result, read as UTF-8.
    if (OnTranslate)
        return OnTranslate(text);
    return Utf8ToWide(text);
}

namespace {

// The built-in look, and whether the last design reload met a design file it could not read.
QByteArray g_builtInDesign;
bool g_designUnreadable = false;

} // namespace

void SetBuiltInDesign(const QByteArray& design)
{
    // Only kept here; ReloadDesign turns to it when a design file was unreadable and no style
    // could be loaded.
    g_builtInDesign = design;
}

bool DesignUnreadable()
{
    return g_designUnreadable;
}

// The styles and the resource manager's settings of a design document; true when it held any.
static bool ReadDesignTree(const TXMLDocument& document);

bool TECResourceManager::ReloadDesign()
{
    // Rebuilds the styles, tells the controls, then loads the form layouts. The result says
    // whether a Forms.dat was found, not whether there was a design.
    IStyleRegistry* registry = GetStyleRegistry();
    const bool cleared = registry && registry->ClearStyleLists();
    g_designUnreadable = false;
    bool lowRootsHadDesign = false;
    // From general to specific, the reverse of the search order, so a language variant is read
    // after the design it varies. Unlike a lookup, this does not stop at the first hit.
    for (int root : {rrProgram, rrResources, rrResourcesLanguage}) {
        if (LoadDesignConfig(m_designFile, root))
            lowRootsHadDesign = true;
    }
    bool dataRootsHadDesign = false;
    // The data roots are read when the lower ones gave no style. Once a design has been found
    // there they are read at every later reload too, even if the lower roots have styles.
    if (!registry || registry->StyleCount() == 0 || m_dataDesignFound) {
        for (int root : {rrData, rrDataLanguage}) {
            if (LoadDesignConfig(m_designFile, root))
                dataRootsHadDesign = true;
        }
        if (dataRootsHadDesign)
            m_dataDesignFound = true;
    }
    // A design that could not be read leaves the controls without any style: every button a
    // black box without a caption. The built-in look stands in; the lab's style names then find
    // the default styles, which is no error to prompt about.
    bool builtIn = false;
    // A design that is merely absent does not bring in the built-in look; a file must have failed
    // to read and the registry must still be empty.
    if (g_designUnreadable && registry && registry->StyleCount() == 0 && !g_builtInDesign.isEmpty()) {
        try {
            QBuffer text;
            text.setData(g_builtInDesign);
            text.open(QIODevice::ReadOnly);
            const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(&text);
            builtIn = document && ReadDesignTree(*document);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("The built-in design could not be read: ") + e.what());
        }
    }
    // Whatever was read or cleared changes the design: controls must drop cleared styles.
    if (cleared || lowRootsHadDesign || dataRootsHadDesign || builtIn) {
        // The registry is updated before the broadcast, so controls reacting to the message
        // already see the new state.
        if (registry)
            registry->SetStylesLoaded(!builtIn && registry->StyleCount() > 0);
        BroadcastDesignChanged();
    }
    // The first root with the file wins; form layouts are not merged across roots as the design
    // files are.
    for (int root : kFormsOrder) {
        if (LoadFormConfig(root))
            return true;
    }
    return false;
}

bool TECResourceManager::LoadDesignConfig(const QString& name, int root)
{
    if (name.isEmpty())
        return false;
    std::unique_ptr<TXMLDocument> document;
    try {
        const std::unique_ptr<QBuffer> stream = GetRootStream(name, root);
        if (!stream)
            return false;
        document = ReadXMLDocument(stream.get());
    } catch (const std::exception& e) {
        // Only a read or parse failure sets this. An empty name, a missing file or a document
        // without styles returns false and leaves it alone.
        g_designUnreadable = true;
        ReportDesignError("Parse error in design config file %s from %s. Message: %s",
                          {name, Root(root), ErrorText(e)});
        return false;
    }
    return document && ReadDesignTree(*document);
}

static bool ReadDesignTree(const TXMLDocument& document)
{
    const TXMLNode top = document.DocumentElement();
    if (top.IsNull())
        return false;
    // Done for the whole tree before any style reads its node, so ReadStyle meets only converted
    // colours.
    ConvertHTMLColorsInTree(top);

    IStyleRegistry* registry = GetStyleRegistry();
    bool found = false;
    for (TXMLNode child = top.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        const TXMLNodeType type = child.NodeType();
        if (type == TXMLNodeType::Comment)
            continue;
        if (type == TXMLNodeType::Element) {
            // The element name gives the kind of style and the attribute its name. This test comes
            // first, so any element carrying the attribute is read as a style, whatever it is
            // called.
            if (const std::optional<QString> style = child.Attribute("style")) {
                found = true;
                if (registry) {
                    if (IDesignStyle* data = registry->FindStyleData(child.NodeName(), WideToUtf8(*style), true))
                        data->ReadStyle(child);
                }
                continue;
            }
            if (child.NodeName().compare("resource_manager_config", Qt::CaseInsensitive) == 0) {
                found = true;
                for (TXMLNode ids = child.FirstChild(); !ids.IsNull(); ids = ids.NextSibling()) {
                    if (!ids.IsElement() || ids.NodeName().compare("button_state_ids", Qt::CaseInsensitive) != 0)
                        continue;
                    for (int state = 0; state < kButtonStateCount; ++state) {
                        // States whose attribute is missing keep their present name, while an
                        // empty attribute sets an empty one.
                        if (const std::optional<QString> value = ids.Attribute(kButtonStateAttributes[size_t(state)]))
                            SetButtonStateName(state, WideToUtf8(*value));
                    }
                }
                continue;
            }
        }
        // Reached by every child that is neither comment, style nor manager settings. It is
        // reported and the loop goes on, so one stray node does not cost the rest of the design.
        ReportDesignError("Node %s has no style attribute.", {child.NodeName()});
    }
    return found;
}

bool TECResourceManager::LoadFormConfig(int root)
{
    // Returns true as soon as the file is found, even if it holds no form, and that ends the
    // search in ReloadDesign. The present form list is touched only after that, so without a
    // Forms.dat it stays.
    const std::unique_ptr<QBuffer> stream = GetRootStream(QString::fromLatin1(kFormsFile), root);
    if (!stream)
        return false;
    IFormLayoutList* forms = GetFormLayoutList();
    if (forms)
        forms->NewFormsList();
    m_formsRoot = Root(root);
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
    const TXMLNode top = document ? document->DocumentElement() : TXMLNode();
    for (TXMLNode child = top.IsNull() ? TXMLNode() : top.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement() || child.NodeName().compare("form", Qt::CaseInsensitive) != 0)
            continue;
        const QString name = child.GetAttribute("name");
        if (!name.isEmpty() && forms)
            forms->AddFormConfig(name, child);
    }
    return true;
}

void TECResourceManager::BroadcastDesignChanged()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Every control of every window, once; windows inside windows are reached through their
    // outermost one. A handler may delete widgets, hence the guarded list.
    QList<QPointer<QWidget>> targets;
    // A set beside the list makes the check for repeats quick and leaves the list in the order of
    // discovery.
    QSet<QWidget*> seen;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Qt lists dialogs with a parent as top-level too. They are skipped here because the
        // recursive findChildren of their outermost window reaches them and their controls.
        if (window->parentWidget())
            continue;
        const QList<QWidget*> children = window->findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (!seen.contains(child)) {
                seen.insert(child);
                targets.append(child);
            }
        }
    }
    for (const QPointer<QWidget>& target : targets) {
        if (target)
            SendWOCMessage(target.data(), kDesignChangedMessage);
    }
}

TECResourceManager& GetResourceManager()
{
    // Built at the first call and shared by the whole process.
    static TECResourceManager manager;
    return manager;
}

// ---------------------------------------------------------------------------------------------
// TECResManWrapper

TECResManWrapper::TECResManWrapper(QObject* parent) : QObject(parent)
{
    // The running program works in run mode.
    GetResourceManager().SetDesignMode(false);
}

QByteArray TECResManWrapper::DevFolderRegKey() const
{
    // The wrapper's properties pass straight through to the one manager, so several wrappers show
    // and change the same settings, and each setter has the manager's side effects, such as
    // resolving the roots.
    return GetResourceManager().DevFolderRegKey();
}

void TECResManWrapper::SetDevFolderRegKey(const QByteArray& key)
{
    GetResourceManager().SetDevFolderRegKey(key);
}

QString TECResManWrapper::ProjectDirectory() const
{
    return GetResourceManager().ProjectDirectory();
}

void TECResManWrapper::SetProjectDirectory(const QString& folder)
{
    GetResourceManager().SetProjectDirectory(folder);
}

QByteArray TECResManWrapper::LanguageExt() const
{
    return GetResourceManager().LanguageExt();
}

void TECResManWrapper::SetLanguageExt(const QByteArray& ext)
{
    GetResourceManager().SetLanguageExt(ext);
}

QString TECResManWrapper::DataFolder() const
{
    return GetResourceManager().DataFolder();
}

void TECResManWrapper::SetDataFolder(const QString& name)
{
    GetResourceManager().SetDataFolder(name);
}

QString TECResManWrapper::ResourceFile() const
{
    return GetResourceManager().ResourceFile();
}

void TECResManWrapper::SetResourceFile(const QString& name)
{
    GetResourceManager().SetResourceFile(name);
}

QString TECResManWrapper::DesignFile() const
{
    return GetResourceManager().DesignFile();
}

void TECResManWrapper::SetDesignFile(const QString& name)
{
    GetResourceManager().SetDesignFile(name);
}

void TECResManWrapper::SetTriggerDesignChanged(bool value)
{
    // The reload runs for false as well as for true, and also while design loading is switched
    // off, because ReloadDesign does not ask for that switch.
    m_triggerDesignChanged = value;
    GetResourceManager().ReloadDesign();
}

} // namespace woc
