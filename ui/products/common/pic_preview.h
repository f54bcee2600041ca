#pragma once
// The picture preview: a small modeless window, always on top, that shows one picture file
// larger than a thumbnail. The main window makes it on the first show request (action 37),
// hands every further request to PrepareShow, and frees it for action 38. Its place and size
// are kept in the registry configuration between runs. Main thread.

#include "controls/base/unicode_form.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace woc {

class TRegConfiguration;

// The picture, centred, scaled with its aspect kept to fill the control.
class TPreviewImage : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewImage(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    // Where the picture is drawn inside the control.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

class TPicPreview : public TUnicodeForm, public IShellDialog {
    Q_OBJECT

public:
    // Pictures that are no bitmap are loaded fitted into this box.
    static constexpr int kMaxWidth = 800;
    static constexpr int kMaxHeight = 600;

    explicit TPicPreview(TPageServices services, QWidget* parent = nullptr);
    ~TPicPreview() override;

    // The first argument is the file to show.
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;
    void ShowPicture(const QString& fileName);
    QString FileName() const { return m_fileName; }

    void FormShow();
    void FormClose();

    TPreviewImage* PreviewImg = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A Windows bitmap as it is, anything else fitted into 800 x 600; null when unreadable.
    static QImage LoadPicture(const QString& fileName);
    void PlaceAtScreenCorner();
    TRegConfiguration* Config() const;

    TPageServices m_services;

    QString m_fileName;
    QSize m_requestSize;
    bool m_placementSaved = false;
    bool m_restored = false;
};

// Registers "TPicPreview" with the main window's dialog registry.
void InstallPicturePreview(TPageServices services);

} // namespace woc
