#pragma once
// The preview of one page of the product being edited: flat, as the page renderer paints it with
// binding, cover decorations and product mask, or, where the product has a 3D scene, as the
// scene rendered with the page pasted on. The page preview frame, the 3D window and the photo
// book wizard's page thumbnails draw through it.
//
// A scene that cannot be read or initialised is logged and the preview draws flat from then on:
// the host expects a drawing, never a failure.

#include "editor/preview/d3d_render_engine.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QPainter;
class QWidget;

namespace woc {

class TECButton;
class TECImage;
class TMultiPageDef;
class TPageDef;
class TRenderEngine;
class TSizeDef;

// What the preview needs of the product editor (the photo book editor implements it).
class IPreviewEditor {
public:
    virtual ~IPreviewEditor() = default;
    virtual TMultiPageDef* PreviewDocument() const = 0;
    virtual QString GetPageTitle(int index) const = 0;
    // Sets the designer's extra space for the page; returns it (width, height) in pixels.
    virtual QSize SetDesignerExtraSpace(TPageDef* page, bool cover) = 0;
    virtual bool IsPhotoBook() const = 0;
    virtual bool IsDesignedProduct() const = 0;
    virtual void PaintPageDecorations(QPainter& canvas, int x, double scale, TPageDef* page, int height, int width, int y) = 0;
    virtual void PaintBindingPicture(QPainter& canvas, int x, int kind, double scale, TPageDef* page, int length, int y) = 0;
    virtual void PaintProductMask(QPainter& canvas, int x, TPageDef* page, int height, int width, int y) = 0;
    // The active product's scene file; empty when it has none.
    virtual QString GetScene3DConfigFile() const = 0;
};

// The zoom controller of a page shown in a scroll box: a zoom combo that sets the control's size.
class IPreviewZoom {
public:
    virtual ~IPreviewZoom() = default;
    // Recomputes the fit and the list; a zoom below the fit (or force fit) returns to the fit.
    virtual void UpdateZoomList(bool forceFit) = 0;
};
// Makes the zoom controller for the control, the page size in screen pixels and the combo.
using TPreviewZoomFactory =
    std::function<std::unique_ptr<IPreviewZoom>(QWidget* control, float pageWidth, float pageHeight, QComboBox* combo)>;

// Draws an element with its origin at the painter's origin, at the scale in pixels per mm.
using TPreviewPageRenderer = std::function<void(QPainter& canvas, TSizeDef* element, double scale)>;
// Renders the 3D scene into the picture at its size.
using TPreviewSceneRenderer = std::function<void(QImage& picture)>;
// Reads a Boolean setting of the application (name, default).
using TPreviewSettingReader = std::function<bool(const QByteArray& name, bool def)>;
// How the preview draws; each one left empty is the render engine's drawing.
struct TPreviewRenderers {
    TPreviewPageRenderer Page;
    TPreviewSceneRenderer Scene;
};

// The picture size keeping 3:2 that covers width x height, and the part of it shown.
struct TPreview3DGeometry {
    QSize RenderSize;
    QRect SourceRect;
};
TPreview3DGeometry Compute3DGeometry(int width, int height);

// The hint for the warning flags of a page (1, 2, 4); empty without a flag.
QString PreviewWarningHint(uint8_t flags);

class TPBPreviewBase {
public:
    // Settings come from the application when no reader is given; drawing from the render
    // engines when no renderers are.
    explicit TPBPreviewBase(QWidget* host, TPreviewSettingReader settings = {}, TPreviewRenderers renderers = {});
    virtual ~TPBPreviewBase();
    TPBPreviewBase(const TPBPreviewBase&) = delete;
    TPBPreviewBase& operator=(const TPBPreviewBase&) = delete;

    // ---- Host set-up ----
    IPreviewEditor* Editor = nullptr;
    std::function<void(TPBPreviewBase*)> OnPageChanged;
    QWidget* PaintBox = nullptr;
    TECImage* WarningImage = nullptr;
    TECButton* CaptionButton = nullptr;
    // The host frame's zoom: the combo, the zoomed control (also the 3D window) and the
    // controller, which the preview owns.
    QComboBox* ZoomCB = nullptr;
    QWidget* Window3D = nullptr;
    std::unique_ptr<IPreviewZoom> ZoomMachine;
    // Page size in screen pixels, set by the host frame.
    float PageWidth = 0;
    float PageHeight = 0;

    void Init3D();
    // Canvas may be null: only the picture is made.
    void DrawPage(QPainter* canvas, int width, int height);
    void DrawPage2D(QPainter* canvas, TPageDef* page, int width, int height);
    void DrawPage3D(QPainter* canvas, TPageDef* page, int width, int height);

    void SetPageIndex(int index);
    void NextPage();
    void PreviousPage();
    int PageIndex() const { return m_pageIndex; }
    int PageCount() const;
    QString GetPageName(int index) const;
    void SetPageCaption(const QString& name);
    bool HasSeveralPages() const { return PageCount() > 1; }
    bool Is3DEnabled() const;
    bool Init3DFailed() const { return m_init3DFailed; }
    void UpdateWarning();
    QString WarningHint() const { return m_warningHint; }

    const QImage& WorkBitmap() const { return m_workBitmap; }
    const QImage* Cached3DPicture() const { return m_cached3D.get(); }
    TD3DRenderEngine* Engine3D() const { return m_engine3D.get(); }

private:
    void RenderPagePictures(TPageDef* page);
    void RenderElement(QPainter& canvas, TSizeDef* element, double scale);

    QWidget* m_host;
    TPreviewSettingReader m_settings;
    QImage m_workBitmap;
    std::unique_ptr<QImage> m_cached3D;
    bool m_flatValid = false;
    std::unique_ptr<TRenderEngine> m_engine2D;
    std::unique_ptr<TD3DRenderEngine> m_engine3D;
    const TPreviewRenderers m_renderers;
    int m_pageIndex = 0;
    bool m_showWarnings = false;
    bool m_init3DFailed = false;
    QByteArray m_captionTemplate;
    QString m_warningHint;
};

} // namespace woc
