#include "controls/base/ec_photobook_gauge_style.h"

#include "controls/base/ec_control.h"
#include "controls/base/ec_text_controls.h"
#include "controls/styles/style_registry.h"

#include <QWidget>

namespace woc {

TECPhotobookGaugeStyler::TECPhotobookGaugeStyler(IPhotobookGaugeLook* gauge, QWidget* widget)
    : m_gauge(gauge), m_widget(widget)
{
}

TECPhotobookGaugeStyler::~TECPhotobookGaugeStyler()
{
    ReleasePictures();
}

void TECPhotobookGaugeStyler::ReleasePictures()
{
    if (m_gauge)
        m_gauge->SetGaugePictures(nullptr, nullptr);
    ReleaseSkinPicture(m_gaugePicture);
    ReleaseSkinPicture(m_markPicture);
}

void TECPhotobookGaugeStyler::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

void TECPhotobookGaugeStyler::ApplyStyle()
{
    if (m_styleName.isEmpty())
        return;
    const auto* style = GetStyleDataOrDefault<TECPhotobookGaugeStyle>("photobook_gauge", m_styleName);
    if (m_widget)
        ApplyStyleFont(m_widget, style->Font);
    if (m_gauge) {
        m_gauge->SetShowMinMaxLabels(style->ShowMinMaxLabels);
        m_gauge->SetShowPriceLabels(style->ShowPriceLabels);
        m_gauge->SetShowValueLabels(style->ShowValueLabels);
        m_gauge->SetShowLegendText(style->ShowLegendText);
        m_gauge->SetValueLabelFixedInterval(style->ValueLabelFixedInterval);
        m_gauge->SetShowValueTicks(style->ShowValueTicks);
        m_gauge->SetTickInterval(style->TickInterval);
        m_gauge->SetBorderColor(style->BorderColor);
        m_gauge->SetMinLabelColor(style->MinLabelColor);
        m_gauge->SetLabelColor(style->LabelColor);
        m_gauge->SetLabelDisabledColor(style->LabelDisabledColor);
        m_gauge->SetBorderWidth(style->BorderWidth);
        m_gauge->SetTransparent(style->Transparent);
    }
    ReleasePictures();
    m_gaugePicture = TakeSkinPicture(style->GaugeImageId);
    m_markPicture = TakeSkinPicture(style->GaugeMarkImageId);
    if (m_gauge)
        m_gauge->SetGaugePictures(m_gaugePicture, m_markPicture);
    if (m_widget)
        m_widget->update();
}

} // namespace woc
