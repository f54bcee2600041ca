#pragma once
// The skin of the page-count gauge: the "photobook_gauge" style copied into the gauge's
// settings and pictures. The gauge implements IPhotobookGaugeLook and owns one styler.

#include "controls/styles/control_styles.h"

#include <QByteArray>

class QWidget;

namespace woc {

class TECPictureResource;

class IPhotobookGaugeLook {
public:
    virtual ~IPhotobookGaugeLook() = default;
    virtual void SetShowMinMaxLabels(bool value) = 0;
    virtual void SetShowPriceLabels(bool value) = 0;
    virtual void SetShowValueLabels(bool value) = 0;
    virtual void SetShowLegendText(bool value) = 0;
    // true: labels at a fixed interval; false: according to the price marks.
    virtual void SetValueLabelFixedInterval(bool value) = 0;
    virtual void SetShowValueTicks(bool value) = 0;
    virtual void SetTickInterval(int value) = 0;
    virtual void SetBorderColor(uint32_t value) = 0;
    virtual void SetMinLabelColor(uint32_t value) = 0;
    virtual void SetLabelColor(uint32_t value) = 0;
    virtual void SetLabelDisabledColor(uint32_t value) = 0;
    virtual void SetBorderWidth(int value) = 0;
    virtual void SetTransparent(bool value) = 0;
    // The pictures the gauge draws (null: none); the styler keeps them alive.
    virtual void SetGaugePictures(TECPictureResource* gauge, TECPictureResource* mark) = 0;
};

class TECPhotobookGaugeStyler {
public:
    // Not owned; `widget` (may be null) takes the style's font.
    TECPhotobookGaugeStyler(IPhotobookGaugeLook* gauge, QWidget* widget);
    ~TECPhotobookGaugeStyler();
    TECPhotobookGaugeStyler(const TECPhotobookGaugeStyler&) = delete;
    TECPhotobookGaugeStyler& operator=(const TECPhotobookGaugeStyler&) = delete;

    const QByteArray& Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    // Only with a style name: settings, then the pictures given back and taken again.
    void ApplyStyle();

private:
    void ReleasePictures();

    IPhotobookGaugeLook* m_gauge;
    QWidget* m_widget;
    QByteArray m_styleName;
    TECPictureResource* m_gaugePicture = nullptr;
    TECPictureResource* m_markPicture = nullptr;
};

} // namespace woc
