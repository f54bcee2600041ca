#pragma once
// The thumbnail view: every picture file of a folder (optionally with its subfolders) as an icon,
// made by a low-priority generator thread. The generator lists the files and hands the
// thumbnails to the view one after the other, in file order; the decoding itself runs on a few
// low-priority threads of its own (one per core), at most two files a thread ahead of the
// delivery. Every change of the view happens in the main thread; the generator reaches it only
// through Synchronize, and never after the view let it go.

#include "foundation/threads/woc_thread.h"
#include "imaging/server/custom_list_view_ex.h"
#include "imaging/server/photo_file_data.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace woc {

class TThumbView;

// GIF files appear in thumbnail folders only while this is set (the setting "use_lzw").
void SetUseLZW(bool value);
bool GetUseLZW();

// Which files a thumbnail folder shows.
struct TThumbFileFilter {
    bool ExtTypes = false;    // BMP, PNG and TIFF besides JPEG
    bool UseLZW = true;       // GIF too (with ExtTypes)
    bool ShowJpg2000 = false; // JPEG 2000 too (with ExtTypes)
};

// The name's extension (lower-cased) is one the filter shows.
bool IsThumbFileName(const QString& fileName, const TThumbFileFilter& filter);
// Appends folder + "/" + name for every wanted file of the folder (hidden ones too), in name
// order; with searchSubDirs then the files of each subfolder (linked folders are not entered).
// Nothing when the folder does not exist; stops as soon as `stop` answers true.
void ListThumbFiles(const QString& folder, bool searchSubDirs, const TThumbFileFilter& filter, QStringList& files,
                    const std::function<bool()>& stop = {});

// How many threads decode the thumbnails of a pass; 0 (the default) means one per core. The
// thumbnails still reach the view one by one, in file order. For measuring.
void SetThumbGenWorkers(int count);
int GetThumbGenWorkers();

// Icon arrangement of the list itself.
enum class TIconArrangement : uint8_t { iaTop, iaLeft };

class TThumbGen : public TWOCThread {
    Q_OBJECT
public:
    // The settings the view copies into the generator; read by the thread for the next pass or
    // the next thumbnail.
    struct TSettings {
        QString Directory;
        bool SearchSubDirs = false;
        bool ShowJpg2000 = false;
        bool ExtTypes = false;
        int ThumbWidth = 128;
        int ThumbHeight = 128;
        bool FitInside = true;
        TColor BorderColor = clNone;
        TColor BackColor = clWhite;
        int InnerHSpacing = 0;
    };

    // One thumbnail as a decoding thread hands it over.
    struct TThumbResult {
        QImage Bitmap; // null when the file gave none
        int PictureWidth = 0;
        int PictureHeight = 0;
        double PictureDate = -1;
    };

    // Starts running at once, idle until Restart is set. Main thread.
    TThumbGen(TThumbView* view, const QByteArray& name);
    ~TThumbGen() override;

    TSettings GetSettings() const;
    void SetSettings(const TSettings& settings);
    void Modify(const std::function<void(TSettings&)>& change);

    std::atomic<bool> Restart{false};
    std::atomic<bool> Paused{false}; // the thread waits in 100 ms steps while it is set
    std::atomic<bool> Ended{false};  // set when the end handling runs

    // The view lets the generator go: nothing reaches it any more. Main thread.
    void DetachView() { View = nullptr; }
    // Whether the generator is inside a call into the view (main thread).
    bool InViewCall() const { return m_viewCalls > 0; }

    // The last file the generator worked on, with the picture's size as the loader reported it.
    QString GetCurrentFile() const;

protected:
    void Execute() override;
    void DoTerminate() override;

private:
    void RunPass(const TSettings& settings);
    // The thumbnail of the file (null when there is none), with the picture's size and date.
    // Runs on the decoding threads: touches no member but the settings' lock.
    static TThumbResult MakeThumbnail(const QString& file, const TSettings& settings);
    // Runs the call in the main thread unless the view was let go.
    void CallView(const std::function<void(TThumbView*)>& call);

    TThumbView* View; // only touched in the main thread
    int m_viewCalls = 0;
    mutable std::mutex m_lock; // guards the settings and the current file
    TSettings m_settings;
    QString CurrentFile;
    QStringList Files;
    QImage Bitmap;
    QString ThumbFile;
    int PictureWidth = 0;
    int PictureHeight = 0;
};

class TThumbView : public TCustomListViewEx {
    Q_OBJECT
public:
    using TViewEvent = std::function<void(TThumbView* sender)>;

    // Makes the generator unless designing.
    explicit TThumbView(QWidget* parent = nullptr, bool designing = false);
    // Lets the generator go and waits for it, then frees the lists.
    ~TThumbView() override;

    // A changed folder or flag restarts the generator.
    void SetDirectory(const QString& folder);
    const QString& GetDirectory() const { return Directory; }
    void SetSearchSubDirs(bool value);
    bool GetSearchSubDirs() const { return SearchSubDirs; }
    void SetShowJpg2000Files(bool value);
    // Restarts the generator with the same settings.
    void Refresh();

    // Stored and copied into the generator; a new extension set restarts it.
    void SetExtTypes(bool value);
    void SetThumbWidth(int value) override;
    void SetThumbHeight(int value) override;
    void SetThumbBorderColor(TColor value);
    void SetThumbFitInside(bool value);
    void SetThumbBackColor(TColor value);
    void SetInnerHSpacing(int value);
    void SetThumbArrangement(bool value);
    void SetAutoArrangement(bool value);

    // Empties the view and the image list (sized to the thumbnails), then the border picture.
    virtual void ClearThumbnails();
    // A thumbnail the generator made (main thread). `pictureDate` below 0: read it now.
    void AddThumbnail(const QImage& bitmap, const QString& file, int pictureWidth, int pictureHeight,
                      const QString& path, double pictureDate = -1);
    // The files the generator found (main thread).
    void SetFileNames(const QStringList& fileNames);
    const QStringList& GetFileNames() const { return FileNames; }
    // Places the items (one column, one row, or the list's own arrangement).
    void ArrangeThumbs();
    // Adds the selected items to the drag data (in list order): each one's path as both names,
    // flags 0, no text.
    void FillDragData(TPhotoFileDataObject& data) const;

    TThumbGen* GetGenerator() const { return Generator; }

    // Properties read when the thumbnails are added and arranged.
    bool ThumbArrangement = false;
    int ThumbVSpacing = 8;
    int ThumbHSpacing = 8;
    bool UseFileDragObject = false;
    bool HasFileNameCaption = true;
    int AnticipatedItemCount = 12;
    TIconArrangement Arrangement = TIconArrangement::iaTop;
    bool AutoArrangement = true;
    TViewEvent OnFilenamesSet;

    bool GetExtTypes() const { return ExtTypes; }
    bool GetThumbFitInside() const { return ThumbFitInside; }
    TColor GetThumbBorderColor() const { return ThumbBorderColor; }
    TColor GetThumbBackColor() const { return ThumbBackColor; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CopySettings(bool restart);
    void ApplyArrangementMode();

    QString Directory;
    bool SearchSubDirs = false;
    bool ShowJpg2000Files = false;
    bool ExtTypes = false;
    bool ThumbFitInside = true;
    TColor ThumbBorderColor = clNone;
    TColor ThumbBackColor = clWhite;
    int InnerHSpacing = 0;
    bool Designing = false;

    QStringList FileNames;
    TThumbGen* Generator = nullptr;
};

} // namespace woc
