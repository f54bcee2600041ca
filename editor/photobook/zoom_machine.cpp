/*
 * Turns a choice or a typed number in a combo box into a zoom for one widget. UpdateZoomList works
 * out the fit and the largest zoom and refills the list; ApplyComboText checks the combo's text
 * against these limits, sizes the widget and calls UpdateZoomList again. The constructor computes
 * neither limit, so UpdateZoomList has to run before a choice can be judged. While the code itself
 * changes the combo, m_filling is set and ApplyComboText returns at once.
 */
#include "editor/photobook/zoom_machine.h"

#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "controls/geometry/control_geometry.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <cmath>

namespace woc {

namespace {

constexpr int kLargestSide = 2000;

QString WholePageSizeText()
{
    return TranslateText("Whole page size");
}

// A resource number, its own text when it is no number.
int ReadLimit(const char* text, int def)
{
    bool ok = false;
    const int value = TranslateText(text).trimmed().toInt(&ok);
    return ok ? value : def;
}

} // namespace

TZoomMachine::TZoomMachine(QWidget* control, float pageWidth, float pageHeight, QComboBox* combo)
    : m_control(control), m_combo(combo), m_pageWidth(pageWidth), m_pageHeight(pageHeight)
{
    m_presets = TranslateText("25%, 50%, 75%, 100%, 150%, 250%").split(u',', Qt::SkipEmptyParts);
    for (QString& preset : m_presets)
        preset = preset.trimmed();
    m_lowest = ReadLimit("25", 25);
    m_highest = ReadLimit("250", 250);
    m_largestZoom = 100;
    Bind();
}

std::unique_ptr<TZoomMachine> TZoomMachine::CreateForDesigner(TProductDesigner* designer, TSizeSource pageWidth,
                                                              TSizeSource pageHeight, QComboBox* combo)
{
    // The fixed sizes stay 0 because PageWidth and PageHeight prefer the callbacks.
    auto machine = std::make_unique<TZoomMachine>(designer, 0.0f, 0.0f, combo);
    machine->m_designer = designer;
    machine->m_pageWidthSource = std::move(pageWidth);
    machine->m_pageHeightSource = std::move(pageHeight);
    if (designer != nullptr && designer->GetPageArea() != nullptr) {
        // Measured once, here: a designer 900 wide around a page area of 860 gives 40. Later
        // layout changes do not alter it.
        machine->m_extraWidth = designer->width() - designer->GetPageArea()->width();
        machine->m_extraHeight = designer->height() - designer->GetPageArea()->height();
    }
    return machine;
}

TZoomMachine::~TZoomMachine() = default;

void TZoomMachine::Bind()
{
    if (m_combo == nullptr)
        return;
    // QComboBox emits activated when the user picks an entry, not on setCurrentIndex, so refilling
    // the list applies no zoom.
    connect(m_combo, &QComboBox::activated, this, [this](int) { ApplyComboText(); });
    m_combo->installEventFilter(this);
    if (QLineEdit* edit = m_combo->lineEdit())
        edit->installEventFilter(this);
}

bool TZoomMachine::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_combo != nullptr
        && (watched == m_combo || watched == m_combo->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyComboText();
            // Taking the key keeps an editable combo from adding the typed text to its list, as
            // QComboBox does on Return by default.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

float TZoomMachine::PageWidth() const
{
    return m_pageWidthSource ? m_pageWidthSource() : m_pageWidth;
}

float TZoomMachine::PageHeight() const
{
    return m_pageHeightSource ? m_pageHeightSource() : m_pageHeight;
}

const QWidget* TZoomMachine::FitArea() const
{
    return m_fitArea != nullptr ? m_fitArea : m_control->parentWidget();
}

bool TZoomMachine::FitMode() const
{
    return m_control != nullptr && GetAlign(m_control) == alClient;
}

void TZoomMachine::ShowMessage(const QString& text) const
{
    if (TWOCApp* app = GetWOCApp())
        app->ShowMessageDialogW(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
}

void TZoomMachine::UpdateZoomList(bool forceFit)
{
    if (m_control == nullptr || m_combo == nullptr)
        return;
    const QWidget* parent = FitArea();
    const int parentWidth = parent ? parent->width() : m_control->width();
    const int parentHeight = parent ? parent->height() : m_control->height();
    // At least 1, so a page size that is still 0 does not divide by zero.
    const double pageWidth = std::max(PageWidth(), 1.0f);
    const double pageHeight = std::max(PageHeight(), 1.0f);

    // The tighter side decides: an area of 940 x 700 with margins of 40 x 60 and a page of 1000 x
    // 800 gives 90 and 80, so the fit is 80.
    m_fitZoom = std::min(RoundToInt((parentWidth - m_extraWidth) / pageWidth * 100),
                         RoundToInt((parentHeight - m_extraHeight) / pageHeight * 100));
    // The same page gives 200 and 250 here, so its largest zoom is 200.
    m_largestZoom = std::min(RoundToInt(kLargestSide / pageWidth * 100),
                             RoundToInt(kLargestSide / pageHeight * 100));
    // The current zoom starts at 0, so the first call with a positive fit ends in fit mode.
    if (forceFit || m_currentZoom < m_fitZoom) {
        SetAlign(m_control, alClient);
        m_currentZoom = m_fitZoom;
    }

    m_filling = true;
    m_combo->clear();
    m_combo->addItem(QString::number(m_fitZoom) + u'%');
    for (const QString& preset : m_presets)
        m_combo->addItem(preset);
    m_combo->addItem(WholePageSizeText());
    // From the last preset back to the first; the fit entry stays.
    QString current;
    // Backwards, because removeItem shifts the entries after it. With a fit of 80 and a largest
    // zoom of 200, only 100% and 150% stay.
    for (int i = int(m_presets.size()); i >= 1; --i) {
        const QString text = m_combo->itemText(i);
        QString number = text.trimmed();
        number.remove(u'%');
        const int value = number.trimmed().toInt();
        if (value > m_fitZoom && value <= m_largestZoom) {
            if (value == m_currentZoom)
                current = text;
        } else {
            m_combo->removeItem(i);
        }
    }
    const int found = current.isEmpty() ? -1 : m_combo->findText(current);
    if (found >= 0)
        m_combo->setCurrentIndex(found);
    else
        m_combo->setCurrentIndex(FitMode() ? 0 : -1);
    m_filling = false;
}

int TZoomMachine::ReadZoomText(const QString& text) const
{
    QString value = text.trimmed();
    if (value.contains(u'%'))
        value = text.left(text.size() - 1).trimmed();
    if (value.compare(WholePageSizeText(), Qt::CaseInsensitive) == 0)
        return m_fitZoom;
    bool ok = false;
    const int zoom = value.toInt(&ok);
    if (!ok) {
        ShowMessage(TranslateText("Not a valid value."));
        return 0;
    }
    return zoom;
}

void TZoomMachine::ApplyComboText()
{
    if (m_filling || m_control == nullptr || m_combo == nullptr)
        return;
    const int value = ReadZoomText(m_combo->currentText());
    if (value == m_currentZoom)
        return;
    // With a fit of 80 and a largest zoom of 200 the range is 25 to 200. A fit below 25 becomes
    // the lower limit itself.
    const int lower = std::min(m_fitZoom, m_lowest);
    const int upper = std::min(m_largestZoom, m_highest);
    if (value < lower || value > upper) {
        ShowMessage(FormatWide(TranslateText("The quantityt must be between %d and %d."), {lower, upper}));
        return;
    }
    // A zoom of 50 passes the range above but is refused here when the fit is 80.
    if (value < m_fitZoom) {
        ShowMessage(FormatWide(TranslateText("In this view it cannot be zoomed smaller than %d."), {m_fitZoom}));
        return;
    }
    if (value == m_fitZoom) {
        SetAlign(m_control, alClient);
        m_currentZoom = m_fitZoom;
        UpdateZoomList(true);
    } else {
        // FitMode reads this alignment, so it has to be dropped or the control would still count
        // as fitted.
        SetAlign(m_control, alNone);
        // The margins are zoomed with the page: (1000 + 40) at 150 gives 1560.
        const int width = RoundToInt((PageWidth() + m_extraWidth) * value / 100.0);
        const int height = RoundToInt((PageHeight() + m_extraHeight) * value / 100.0);
        const QWidget* parent = FitArea();
        const int parentWidth = parent ? parent->width() : 0;
        // A width of 700 in an area of 940 starts at 120; one wider than the area starts at 0
        // instead of a negative position.
        const int left = std::max(0, int(std::ceil(parentWidth / 2.0 - width / 2.0)));
        SetBounds(m_control, QRect(left, m_control->y(), width, height));
        m_currentZoom = value;
    }
    m_filling = true;
    m_combo->setCurrentText(QString::number(m_currentZoom) + u'%');
    m_filling = false;
    if (m_designer != nullptr)
        m_designer->update();
    // Needs the new m_currentZoom, which selects the matching entry. The signal comes last, so
    // listeners see the final size and list.
    UpdateZoomList(false);
    Q_EMIT ZoomApplied();
}

} // namespace woc
