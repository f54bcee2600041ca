#pragma once
// The picture page of a DVD slide show: a picture view where the user drops, reorders and
// deletes the show's pictures, the count and running-time texts, the show's check of photos
// placed on its cover and its question before the label and inlay are filled. The pictures'
// file-usage group is "Mirelune". Registered as the page editor "TDVDContentEditor" by
// InstallDVDShowEditors (dvd_theme_editor.h).
// Main thread.

#include "editor/photobook/dvd_content_data.h"
#include "editor/photobook/page_editor.h"
#include "foundation/ui/drag_object.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace woc {

class TDVDShowDocument;
class TECImageView;
class TECLabel;
class TImageViewEx;

inline constexpr char kDVDContentUsageGroup[] = "Mirelune";

class TDVDContentEditor : public QObject, public TPageEditor {
public:
    // Installs on the show its cover-photo check and its label-fill question.
    explicit TDVDContentEditor(TPageDef* page);
    ~TDVDContentEditor() override;

    // Keeps or makes the data, gives it the page and the picture size, then loads the pictures.
    void SetData(std::shared_ptr<TPageEditorData> data) override;
    TDataFactory GetDataClass() const override;
    // Binds the view's events, sets the usage group and reports the pictures' usage from now on.
    void FrameAssigned() override;
    // Fills the label and inlay from the view's pictures when the customer leaves (not when an
    // undo or redo does); stops reporting usage.
    bool SaveToDocument(TLeave leave) override;
    void Activate(int reason) override;
    // Loads the page's pictures into the view.
    void DataAssigned() override;

    TDVDContentData* ContentData() const;
    // Adds every readable file as a picture, in order; false for an empty list.
    bool AddPictureFiles(const QStringList& files);
    // The show's check of photos placed on its cover: 1 to allow, 0 to refuse.
    int CheckCoverPhotos(const QStringList& files);
    // The show's question before it fills the label and inlay; 6 for yes.
    int ConfirmLabelFill(const QString& question);
    void RefreshTexts();
    // The view's pictures' files, in view order.
    QStringList ViewFiles() const;

    TDVDShowDocument* Show = nullptr; // the page's owner
    TImageViewEx* View = nullptr;     // the frame's
    // The photo book page's footer labels and its DVD controls (set by the page).
    TECLabel* CountLabel = nullptr;
    TECLabel* TimeLabel = nullptr;
    std::function<void(bool visible)> OnShowDVDControls;

    static constexpr int kPictureWidth = 720;
    static constexpr int kPictureHeight = 576;

protected:
    bool event(QEvent* event) override;

private:
    void LoadPictures();
    void AfterDelete();
    void UsageChanged();
    // The readable files added to the page; the refused ones are logged.
    QStringList AddToPage(const QStringList& files);

    bool m_loaded = false;
    bool m_reporting = false;
};

// The editor's frame: the picture view. Photos dragged from the program's picture views onto it
// join the show at its end.
class TDVDContentFrame : public TPageEditorFrame, public IDragTarget {
public:
    explicit TDVDContentFrame(QWidget* owner);

    TECImageView* ContentImageView = nullptr;

    void upButtonClick();
    void downButtonClick();

    // Only the program's photo drags from another view; the drop adds their files.
    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;
    void DragDrop(TDragObject* source, const QPoint& pos) override;

protected:
    void ConnectEditor() override;
};

} // namespace woc
