/*
 * Lets a developer select, move, restyle, create and remove controls of a running form with keys
 * and mouse. An event filter passes keys and clicks to HandleKey and HandleMouse, which act on the
 * state in Private only while it is active. An edit changes the live control first and is then
 * captured into the property list of the current frame's layout; highlight shapes, guidelines and
 * the information window are refreshed after it. Switching on picks the form, its frame and a
 * first control in that order, because each step relies on the one before. Dialogs run with the
 * designer paused, so their input is not taken for design commands.
 */
#include "controls/designer/runtime_form_designer.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_text_controls.h"
#include "controls/base/form_config.h"
#include "controls/designer/ecc_dialog.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/style_kinds.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>

namespace woc {

namespace {

// Marks the designer's own widgets (shapes, guidelines) so no walk over a form takes them for
// controls.
constexpr char kDesignerWidgetProperty[] = "wocDesignerWidget";

// Must equal the result the create dialog's OK button ends with, which is a separate constant in
// that dialog's source.
constexpr int kMrOkResult = 1;

// A widget without the property gives an invalid variant, which reads as false, so ordinary
// controls need no mark.
bool IsDesignerWidget(const QWidget* widget)
{
    return widget->property(kDesignerWidgetProperty).toBool();
}

// The lowest byte is red and the third is blue, the reverse of the usual RGB notation: 0x0000FF
// gives pure red and 0xFF0000 pure blue. ColorName reads its numbers the same way.
QColor DrawingColor(uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Drops the namespace: \"woc::TECLabel\" becomes \"TECLabel\". Code that compares class names here
// relies on the short form.
QString ClassNameOf(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    return colon >= 0 ? name.mid(colon + 1) : name;
}

// Qt names its own inner widgets "qt_..." (a scroll area's viewport): they are no controls of
// the form.
bool HasDesignName(const QWidget* control)
{
    const QString name = control->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The gate for the commands that change a control: it must exist, carry a name its layout entry
// can be found by, and allow design mode. Null is accepted and gives false, so destroyed entries
// of the selection can be passed in.
bool IsEditable(const QWidget* control)
{
    return control && HasDesignName(control) && IsAvailableInDesignMode(control);
}

QString ColorName(uint32_t color)
{
    switch (color) {
    case 0x0000FF: return QStringLiteral("red");
    case 0xFF0000: return QStringLiteral("blue");
    case 0x00FF00: return QStringLiteral("green");
    case 0x00FFFF: return QStringLiteral("yellow");
    // Other colors are written as eight upper-case hex digits, so 0x8000FF shows as $008000FF.
    default: return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
    }
}

// The texts follow how the mode is used below: 0 refuses the resize feature, and 3 makes
// ResizeForm change the frame and not the window. An unknown mode gives an empty text.
QString BoundsModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("(not resizable)");
    case 1: return QStringLiteral("(resizable: Form only)");
    case 2: return QStringLiteral("(resizable: Frame+Form)");
    case 3: return QStringLiteral("(resizable: Frame only)");
    default: return QString();
    }
}

// A page file with the data, resource and program folders written as "{Data}\", "{Resources}\"
// and "{App}\".
QString ShortPagePath(const QString& path)
{
    const TECResourceManager& resources = ControlResources();
    // The first matching root wins, so the order matters when one folder lies inside another: a
    // data folder below the program folder is written as {Data} and not as {App}.
    const std::pair<QString, const char*> roots[] = {{resources.GetDataFolderPath(), "{Data}\\"},
                                                      {resources.GetResourcePath(), "{Resources}\\"},
                                                      {QCoreApplication::applicationDirPath(), "{App}\\"}};
    for (const auto& [root, macro] : roots) {
        if (root.isEmpty())
            continue;
        // The closing slash makes the match end at a folder border, so /app/data does not claim
        // /app/database/x.
        const QString folder = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (path.startsWith(folder))
            return QLatin1String(macro) + path.mid(folder.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    // A path outside all three roots is returned unchanged, with its slashes as they are.
    return path;
}

// A highlight frame over a selected control; solid for a hidden one. Mouse clicks go through.
class THighlightShape : public QWidget {
public:
    // The shape is a child of a widget of the designed form, so the property set here is what
    // keeps it out of component lists, the frame walk and the hierarchy.
    THighlightShape(QWidget* parent, uint32_t color, bool solid) : QWidget(parent), m_color(color), m_solid(solid)
    {
        setProperty(kDesignerWidgetProperty, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void SetColor(uint32_t color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_solid)
            painter.fillRect(rect(), DrawingColor(m_color));
        painter.setPen(QPen(DrawingColor(m_color), 1));
        // A one-pixel pen draws the right and bottom line one pixel beyond the rectangle's size,
        // so it is made one smaller: for a width of 100 the lines fall on columns 0 and 99.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    uint32_t m_color;
    bool m_solid;
};

// The guidelines of one control across the designed form: lines at its top and bottom edge and
// at its left and right edge. Covers the form; clicks go through.
class TGuidelineOverlay : public QWidget {
public:
    explicit TGuidelineOverlay(QWidget* form) : QWidget(form)
    {
        setProperty(kDesignerWidgetProperty, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // Fits the overlay to the form again on each call, because the form may have been resized
    // since, and raises it above controls and shapes added later.
    void Show(QWidget* control, uint32_t color)
    {
        m_control = control;
        m_color = color;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }
    // The control's edges in the form's coordinates.
    QRect ControlRect() const
    {
        // The control is held weakly; once it is destroyed the rectangle is empty and nothing is
        // painted.
        if (!m_control)
            return {};
        return QRect(m_control->mapTo(parentWidget(), QPoint(0, 0)), m_control->size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_control)
            return;
        QPainter painter(this);
        painter.setPen(QPen(DrawingColor(m_color), 1));
        const QRect r = ControlRect();
        painter.drawLine(0, r.top(), width(), r.top());
        // bottom() and right() are the last pixels inside the control: one at top 20 with height
        // 10 gets its lines at 20 and 29.
        painter.drawLine(0, r.bottom(), width(), r.bottom());
        painter.drawLine(r.left(), 0, r.left(), height());
        painter.drawLine(r.right(), 0, r.right(), height());
    }

private:
    QPointer<QWidget> m_control;
    uint32_t m_color = 0x0000FF;
};

// The real dialogs behind the prompts interface. The designer only knows the interface, so it can
// be run with other answers.
class TDesignerDialogs final : public IDesignerPrompts {
public:
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        // `value` is changed only after OK; a cancelled query leaves the caller's text as it was.
        if (ok)
            value = answer;
        return ok;
    }

    bool RunCreateDialog(TCreateECCDialog& dialog) override
    {
        return dialog.exec() == kMrOkResult;
    }

    std::optional<QByteArray> ChooseStyle(const QList<QByteArray>& names, const QByteArray& current,
                                          QWidget* under) override
    {
        QDialog window;
        window.setWindowTitle(QStringLiteral("RFD: Select Style:"));
        // As wide as the window it is placed under, but at least 280 pixels, which is also the
        // width when there is none.
        const int width = std::max(280, under ? under->width() : 280);
        window.setFixedHeight(70);
        window.setMinimumWidth(280);
        window.resize(width, 70);
        if (under)
            window.move(under->frameGeometry().bottomLeft());
        auto* list = new QComboBox(&window);
        for (const QByteArray& name : names)
            list->addItem(Utf8ToWide(name));
        // A current style missing from the list has index -1, which becomes the first entry.
        list->setCurrentIndex(std::max(0, int(names.indexOf(current))));
        list->setGeometry(8, 8, width - 16, 24);
        auto* button = new QPushButton(QStringLiteral("Change &Style"), &window);
        button->setGeometry(8, 38, 120, 26);
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, &window, &QDialog::accept);
        // An empty list has no current index and counts as cancelled, like closing the window.
        if (window.exec() != QDialog::Accepted || list->currentIndex() < 0)
            return std::nullopt;
        // Returns the name by its position and not from the text shown, so the caller gets the
        // original bytes and not a decoded and re-encoded copy.
        return names.value(list->currentIndex());
    }
};

} // namespace

// All state of the designer, with the commands that work on it. Widgets are held by QPointer,
// because the designed form can lose controls at any time, so entries must be tested before use.
// The layout and property list pointers are plain and belong to the installed layouts: they have
// to be fetched again or cleared whenever those are replaced or removed.
struct TRuntimeFormDesigner::Private {
    TRuntimeFormDesigner* q;
    bool Active = false;
    bool ResizeFeature = false;
    // The selected controls, all of one frame, in the order they were picked. Entries can turn
    // null when a control is destroyed.
    QList<QPointer<QWidget>> Selection;
    // Runs parallel to Selection: the shape at an index belongs to the control at the same index,
    // so both lists must grow and shrink together. RemoveShapes empties this one for a moment, and
    // PlaceShape fills it up again.
    QList<QPointer<THighlightShape>> Shapes;
    // Whether the selected controls share one class; SetStyle depends on it, as it offers the
    // styles of a single class. Also true for an empty selection.
    bool AllOfOneClass = true;
    // The control the information window describes and the single-control commands act on.
    QPointer<QWidget> CurrentControl;
    // The current control's entry in CurrentLayout, or null when the control has no name or the
    // frame has no layout. It points into the layout and is not owned.
    TPropertyList* CurrentList = nullptr;
    int CurrentComponentIndex = 0;
    QPointer<QWidget> DesignedForm;
    QPointer<QWidget> EditableContainer;
    QPointer<QWidget> CurrentFrame;
    // The position of CurrentFrame in FrameList, counted from 0 and shown from 1.
    int CurrentFrameIndex = 0;
    // The layout edits are captured into; null when the current frame has none, in which case
    // changes touch the live control only.
    TFormConfig* CurrentLayout = nullptr;
    uint32_t HighlightColor = kDesignerColors[0];
    bool AutoPlace = false;
    int FontSize = 12;
    QPointer<QWidget> GuidelineControl;
    QPointer<TGuidelineOverlay> Overlay;
    std::unique_ptr<QPlainTextEdit> InfoWindow;
    // The place of the information window across sessions: read from the settings before the
    // window is made, taken from the window before it is hidden or the designer ends.
    QRect InfoBounds{1, 1, 270, 100};
    std::unique_ptr<QTreeWidget> Hierarchy;
    // Keyed by the tree's item pointers, so it must be emptied whenever the tree is cleared.
    QHash<QTreeWidgetItem*, QPointer<QWidget>> HierarchyControls;
    // The form first, then its frames with outer ones before the frames inside them. A snapshot of
    // the last RebuildFrameList.
    QList<QPointer<QWidget>> FrameList;

    explicit Private(TRuntimeFormDesigner* owner) : q(owner) {}

    // ---- Dialogs, paused ----

    // Runs `ask` with the designer paused, so that the dialog's own keys and clicks reach it.
    template <class F>
    auto Paused(F ask)
    {
        // Puts back the value found at the start, also when `ask` throws. Pauses can nest: an
        // inner one finds false and restores false, and only the outermost turns the designer on
        // again.
        struct TResume {
            bool& active;
            bool was;
            ~TResume() { active = was; }
        } resume{Active, Active};
        Active = false;
        return ask();
    }
    // Blocks until the message is closed, so pointers to controls taken before it may be out of
    // date afterwards. Without an application nothing is shown.
    void Info(const char* text)
    {
        Paused([&] {
            if (TWOCApp* app = q->m_app)
                app->ShowMessageDialog(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
            return 0;
        });
    }
    bool Confirm(const char* text)
    {
        return Paused([&] {
            TWOCApp* app = q->m_app;
            // Without an application the answer is no, so an action that needs a confirmation is
            // not carried out.
            return app
                   && app->ShowMessageDialog(text, mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0)
                          == kMrYes;
        });
    }
    bool InputQuery(const char* caption, const char* prompt, QString& value)
    {
        return Paused([&] {
            return Prompts().InputQuery(QString::fromLatin1(caption), QString::fromLatin1(prompt), value);
        });
    }
    IDesignerPrompts& Prompts() { return q->m_prompts; }

    // ---- Frames and components ----

    bool IsOwnWindow(const QWidget* window) const
    {
        // Each window is made on first use, so both pointers are tested before they are compared;
        // a null window belongs to neither.
        return window && ((InfoWindow && window == InfoWindow.get()) || (Hierarchy && window == Hierarchy.get()));
    }

    // The controls a form or frame is made of: those inside it (nested frames themselves, not
    // their insides), then the components it owns elsewhere.
    static QList<QWidget*> Components(QWidget* frame)
    {
        QList<QWidget*> list;
        if (!frame)
            return list;
        // The frame itself is visited by the walk as well and has to be skipped.
        ForEachFormControl(frame, [&](QWidget* control) {
            if (control != frame && !IsDesignerWidget(control))
                list.append(control);
        });
        // Most owned controls were already found inside the frame; the contains test keeps them
        // from being listed twice, which would make stepping through the controls stop at them
        // again.
        for (QObject* owned : GetComponents(frame))
            if (auto* widget = qobject_cast<QWidget*>(owned); widget && !list.contains(widget) && !IsDesignerWidget(widget))
                list.append(widget);
        return list;
    }

    // Walks the form depth first. Plain containers are not listed but are still searched, and so
    // are the frames themselves, so a frame nested in another is found too. Child windows and the
    // designer's widgets are skipped with all they contain.
    void RebuildFrameList()
    {
        FrameList.clear();
        if (!DesignedForm)
            return;
        FrameList.append(DesignedForm);
        const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
            for (QObject* child : parent->children()) {
                auto* widget = qobject_cast<QWidget*>(child);
                if (!widget || widget->isWindow() || IsDesignerWidget(widget))
                    continue;
                if (GetFormKind(widget) == TFormKind::Frame)
                    FrameList.append(widget);
                walk(widget);
            }
        };
        walk(DesignedForm);
    }

    // Starts at the parent, so a frame belongs to the frame around it and not to itself. The walk
    // ends at the designed form, which is also the answer for a control without a frame in
    // between, or for null.
    QWidget* NearestFrame(QWidget* control) const
    {
        for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (w == DesignedForm)
                break;
            if (GetFormKind(w) == TFormKind::Frame)
                return w;
        }
        return DesignedForm;
    }

    // Changes the frame only; the caller selects a control afterwards, because the old selection
    // belongs to the old frame. The index is looked up in FrameList, so the list must be up to
    // date, and a frame missing from it counts as 0.
    void SetCurrentFrame(QWidget* frame)
    {
        // The permission to resize was confirmed for the previous frame, so it does not carry
        // over.
        ResizeFeature = false;
        CurrentFrame = frame;
        CurrentLayout = GetFormConfig(frame);
        CurrentComponentIndex = 0;
        CurrentFrameIndex = std::max(0, int(FrameList.indexOf(frame)));
    }

    // ---- Selection ----

    void RemoveShapes()
    {
        // A shape may already be gone together with the control or parent it was a child of; its
        // pointer is then null and deleting it does nothing.
        for (const QPointer<THighlightShape>& shape : Shapes)
            delete shape.data();
        Shapes.clear();
    }

    // Leaves CurrentControl and CurrentList alone. Callers that drop the selection for good must
    // clear both or set new ones.
    void ClearSelection()
    {
        RemoveShapes();
        Selection.clear();
        AllOfOneClass = true;
    }

    // Replaces the shape of one selected control, so it can be called again after each move,
    // resize or change of visibility. An index outside the selection, such as the -1 of a failed
    // search, is ignored.
    void PlaceShape(int index)
    {
        if (index < 0 || index >= Selection.size())
            return;
        QWidget* control = Selection[index];
        if (index < Shapes.size())
            delete Shapes[index].data();
        THighlightShape* shape = nullptr;
        if (control) {
            const bool visible = !control->isHidden();
            // A visible windowed control carries the shape inside itself, where it lies above the
            // control's own children. Others get it in their parent at their own position. That
            // also holds for a hidden control, as a child of it would be hidden too.
            if (visible && IsWindowedControl(control)) {
                shape = new THighlightShape(control, HighlightColor, false);
                shape->setGeometry(control->contentsRect());
            } else if (QWidget* parent = control->parentWidget()) {
                shape = new THighlightShape(parent, HighlightColor, !visible);
                shape->setGeometry(control->geometry());
            }
            if (shape) {
                shape->raise();
                shape->show();
            }
        }
        // RemoveShapes may have emptied the list, so it is filled with nulls up to this index to
        // stay in step with Selection.
        while (Shapes.size() <= index)
            Shapes.append(nullptr);
        Shapes[index] = shape;
    }

    void PlaceAllShapes()
    {
        for (int i = 0; i < Selection.size(); ++i)
            PlaceShape(i);
    }

    void UpdateAllOfOneClass()
    {
        AllOfOneClass = true;
        // A destroyed first entry gives nothing to compare with, so the flag stays true.
        if (Selection.isEmpty() || !Selection.first())
            return;
        const QString first = ClassNameOf(Selection.first());
        for (const QPointer<QWidget>& control : Selection)
            if (control && ClassNameOf(control) != first)
                AllOfOneClass = false;
    }

    // The last step of a selection change: the frame and its layout must already be set and the
    // control be in Selection. It looks up the layout entry, refreshes the information and draws
    // the control's shape.
    void MakeCurrent(QWidget* control)
    {
        CurrentControl = control;
        CurrentComponentIndex = std::max(0, int(Components(CurrentFrame).indexOf(control)));
        // Entries are found by name, so a control without a usable one gets none; null then tells
        // later commands that there is nothing to edit.
        CurrentList = (CurrentLayout && control && HasDesignName(control))
                          ? GetPropertyList(*CurrentLayout, control)
                          : nullptr;
        RefreshInfo();
        PlaceShape(Selection.indexOf(control));
    }

    // Makes the control the whole selection. Null just empties it. The frame is switched before
    // MakeCurrent, which looks the control up in the current frame's components and layout.
    void SelectControl(QWidget* control)
    {
        ClearSelection();
        CurrentControl = nullptr;
        CurrentList = nullptr;
        if (!control)
            return;
        if (QWidget* frame = NearestFrame(control); frame != CurrentFrame)
            SetCurrentFrame(frame);
        Selection.append(control);
        // Reserves the slot for the shape that MakeCurrent draws, so the two lists have equal
        // length at once.
        Shapes.append(nullptr);
        MakeCurrent(control);
    }

    // Adds or removes one control for Shift+click. A control of another frame is ignored, because
    // captured values go into the one current layout.
    void ToggleControl(QWidget* control)
    {
        const int index = Selection.indexOf(control);
        if (index < 0) {
            if (NearestFrame(control) != CurrentFrame)
                return;
            Selection.append(control);
            Shapes.append(nullptr);
            UpdateAllOfOneClass();
            MakeCurrent(control);
            return;
        }
        // The last selected control cannot be taken out, so Shift+click never leaves the selection
        // empty.
        if (Selection.size() < 2)
            return;
        delete Shapes[index].data();
        Shapes.removeAt(index);
        Selection.removeAt(index);
        UpdateAllOfOneClass();
        // The control picked last becomes current, whichever one was removed.
        MakeCurrent(Selection.last());
    }

    void SelectFirstControl()
    {
        const QList<QWidget*> components = Components(CurrentFrame);
        // A frame without components leaves nothing current, and the information window says so.
        if (components.isEmpty()) {
            ClearSelection();
            CurrentControl = nullptr;
            CurrentList = nullptr;
            RefreshInfo();
            return;
        }
        SelectControl(components.first());
    }

    // The next (step 1) or previous (-1) named control of the current frame whose parent is
    // showing, wrapping; with `hiddenOnly` only controls that are themselves hidden.
    void SelectNeighbour(int step, bool hiddenOnly)
    {
        const QList<QWidget*> components = Components(CurrentFrame);
        const int n = int(components.size());
        if (n == 0)
            return;
        const int start = CurrentControl ? int(components.indexOf(CurrentControl)) : -1;
        // Without a current control the search starts just outside the list: with 5 controls,
        // stepping forward starts from -1 and tries 0 first, stepping back starts from 5 and tries
        // 4 first.
        const int origin = start >= 0 ? start : (step > 0 ? -1 : n);
        for (int k = 1; k <= n; ++k) {
            // The added n keeps the index from going negative: from control 0 of 5, step -1 gives
            // (-1 % 5 + 5) % 5 = 4.
            const int i = ((origin + step * k) % n + n) % n;
            // Back at the start after a full round means no other control qualified, so the
            // selection stays.
            if (i == start)
                break;
            QWidget* control = components[i];
            if (!HasDesignName(control) || !control->parentWidget() || !control->parentWidget()->isVisible())
                continue;
            if (hiddenOnly && !control->isHidden())
                continue;
            SelectControl(control);
            return;
        }
    }

    // The check before commands for one control. Several selected controls bring a message; none
    // at all is refused silently.
    bool Single()
    {
        if (Selection.size() > 1) {
            Info("This function can not be used with multiple controls. Select one control only.");
            return false;
        }
        return CurrentControl != nullptr;
    }

    // The list of a selected control in the current layout, its values captured.
    void Capture(QWidget* control)
    {
        // Without a layout or a name there is nowhere to store values, so the call does nothing.
        if (!CurrentLayout || !control || !HasDesignName(control))
            return;
        // Reads the values from the live control, so it has to be called after the change has been
        // made.
        CaptureControl(*GetPropertyList(*CurrentLayout, control), control);
    }

    // The selected controls that may be changed; destroyed, nameless and locked ones are left out
    // without a message.
    QList<QWidget*> EditableSelection() const
    {
        QList<QWidget*> list;
        for (const QPointer<QWidget>& control : Selection)
            if (IsEditable(control))
                list.append(control);
        return list;
    }

    // ---- Guidelines ----

    void RefreshGuidelines()
    {
        // The control or the form may have been destroyed since the guidelines were switched on;
        // both the marker and the overlay go then.
        if (!GuidelineControl || !DesignedForm) {
            ClearGuidelines();
            return;
        }
        // The overlay is a child of the form it covers, so designing another form needs a new one.
        if (!Overlay || Overlay->parentWidget() != DesignedForm) {
            delete Overlay.data();
            Overlay = new TGuidelineOverlay(DesignedForm);
        }
        Overlay->Show(GuidelineControl, HighlightColor);
    }

    // Deleting the overlay also empties the weak pointer to it, so calling this twice does no
    // harm.
    void ClearGuidelines()
    {
        GuidelineControl = nullptr;
        delete Overlay.data();
    }

    // ---- Information window ----

    void CreateOrShowInfoWindow()
    {
        if (!InfoWindow) {
            // The settings are loaded once, before the window is made, because its geometry and
            // font size come from them. Later calls show the same window again where it was.
            if (TWOCApp* app = q->m_app; app && app->RegConfig)
                q->LoadSettings(*app->RegConfig);
            InfoWindow = std::make_unique<QPlainTextEdit>();
            InfoWindow->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
            // The designed form keeps the keys.
            InfoWindow->setAttribute(Qt::WA_ShowWithoutActivating);
            InfoWindow->setObjectName(QStringLiteral("RuntimeFormDesignerInfo"));
            InfoWindow->setReadOnly(true);
            InfoWindow->setLineWrapMode(QPlainTextEdit::NoWrap);
            InfoWindow->setGeometry(InfoBounds);
        }
        InfoWindow->show();
    }

    void RefreshInfo()
    {
        // Does nothing while a dialog has the designer paused or after it was switched off, so
        // commands may call it at any point.
        if (!InfoWindow || !Active)
            return;
        const QStringList lines = q->InfoLines();
        // The warning color hangs on the text: a line of InfoLines starting with \"*** CURRENT\"
        // turns the window yellow. A warning worded differently would not be noticed here.
        bool warning = false;
        for (const QString& line : lines)
            warning = warning || line.startsWith(QLatin1String("*** CURRENT"));
        QPalette palette = InfoWindow->palette();
        palette.setColor(QPalette::Base, warning ? QColor(Qt::yellow) : QApplication::palette().color(QPalette::ToolTipBase));
        InfoWindow->setPalette(palette);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(FontSize);
        InfoWindow->setFont(font);
        InfoWindow->setWindowTitle(q->InfoCaption());
        InfoWindow->setPlainText(lines.join(QLatin1Char('\n')));
        // With automatic placing the window sits directly below the current control. Otherwise it
        // stays where the user put it, unless there is no current control, when it goes to the
        // form's top left corner.
        if (AutoPlace && CurrentControl)
            InfoWindow->move(CurrentControl->mapToGlobal(QPoint(0, CurrentControl->height())));
        else if (!CurrentControl && DesignedForm)
            InfoWindow->move(DesignedForm->mapToGlobal(QPoint(0, 0)));
    }

    // ---- Switching on and off ----

    QWidget* FindEditableContainer(QWidget* form)
    {
        if (!form) {
            Info("No window is currently active. Activate the window first.");
            return nullptr;
        }
        // Any other form is edited as a whole and must have a layout. A TDialogForm is a shell, so
        // the layout looked for is that of the frame inside it.
        if (GetFormClassName(form) != QLatin1String("TDialogForm")) {
            if (IsFormConfigured(form))
                return form;
            Info("This window can not be edited: Unregistered form.");
            return nullptr;
        }
        const QObjectList children = form->children();
        // Searched from the end, because the child added or raised last is the one lying on top
        // and is taken as the dialog's present frame.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto* child = qobject_cast<QWidget*>(*it);
            if (child && !child->isWindow() && IsWindowedControl(child) && IsFormConfigured(child))
                return child;
        }
        Info("This dialog can not be edited: Present frame is unknown.");
        return nullptr;
    }

    // Returns false, with nothing changed, when no editable form was found; a message has then
    // told the user why.
    bool SwitchOn()
    {
        QWidget* form = QApplication::activeWindow();
        // If one of the designer's own windows has the focus, the form designed last is meant.
        if (IsOwnWindow(form))
            form = DesignedForm;
        QWidget* container = FindEditableContainer(form);
        if (!container)
            return false;
        // Set before the selection is made, as RefreshInfo fills the information window only while
        // this is true.
        Active = true;
        CreateOrShowInfoWindow();
        DesignedForm = form;
        EditableContainer = container;
        CurrentFrameIndex = 0;
        // The form is made current first, then the frames are listed. Only with that list can the
        // container of a dialog be given its right index in the second call.
        SetCurrentFrame(form);
        RebuildFrameList();
        if (container != form)
            SetCurrentFrame(container);
        SelectFirstControl();
        if (CurrentLayout)
            SetFormInitialBounds(*CurrentLayout, CurrentFrame);
        if (form->window() != QApplication::activeWindow())
            form->window()->raise();
        RefreshInfo();
        return true;
    }

    // Ends design mode and takes its traces off the form. The window's geometry is read before the
    // settings are stored, because StoreSettings writes InfoBounds and not the window itself.
    void SwitchOff()
    {
        Active = false;
        if (InfoWindow) {
            InfoBounds = InfoWindow->geometry();
            InfoWindow->hide();
        }
        if (Hierarchy)
            Hierarchy->hide();
        ClearSelection();
        ClearGuidelines();
        CurrentControl = nullptr;
        CurrentList = nullptr;
        // Stored only if the information window was made, since the settings are first loaded at
        // that moment; before it, the defaults would overwrite the stored values.
        if (TWOCApp* app = q->m_app; app && app->RegConfig && InfoWindow)
            q->StoreSettings(*app->RegConfig);
        SaveFormsFile(false);
    }

    // ---- The keys ----

    void MoveSelection(int dx, int dy)
    {
        // Goes by index because PlaceShape needs the position in the selection. Controls that
        // cannot be edited stay where they are while the others move.
        for (int i = 0; i < Selection.size(); ++i) {
            QWidget* control = Selection[i];
            if (!IsEditable(control))
                continue;
            SetBounds(control, control->geometry().translated(dx, dy));
            // Captured after SetBounds, so the layout gets the bounds the control really has.
            Capture(control);
            PlaceShape(i);
        }
        RefreshGuidelines();
    }

    void ResizeSelection(int dw, int dh)
    {
        for (int i = 0; i < Selection.size(); ++i) {
            QWidget* control = Selection[i];
            if (!IsEditable(control))
                continue;
            const QRect g = control->geometry();
            // The top left corner stays fixed and the size stops at 0: a control of width 0 shrunk
            // by 1 stays at 0.
            SetBounds(control, QRect(g.topLeft(), QSize(std::max(0, g.width() + dw), std::max(0, g.height() + dh))));
            Capture(control);
            PlaceShape(i);
        }
        RefreshGuidelines();
    }

    void ResizeForm(int dw, int dh)
    {
        // Bounds mode 3 resizes the current frame alone; the other modes resize the whole form. In
        // both cases the bounds are then captured for the current frame.
        QWidget* target = (CurrentLayout && CurrentLayout->BoundsMode == 3) ? CurrentFrame.data() : DesignedForm.data();
        if (!target)
            return;
        target->resize(std::max(0, target->width() + dw), std::max(0, target->height() + dh));
        if (CurrentLayout && CurrentFrame)
            CaptureFormBounds(*CurrentLayout, CurrentFrame);
        // Controls may have moved or grown along with the form, so all shapes are drawn again.
        PlaceAllShapes();
        RefreshGuidelines();
    }

    void SwitchFrame(int step)
    {
        // Listed afresh, as frames may have been added or destroyed since the last time.
        RebuildFrameList();
        const int n = int(FrameList.size());
        if (n == 0)
            return;
        // Wraps at both ends: with 3 frames, step -1 from 0 gives 2 and step 1 from 2 gives 0.
        const int index = ((CurrentFrameIndex + step) % n + n) % n;
        SetCurrentFrame(FrameList[index]);
        SelectFirstControl();
    }

    void SelectParent()
    {
        if (!CurrentControl)
            return;
        QWidget* parent = CurrentControl->parentWidget();
        // Stops below the designed form, which is never selected itself. Climbing to a frame makes
        // the frame around it the current one, by way of SelectControl.
        if (!parent || !parent->parentWidget() || parent == DesignedForm)
            return;
        SelectControl(parent);
    }

    void NextColor()
    {
        const uint32_t* end = std::end(kDesignerColors);
        const uint32_t* it = std::find(std::begin(kDesignerColors), end, HighlightColor);
        // A color from the settings that is not in the table has no successor, so it is kept.
        if (it == end)
            return;
        ++it;
        // The last color is followed by the first again.
        HighlightColor = it == end ? kDesignerColors[0] : *it;
        for (const QPointer<THighlightShape>& shape : Shapes)
            if (shape)
                shape->SetColor(HighlightColor);
        RefreshGuidelines();
    }

    void SetStyle()
    {
        if (!AllOfOneClass) {
            Info("This function can only be used for multiple controls if all controls are of the same type.");
            return;
        }
        const QList<QWidget*> editable = EditableSelection();
        if (editable.isEmpty() || !CurrentControl)
            return;
        // The names are those for the current control. They fit the whole selection only because
        // the class test above has passed.
        const std::optional<QList<QByteArray>> names = GetStyleNamesForControl(CurrentControl);
        if (!names || names->isEmpty()) {
            Info("No styles available for this control class.");
            return;
        }
        const QByteArray current = GetControlStyleName(CurrentControl);
        const std::optional<QByteArray> chosen = Paused([&] {
            return Prompts().ChooseStyle(*names, current, InfoWindow.get());
        });
        // Cancelled: no control has been touched yet.
        if (!chosen)
            return;
        for (QWidget* control : editable) {
            SetControlStyle(control, *chosen);
            Capture(control);
        }
        // A new style may change how a control is laid out, so the shapes are placed again.
        PlaceAllShapes();
    }

    void SetIndivImage()
    {
        if (!Single() || !IsEditable(CurrentControl))
            return;
        auto* button = qobject_cast<TECButton*>(CurrentControl.data());
        if (!button) {
            Info("The selected control is not a TECButton.");
            return;
        }
        // The present ID is offered as the starting text; it is decoded for the dialog and encoded
        // again when stored.
        QString value = Utf8ToWide(button->IndivImageID());
        if (!InputQuery("RFD", "Please enter the new image ID:", value) || !button)
            return;
        button->SetIndivImageID(WideToUtf8(value));
        Capture(button);
    }

    void ToggleVisibility()
    {
        for (int i = 0; i < Selection.size(); ++i) {
            QWidget* control = Selection[i];
            if (!IsEditable(control))
                continue;
            // Refuses pages but goes on with the rest of the selection.
            if (qobject_cast<TECPage*>(control)) {
                Info("Visibility can not be set for controls of type TPage.");
                continue;
            }
            // Flips the control's own hidden flag. A control that is only covered by a hidden
            // parent therefore becomes hidden itself and not shown.
            control->setVisible(control->isHidden());
            Capture(control);
            // The shape changes with the visibility: a hidden control is marked by a solid block
            // in its parent, a shown one by a frame.
            PlaceShape(i);
        }
    }

    void ToggleWordWrap()
    {
        if (!Single() || !IsEditable(CurrentControl))
            return;
        auto* label = qobject_cast<TECLabel*>(CurrentControl.data());
        if (!label) {
            Info("WordWrap is not available for current control.");
            return;
        }
        label->WordWrap = !label->WordWrap;
        label->update();
        Capture(label);
    }

    // Switching off is immediate, switching on takes a layout that allows resizing and a
    // confirmation. While it is on, Ctrl+Shift+arrow resizes the form instead of moving the
    // selection by 10.
    void ToggleResizeFeature()
    {
        if (ResizeFeature) {
            ResizeFeature = false;
            Info("Form resize feature turned off.");
            return;
        }
        if (!CurrentLayout || CurrentLayout->BoundsMode == 0) {
            Info("Current frame is not resizable or form/dialog is not resizable.");
            return;
        }
        if (!Confirm("Do you really want to change the size of the FORM/FRAME?"))
            return;
        ResizeFeature = true;
        Info("You can now change the size of the form/frame with Ctrl+Shift+Arrow Keys");
    }

    void ToggleAnchor(TAnchorKind kind)
    {
        if (!Single() || !IsEditable(CurrentControl))
            return;
        QWidget* control = CurrentControl;
        TAnchors anchors = GetAnchors(control);
        if (qobject_cast<TECButton*>(control)) {
            // A button is placed by one side of each pair: the other one goes.
            const TAnchorKind opposite = kind == akLeft    ? akRight
                                         : kind == akRight ? akLeft
                                         : kind == akTop   ? akBottom
                                                           : akTop;
            // Setting and clearing in one step: a button anchored left and top that gets R ends
            // with right and top. Pressing R again changes nothing, so a button always keeps a
            // side.
            anchors = TAnchors((anchors | kind) & ~opposite);
        } else {
            // Other controls toggle each side by itself, so both sides of a pair can be set, or
            // neither.
            anchors = TAnchors(anchors ^ kind);
        }
        SetAnchors(control, anchors);
        Capture(control);
    }

    // Asks for the data of a new label or image, stores it as an entry of the current layout and
    // builds the control from that entry. The current control becomes the parent.
    void CreateNewControl()
    {
        if (!CurrentFrame || !CurrentLayout)
            return;
        QWidget* parent = CurrentControl;
        if (!parent) {
            Info("Please select the control that will contain the new control, becoming its parent.");
            return;
        }
        // The parent is stored by its name, so one without a name could not be found again when
        // the control is created from the layout.
        if (!HasDesignName(parent) || !IsWindowedControl(parent)) {
            Info("The selected control cannot contain other controls.");
            return;
        }
        // The dialog is given the current frame, so the new name is checked against all controls
        // in it.
        TCreateECCDialog dialog(ControlResources().GetResourcePath(), parent, CurrentFrame);
        const bool ok = Paused([&] {
            return Prompts().RunCreateDialog(dialog);
        });
        if (!ok || !CurrentFrame || !parent)
            return;
        auto list = std::make_unique<TPropertyList>();
        list->Name = dialog.EditName->WideText();
        // Creation data marks the entry as made by the designer. RemoveControl and ChangeText work
        // only on entries that have it.
        list->CreationData = std::make_unique<TDynCreateControlData>();
        TDynCreateControlData& data = *list->CreationData;
        data.ClassName = dialog.ControlType() == TCreateECCDialog::ctImage ? "TECImage" : "TECLabel";
        // Both fields can be copied whatever the type, because the dialog emptied the one that
        // does not apply before it accepted.
        data.Text = WideToUtf8(dialog.EditText->WideText());
        data.ResourceID = WideToUtf8(dialog.EditResId->WideText());
        data.ParentName = WideToUtf8(parent->objectName());
        list->Width = 100;
        list->Height = 20;
        list->Visible = true;
        // The flags name the values the entry holds. The size starts at 100 x 20; no position is
        // flagged until the control is captured.
        list->Flags |= pfWidth | pfHeight | pfVisible;
        // Kept because the next line hands the entry over to the layout, which owns it from then
        // on.
        TPropertyList* made = list.get();
        CurrentLayout->AddPropertyList(std::move(list));
        if (QWidget* control = made->CreateControl(CurrentFrame)) {
            made->ApplyToControl(control);
            // Selected right away, so the arrow keys can move the new control into place.
            SelectControl(control);
        }
    }

    void RemoveControl()
    {
        // Held weakly, as the control may be destroyed while the confirmation is open; it is
        // tested again after it.
        QPointer<QWidget> control = CurrentControl;
        if (!control)
            return;
        if (!CurrentList || !CurrentList->CreationData) {
            Info("This control was not created by RFD and can not be removed.");
            return;
        }
        if (!Confirm("Do you want to remove the selected control?") || !control)
            return;
        // Parent and list are kept here, because the steps below clear the members and detach the
        // control.
        QWidget* parent = control->parentWidget();
        TPropertyList* list = CurrentList;
        // The shapes go first: one of them may be a child of the control. The current pointers are
        // cleared too, so nothing refers to the entry when it is removed from the layout.
        ClearSelection();
        CurrentControl = nullptr;
        CurrentList = nullptr;
        // The guidelines must not stay on a control that is about to vanish.
        if (GuidelineControl == control)
            ClearGuidelines();
        // The event being handled may be on its way to the control: it goes after it.
        SetOwner(control, nullptr);
        control->hide();
        // Detached at once, so the selection made below no longer finds it among the form's
        // controls, although it is destroyed later.
        control->setParent(nullptr);
        control->deleteLater();
        if (CurrentLayout)
            CurrentLayout->RemovePropertyList(list);
        // The parent takes over the selection, except for the form itself, which cannot be
        // selected; then the first control of the frame does.
        if (parent && parent != DesignedForm)
            SelectControl(parent);
        else
            SelectFirstControl();
    }

    void ChangeText()
    {
        if (!CurrentControl)
            return;
        if (!CurrentList || !CurrentList->CreationData) {
            Info("This function is only available for controls created with the Runtime Form Designer by the 'N' "
                 "function.");
            return;
        }
        QString value = Utf8ToWide(CurrentList->CreationData->Text);
        // The list is tested again after the dialog, since it may have been cleared while the
        // dialog was open.
        if (!InputQuery("RFD: Change text", "Please enter the new text:", value) || !CurrentList)
            return;
        // Stored as typed: for a text like {KEY} the layout keeps the key, and only the label
        // shows the translation.
        CurrentList->CreationData->Text = WideToUtf8(value);
        if (auto* label = qobject_cast<TECLabel*>(CurrentControl.data()))
            label->SetWideCaption(TranslateFormText(CurrentList->CreationData->Text));
        else
            Info("The text will be changed on the next start of the program.\r\nPlease check position and size of the "
                 "control after the restart.");
    }

    void ToggleGuidelines()
    {
        // Pressed on the control that has them, the key turns the guidelines off; on another
        // control it moves them there. Without a current control RefreshGuidelines removes them.
        if (GuidelineControl && GuidelineControl == CurrentControl) {
            ClearGuidelines();
            return;
        }
        GuidelineControl = CurrentControl;
        RefreshGuidelines();
    }

    // The window is made once, but the tree is filled anew at each call, so it shows the form as
    // it was when the command was given.
    void ShowHierarchy()
    {
        if (!DesignedForm)
            return;
        if (!Hierarchy) {
            Hierarchy = std::make_unique<QTreeWidget>();
            Hierarchy->setWindowFlags(Qt::Tool);
            Hierarchy->setWindowTitle(QStringLiteral("Control Hierarchy"));
            Hierarchy->setHeaderHidden(true);
            Hierarchy->setGeometry(40, 40, 500, 500);
            Hierarchy->setMinimumSize(280, 200);
            QObject::connect(Hierarchy.get(), &QTreeWidget::itemActivated, q, [this](QTreeWidgetItem* item) {
                // Items whose control has been destroyed give null and do nothing. The same goes
                // for the root, which stands for the form and has no entry in the map.
                if (QWidget* control = HierarchyControls.value(item))
                    SelectControl(control);
            });
        }
        Hierarchy->clear();
        // The keys are pointers to the items just deleted, so they must not outlive them.
        HierarchyControls.clear();
        auto* root = new QTreeWidgetItem(Hierarchy.get(), {DesignedForm->objectName()});
        QTreeWidgetItem* current = nullptr;
        const std::function<void(QWidget*, QTreeWidgetItem*)> fill = [&](QWidget* parent, QTreeWidgetItem* node) {
            for (QObject* child : parent->children()) {
                auto* control = qobject_cast<QWidget*>(child);
                if (!control || control->isWindow() || IsDesignerWidget(control))
                    continue;
                // Its children are still shown, attached to the nearest listed control above it.
                if (control->objectName().startsWith(QLatin1String("qt_"))) {
                    // Inner widgets of a control (a viewport) are no nodes of their own.
                    fill(control, node);
                    continue;
                }
                QString text = control->objectName();
                if (GetFormKind(control) == TFormKind::Frame) {
                    text += QStringLiteral(" (FRAME with %1 Components)").arg(Components(control).size());
                } else {
                    // Without an explicit owner the surrounding frame is given as owner.
                    const QObject* owner = GetOwner(control);
                    if (!owner)
                        owner = NearestFrame(control);
                    const auto* ownerWidget = qobject_cast<const QWidget*>(owner);
                    const QString ownerClass = ownerWidget && IsFormOrFrame(ownerWidget) ? GetFormClassName(ownerWidget)
                                               : owner                                    ? ClassNameOf(owner)
                                                                                          : QString();
                    const QString ownerText =
                        owner ? QStringLiteral("Owner: %1 (%2)").arg(owner->objectName(), ownerClass) : QString();
                    text += QStringLiteral(" (%1), %2").arg(ClassNameOf(control), ownerText);
                }
                // Only the control's own flag counts; one inside a hidden parent is not marked.
                if (control->isHidden())
                    text += QStringLiteral("  [**Visible = False**]");
                auto* item = new QTreeWidgetItem(node, {text});
                HierarchyControls.insert(item, control);
                if (control == CurrentControl)
                    current = item;
                fill(control, item);
            }
        };
        fill(DesignedForm, root);
        // Shows the current control in the tree; if it is not there, the first level is opened
        // instead.
        if (current) {
            Hierarchy->setCurrentItem(current);
            Hierarchy->scrollToItem(current);
        } else {
            root->setExpanded(true);
        }
        Hierarchy->show();
    }

    // Turns a key into a command. Combinations with Ctrl or Shift are tested first and return,
    // because the last switch looks at the key alone: there T toggles the top anchor, so Shift+T
    // must be caught before it. The caller refreshes the information window afterwards.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers)
    {
        const bool ctrl = modifiers & Qt::ControlModifier;
        const bool shift = modifiers & Qt::ShiftModifier;
        int dx = 0, dy = 0;
        switch (key) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: break;
        }
        const bool arrow = dx != 0 || dy != 0;
        // Both modifiers together are tested before each one alone, otherwise Ctrl+Shift+arrow
        // would be taken for Ctrl+arrow.
        if (arrow && ctrl && shift) {
            if (ResizeFeature)
                ResizeForm(dx, dy);
            else
                MoveSelection(dx * 10, dy * 10);
            return;
        }
        if (arrow && ctrl) {
            MoveSelection(dx, dy);
            return;
        }
        if (arrow && shift) {
            ResizeSelection(dx, dy);
            return;
        }
        // Qt usually reports Shift+Tab as a key of its own, Key_Backtab, so both forms are
        // accepted.
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift)) {
            SwitchFrame(-1);
            return;
        }
        if (shift && key == Qt::Key_D) {
            if (Single())
                RemoveControl();
            return;
        }
        if (shift && key == Qt::Key_T) {
            if (Single())
                ChangeText();
            return;
        }
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up: SelectNeighbour(-1, false); break;
        case Qt::Key_Right:
        case Qt::Key_Down: SelectNeighbour(1, false); break;
        case Qt::Key_PageUp: SelectNeighbour(-1, true); break;
        case Qt::Key_PageDown: SelectNeighbour(1, true); break;
        case Qt::Key_Tab: SwitchFrame(1); break;
        case Qt::Key_Escape: SelectParent(); break;
        case Qt::Key_A: AutoPlace = !AutoPlace; break;
        case Qt::Key_C: NextColor(); break;
        case Qt::Key_S: SetStyle(); break;
        // The font size stays between 8 and 36 points, the same range LoadSettings applies.
        case Qt::Key_U: FontSize = std::max(8, FontSize - 1); break;
        case Qt::Key_Z: FontSize = std::min(36, FontSize + 1); break;
        case Qt::Key_I: SetIndivImage(); break;
        case Qt::Key_V: ToggleVisibility(); break;
        case Qt::Key_W: ToggleWordWrap(); break;
        case Qt::Key_F: ToggleResizeFeature(); break;
        case Qt::Key_H: ShowHierarchy(); break;
        case Qt::Key_L: ToggleAnchor(akLeft); break;
        case Qt::Key_T: ToggleAnchor(akTop); break;
        case Qt::Key_R: ToggleAnchor(akRight); break;
        case Qt::Key_B: ToggleAnchor(akBottom); break;
        case Qt::Key_N: CreateNewControl(); break;
        case Qt::Key_G: ToggleGuidelines(); break;
        default: break;
        }
    }
};

// ---- TRuntimeFormDesigner ----------------------------------------------------------------------

TRuntimeFormDesigner::TRuntimeFormDesigner(TWOCApp* app, IDesignerPrompts& prompts, QObject* parent)
    : QObject(parent), m_app(app), m_prompts(prompts), d(std::make_unique<Private>(this))
{
}

TRuntimeFormDesigner::~TRuntimeFormDesigner()
{
    // The application object may already be gone when the program ends.
    if (qApp)
        qApp->removeEventFilter(this);
    try {
        // Covers the end of the program while designing. The stored place comes from the window,
        // which exists even when it is hidden.
        if (TWOCApp* app = m_app; app && app->RegConfig && d->InfoWindow) {
            d->InfoBounds = d->InfoWindow->geometry();
            StoreSettings(*app->RegConfig);
        }
    } catch (...) {
        // The settings are a convenience: losing them at the end is no fault.
    }
    // Shapes and overlay are children of the form's widgets and not of the designer, so they would
    // stay on the form if they were not deleted here.
    d->RemoveShapes();
    d->ClearGuidelines();
}

// Installed on the application, it sees the events of all widgets before they do. True means the
// event is used up and its receiver does not get it.
bool TRuntimeFormDesigner::eventFilter(QObject* watched, QEvent* event)
{
    try {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // While designing, the keys are the designer's: no shortcut of the form takes them.
            if (d->Active && watched->isWidgetType() && !d->IsOwnWindow(static_cast<QWidget*>(watched)->window())) {
                // An accepted override makes Qt deliver the key as an ordinary key press, which
                // then arrives below as a command.
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress: {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Qt also passes keys through window objects that are no widgets. They are let
            // through, and the key is handled when it reaches the widget.
            if (!widget)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            return HandleKey(widget, key->key(), key->modifiers());
        }
        case QEvent::MouseButtonPress:
        // A double click replaces the second press, so it has to be caught too, or it would reach
        // the control.
        case QEvent::MouseButtonDblClick: {
            auto* widget = qobject_cast<QWidget*>(watched);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!widget || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton))
                return false;
            return HandleMouse(widget, mouse->globalPosition().toPoint(), mouse->modifiers());
        }
        default:
            return false;
        }
    } catch (...) {
        ReportHandlerException("TRuntimeFormDesigner");
        // No exception may travel through Qt's event delivery; the event that caused it counts as
        // used.
        return true;
    }
}

bool TRuntimeFormDesigner::HandleKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    // Works whether or not the designer is on. False lets the key go on to the form as well.
    if (key == Qt::Key_F5) {
        ControlResources().ReloadDesign();
        // The reload replaced the layouts: edits from now on go to the new ones.
        if (d->Active && d->CurrentFrame) {
            // The old pointers lead into layouts that were replaced, so both are looked up again
            // before anything is captured.
            d->CurrentLayout = GetFormConfig(d->CurrentFrame);
            d->CurrentList = d->CurrentLayout && d->CurrentControl && HasDesignName(d->CurrentControl)
                                 ? GetPropertyList(*d->CurrentLayout, d->CurrentControl)
                                 : nullptr;
            d->RefreshInfo();
        }
        return false;
    }
    // Tested before the Active check, as this key also switches the designer on. If that fails,
    // the key is left to the form.
    if (key == Qt::Key_F6) {
        if (d->Active) {
            d->SwitchOff();
            return true;
        }
        return d->SwitchOn();
    }
    if (!d->Active)
        return false;
    // The designer's own windows keep their keys for scrolling and navigation; only Esc in the
    // hierarchy is taken, to hide it.
    if (target && d->IsOwnWindow(target->window())) {
        if (key == Qt::Key_Escape && d->Hierarchy && target->window() == d->Hierarchy.get()) {
            d->Hierarchy->hide();
            return true;
        }
        return false;
    }
    d->KeyDown(key, modifiers);
    d->RefreshInfo();
    // While designing, a key without a command is used up too, so nothing is typed into the form.
    return true;
}

bool TRuntimeFormDesigner::HandleMouse(QWidget* target, QPoint globalPos, Qt::KeyboardModifiers modifiers)
{
    if (!d->Active || !target)
        return false;
    if (d->IsOwnWindow(target->window()))
        return false;
    // The shapes are taken away while the control under the mouse is looked up, and placed again
    // before any return below.
    d->RemoveShapes();
    QWidget* form = d->DesignedForm;
    QWidget* control = target;
    if (form && (form == target || form->isAncestorOf(target))) {
        // The position decides and not the receiver of the event. A spot without a child means the
        // form itself.
        control = form->childAt(form->mapFromGlobal(globalPos));
        if (!control)
            control = form;
    }
    // Climbs from inner or nameless parts to the first control with a design name.
    while (control && !HasDesignName(control))
        control = control->parentWidget();
    // The movable button of a slider stands for the slider, which is its parent.
    if (qobject_cast<TECSlideButton*>(control))
        control = control->parentWidget();
    d->PlaceAllShapes();
    // Nothing to select here, but the click is still used up, so the form's controls do not react
    // while it is being designed.
    if (!control || !form || control == form || !form->isAncestorOf(control))
        return true;
    if (modifiers & Qt::ShiftModifier)
        d->ToggleControl(control);
    else
        d->SelectControl(control);
    d->RefreshInfo();
    return true;
}

bool TRuntimeFormDesigner::Active() const
{
    return d->Active;
}

bool TRuntimeFormDesigner::ResizeFeature() const
{
    return d->ResizeFeature;
}

QWidget* TRuntimeFormDesigner::DesignedForm() const
{
    return d->DesignedForm;
}

QWidget* TRuntimeFormDesigner::CurrentFrame() const
{
    return d->CurrentFrame;
}

QWidget* TRuntimeFormDesigner::CurrentControl() const
{
    return d->CurrentControl;
}

// Leaves out controls destroyed since they were selected, so the list can be shorter than the
// count in the caption.
QList<QWidget*> TRuntimeFormDesigner::Selection() const
{
    QList<QWidget*> list;
    for (const QPointer<QWidget>& control : d->Selection)
        if (control)
            list.append(control);
    return list;
}

// The frames of the last listing that still exist, with the form first; before the first switch-on
// the list is empty.
QList<QWidget*> TRuntimeFormDesigner::Frames() const
{
    QList<QWidget*> list;
    for (const QPointer<QWidget>& frame : d->FrameList)
        if (frame)
            list.append(frame);
    return list;
}

uint32_t TRuntimeFormDesigner::HighlightColor() const
{
    return d->HighlightColor;
}

bool TRuntimeFormDesigner::AutoPlaceInfoWindow() const
{
    return d->AutoPlace;
}

int TRuntimeFormDesigner::InfoFontSize() const
{
    return d->FontSize;
}

QWidget* TRuntimeFormDesigner::GuidelineControl() const
{
    return d->GuidelineControl;
}

QWidget* TRuntimeFormDesigner::GuidelineOverlay() const
{
    return d->Overlay;
}

QWidget* TRuntimeFormDesigner::InfoWindow() const
{
    return d->InfoWindow.get();
}

QString TRuntimeFormDesigner::InfoCaption() const
{
    QWidget* control = d->CurrentControl;
    if (!control)
        return QStringLiteral("Runtime Form Designer");
    QString caption = !HasDesignName(control) ? QStringLiteral("(no name)") : control->objectName();
    caption += QStringLiteral(": ") + ClassNameOf(control);
    // Counted from 1 for the reader: index 0 of 3 frames is shown as 1/3.
    caption += QStringLiteral(" (Frame %1/%2) ").arg(d->CurrentFrameIndex + 1).arg(d->FrameList.size());
    if (d->Selection.size() > 1)
        caption += QStringLiteral("(Selected: %1 Controls)").arg(d->Selection.size());
    return caption;
}

// Builds the whole text of the information window from the live control and the designer's state.
// It changes nothing, so it can be called after every key and click.
QStringList TRuntimeFormDesigner::InfoLines() const
{
    QWidget* control = d->CurrentControl;
    if (!control)
        return {QStringLiteral("No control was found")};
    QStringList lines;
    // Collected apart, so that the blank lines around them appear only when there is a warning.
    // RefreshInfo recognises them by how they begin.
    QStringList warnings;
    if (!IsEditable(control))
        warnings << QStringLiteral("*** CURRENT CONTROL IS NOT EDITABLE ***");
    if (!HasDesignName(control))
        warnings << QStringLiteral("*** CURRENT CONTROL HAS NO NAME ***");
    if (control->isHidden())
        warnings << QStringLiteral("*** CURRENT CONTROL IS INVISIBLE ***");
    else if (!control->isVisible())
        warnings << QStringLiteral("*** CURRENT CONTROL HAS VISIBLE=TRUE BUT IS HIDDEN (A PARENT IS INVISIBLE) ***");
    if (!warnings.isEmpty())
        lines << QString() << warnings << QString();
    const TPropertyList* list = d->CurrentList;
    const bool created = list && list->CreationData;
    if (created)
        lines << QStringLiteral("This control was added by RFD");

    // The viewer is known only by an interface, so the cast goes across the class tree at run
    // time.
    if (auto* viewer = dynamic_cast<IXNFViewer*>(control))
        lines << QStringLiteral("XNF-Page: ") + ShortPagePath(viewer->XNFFile());
    if (const auto* browser = qobject_cast<const QTextBrowser*>(control); browser && !browser->source().isEmpty())
        lines << QStringLiteral("HTML-Page: ")
                     + ShortPagePath(browser->source().isLocalFile() ? browser->source().toLocalFile()
                                                                     : browser->source().toString());

    const QRect g = control->geometry();
    lines << QStringLiteral("Coordinates: %1, %2, %3, %4").arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height());
    if (const QByteArray style = GetControlStyleName(control); !style.isEmpty())
        lines << QStringLiteral("Style:  ") + Utf8ToWide(style);
    if (const auto* button = qobject_cast<const TECButton*>(control); button && !button->IndivImageID().isEmpty())
        lines << QStringLiteral("IndivImage: ") + Utf8ToWide(button->IndivImageID());
    if (const auto* image = qobject_cast<const TECImage*>(control); image && !image->ResourceID().isEmpty())
        lines << QStringLiteral("ResourceID: ") + Utf8ToWide(image->ResourceID());
    if (const TAlign align = GetAlign(control); align != alNone) {
        // Indexed by the alignment value, so the order must follow TAlign. The empty first entry
        // stands for alNone, which the condition above keeps out.
        static const char* const names[] = {"", "Top", "Bottom", "Left", "Right", "Client (Maximize)", "Custom"};
        lines << QStringLiteral("Auto-Align:  ") + QLatin1String(names[align]);
    }
    const TAnchors anchors = GetAnchors(control);
    // Always in the order T, B, L, R: a control held left and top shows \"TL\".
    QString anchorText;
    if (anchors & akTop)
        anchorText += QLatin1Char('T');
    if (anchors & akBottom)
        anchorText += QLatin1Char('B');
    if (anchors & akLeft)
        anchorText += QLatin1Char('L');
    if (anchors & akRight)
        anchorText += QLatin1Char('R');
    lines << QStringLiteral("Anchors:  ") + anchorText;
    if (const auto* label = qobject_cast<const TECLabel*>(control); label && label->WordWrap)
        lines << QStringLiteral("WordWrap enabled");

    // Where the control's text comes from, for the translators.
    const QString formClass = GetFormClassName(d->CurrentFrame ? d->CurrentFrame.data() : control->window());
    const QString name = control->objectName();
    // For a control made by the designer the text itself tells the source: one starting with a
    // brace is a key of Texts.dat, any other is looked up by form class and control name.
    if (created) {
        const QString text = Utf8ToWide(list->CreationData->Text);
        lines << (text.startsWith(QLatin1Char('{'))
                      ? QStringLiteral("Language-ID: Texts.dat -> ") + text
                      : QStringLiteral("Language-ID: Forms.dat -> %1 -> %2 -> Text").arg(formClass, name));
    } else {
        // The entry is named without the leading T of the class, so label Label1 of a form
        // TSampleForm shows Forms.SampleForm.Label1.Caption.
        const QString bare = formClass.startsWith(QLatin1Char('T')) ? formClass.mid(1) : formClass;
        const QString cls = ClassNameOf(control);
        // Stays empty for classes not listed here, and the line is then left out.
        QString property;
        if (cls == QLatin1String("TECButton") || cls == QLatin1String("TECLabel") || cls == QLatin1String("TECCheckBox")
            || cls == QLatin1String("TECRadioButton") || cls == QLatin1String("TECHtmlCheckBox"))
            property = QStringLiteral("Caption");
        else if (cls == QLatin1String("TECComboBox") || cls == QLatin1String("TECEdit"))
            property = QStringLiteral("Text");
        else if (cls == QLatin1String("TECMemo"))
            property = QStringLiteral("Lines.Strings");
        else if (cls == QLatin1String("TControlListView"))
            property = QStringLiteral("EmptyControlHint");
        if (!property.isEmpty())
            lines << QStringLiteral("Language-ID: Forms.%1.%2.%3").arg(bare, name, property);
    }
    QStringList dump;
    if (const auto* button = qobject_cast<const TECButton*>(control))
        dump = button->TrustedGetCaption();
    else if (const auto* label = qobject_cast<const TECLabel*>(control))
        dump = label->GetTextDump();
    for (const QString& line : dump)
        lines << QStringLiteral("TextDump: ") + line;

    // This help is plain text and not made from the key handling, so a change to the commands in
    // KeyDown has to be repeated here.
    lines << QString() << QStringLiteral("*** usage ***") << QStringLiteral("F6:  exit Runtime Form Designer")
          << QStringLiteral("Arrow Keys") << QStringLiteral("   select next/previous control")
          << QStringLiteral("   +Shift: resize control") << QStringLiteral("   +Ctrl: move control")
          << QStringLiteral("   +Ctrl+Shift: move control by 10px") << QStringLiteral("Mouse")
          << QStringLiteral("   left click: select control") << QStringLiteral("   +Shift: multiselect controls")
          << QStringLiteral("Esc: select parent of current control")
          << QStringLiteral("PgUp/PgDn: select next/previous invisible control")
          << QStringLiteral("Tab/Shift+Tab:  switch current frame") << QStringLiteral("S:  set style")
          << QStringLiteral("V:  switch visibility") << QStringLiteral("H:  view control hierarchy")
          << QStringLiteral("L/R/T/B:  set or remove anchor left/right/top/bottom") << QStringLiteral("F:  edit form size")
          << QStringLiteral("W:  toggle word wrap (single-/multiline)")
          << QStringLiteral("I:  set IndivImageID (for TECButtons)") << QStringLiteral("N:  create new control")
          << QStringLiteral("Shift+T:  change text, *ONLY* for controls created by the \"N\"-function")
          << QStringLiteral("Shift+D:  remove control, *ONLY* for controls created by the \"N\"-function");
    lines << QString() << QStringLiteral("*** rfd settings ***")
          << QStringLiteral("A:  automatically position InfoWindow (%1)")
                 .arg(d->AutoPlace ? QStringLiteral("True") : QStringLiteral("False"))
          << QStringLiteral("C:  switch color to highlight active control (%1)").arg(ColorName(d->HighlightColor))
          << (d->GuidelineControl ? QStringLiteral("G:  show guidelines (ON)") : QStringLiteral("G:  show guidelines (OFF)"))
          << QStringLiteral("Z/U:  change Fontsize (%1pt)").arg(d->FontSize);
    lines << QString() << QStringLiteral("*** frames ***")
          << (d->ResizeFeature ? QStringLiteral("Form resize feature is ON") : QStringLiteral("Form resize feature is OFF"));
    // May be null, in which case the frames below are shown as having no configuration.
    TFormLayoutList* layouts = InstalledFormLayouts();
    for (const QPointer<QWidget>& frame : d->FrameList) {
        if (!frame)
            continue;
        const QString frameClass = GetFormClassName(frame);
        const TFormConfig* config = layouts ? layouts->Find(frameClass) : nullptr;
        lines << (frame == d->CurrentFrame ? QStringLiteral(" >  ") : QStringLiteral(" -  ")) + frameClass + QLatin1Char(' ')
                     + (config ? BoundsModeText(config->BoundsMode) : QStringLiteral("#### Error - no FrameConfig"));
    }
    return lines;
}

// Takes over each value only when it is present and readable; the others keep what they had. It
// must run before the information window is made, which uses the bounds.
void TRuntimeFormDesigner::LoadSettings(TRegConfiguration& config)
{
    // Read from the store itself: the configuration's list holds only the values it knows.
    auto number = [&config](const char* name) -> std::optional<int> {
        bool ok = false;
        const int value = config.GetElement(name, QByteArray()).trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const QList<QByteArray> parts = config.GetElement("RFDPos", QByteArray()).split(',');
    // The form is left, top, width, height, as in 1,1,270,100. One bad number or a size without
    // area drops the whole entry, so a half-read place is not used.
    if (parts.size() == 4) {
        bool ok[4] = {};
        const QRect bounds(parts[0].trimmed().toInt(&ok[0]), parts[1].trimmed().toInt(&ok[1]),
                           parts[2].trimmed().toInt(&ok[2]), parts[3].trimmed().toInt(&ok[3]));
        if (ok[0] && ok[1] && ok[2] && ok[3] && bounds.width() > 0 && bounds.height() > 0)
            d->InfoBounds = bounds;
    }
    if (const auto color = number("RFDColor"))
        d->HighlightColor = uint32_t(*color);
    // The empty test comes first so that a missing entry keeps the present setting and is not read
    // as a boolean.
    if (!config.GetElement("RFDAnchors", QByteArray()).isEmpty())
        d->AutoPlace = config.GetElementBool("RFDAnchors", d->AutoPlace);
    // Limited to the range the keys allow, so a stored 100 becomes 36.
    if (const auto size = number("RFDFontSize"))
        d->FontSize = std::clamp(*size, 8, 36);
}

// Writes the members as they are. Callers copy the window's geometry into InfoBounds first,
// otherwise the old place would be stored again.
void TRuntimeFormDesigner::StoreSettings(TRegConfiguration& config) const
{
    const QRect b = d->InfoBounds;
    config.WriteElement("RFDPos", QByteArray::number(b.left()) + ',' + QByteArray::number(b.top()) + ','
                                      + QByteArray::number(b.width()) + ',' + QByteArray::number(b.height()));
    // Written as a signed number and cast back on loading, so all 32 bits of the color survive.
    config.WriteElementInt("RFDColor", int32_t(d->HighlightColor));
    config.WriteElementBool("RFDAnchors", d->AutoPlace);
    config.WriteElementInt("RFDFontSize", d->FontSize);
}

IDesignerPrompts& DesignerDialogs()
{
    // One shared object, made at the first call. Designers refer to it and do not own it.
    static TDesignerDialogs dialogs;
    return dialogs;
}

// The caller owns the returned object and must keep it: its destructor takes the filter off the
// application, and the keys then do nothing.
std::unique_ptr<QObject> MakeRuntimeFormDesignerHook(TWOCApp& app)
{
    auto designer = std::make_unique<TRuntimeFormDesigner>(&app, DesignerDialogs());
    if (qApp)
        qApp->installEventFilter(designer.get());
    return designer;
}

} // namespace woc
