/*
 * Reads stored layouts from XML, overlays them on live Qt widgets and writes edited ones back.
 * TFormLayoutList holds a TFormConfig per form class; ApplyStoredFormLayout looks it up, and the
 * config creates its run-time controls, sizes the form, then walks the form's controls and lets
 * the TPropertyList of the same name apply itself. For editing, GetPropertyList comes before
 * CaptureControl and SetFormInitialBounds before CaptureFormBounds, because a capture flags
 * whatever differs from the values already held. SaveFormsFile then writes the flagged values that
 * differ from the captured design values.
 */
#include "controls/base/form_config.h"

#include "app/core/woc_app.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QRegularExpression>
#include <QWidget>

#include <stdexcept>
#include <typeinfo>

namespace woc {

namespace {

// Inserts into and lookups in m_cache both go through this, or a layout would sit under a spelling
// that Find cannot reach: "MainForm" and "MAINFORM" share the key "mainform".
QString Key(const QString& name)
{
    return name.toCaseFolded();
}

// Blanks around the number are accepted: " 12 " gives 12, while "12px", an empty text or a value
// beyond the int range throws.
int32_t ToInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument("Could not convert variant of type (String) into type (Integer): " + text.toStdString());
    return value;
}

// Without a parent the result is an invalid QSize of -1 by -1, so callers test for a parent before
// they subtract from it.
QSize ParentClientSize(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    return parent ? parent->contentsRect().size() : QSize();
}

// Not plain widget geometry: depending on the anchors, a field may hold a difference from the
// parent's client size.
struct TBounds {
    int Left, Top, Width, Height;
};

// The control's bounds in the stored encoding.
TBounds EncodedBounds(const QWidget* control)
{
    // In a client area 400 wide, a control at x 300 anchored right only is stored as Left 100. One
    // 380 wide anchored left and right keeps its plain x and is stored as Width 20, which makes it
    // 480 wide in a parent of 500. TPropertyList::ApplyToControl reverses this arithmetic, so the
    // two must change together.
    const TAnchors a = GetAnchors(control);
    const bool hasParent = control->parentWidget() != nullptr;
    const QSize client = ParentClientSize(control);
    const auto* button = qobject_cast<const TECButton*>(control);
    // A button gives its layout left instead of x(), the counterpart of SetLayoutLeft on applying;
    // the pair must stay matched for a stored position to come back unchanged.
    TBounds b{button ? button->GetLayoutLeft() : control->x(), control->y(), control->width(), control->height()};
    if (hasParent && (a & akRight) && !(a & akLeft))
        b.Left = client.width() - b.Left;
    if (hasParent && (a & akBottom) && !(a & akTop))
        b.Top = client.height() - b.Top;
    if (hasParent && (a & akLeft) && (a & akRight))
        b.Width = client.width() - b.Width;
    if (hasParent && (a & akTop) && (a & akBottom))
        b.Height = client.height() - b.Height;
    return b;
}

bool GetWordWrap(const QWidget* control)
{
    const auto* label = qobject_cast<const TECLabel*>(control);
    return label && label->WordWrap;
}

QByteArray GetIndivImageID(const QWidget* control)
{
    const auto* button = qobject_cast<const TECButton*>(control);
    return button ? button->IndivImageID() : QByteArray();
}

// The control's values as its design gave them, in the stored encoding so that they compare
// with stored values.
std::unique_ptr<TPropertyList> CaptureDesignValues(const QWidget* control)
{
    auto list = std::make_unique<TPropertyList>();
    list->Name = control->objectName();
    const TBounds b = EncodedBounds(control);
    list->Left = b.Left;
    list->Top = b.Top;
    list->Width = b.Width;
    list->Height = b.Height;
    list->Anchors = GetAnchors(control);
    // isHidden, not isVisible: a child whose parent has not been shown yet is not visible, and
    // would be recorded as hidden while the form is still being built.
    list->Visible = !control->isHidden();
    list->WordWrap = GetWordWrap(control);
    list->Style = GetControlStyleName(control);
    list->IndivImageID = GetIndivImageID(control);
    // HasChanges and WriteAttributes compare against the design fields directly and do not consult
    // these flags.
    list->Flags = pfLeft | pfTop | pfWidth | pfHeight | pfStyle;
    return list;
}

// Names must match in case here, unlike in TFormConfig::FindControl. An owned object of that name
// that is not a widget ends the search with nullptr; otherwise the children are searched at any
// depth.
QWidget* FindNamedControl(QWidget* form, const QString& name)
{
    if (QObject* owned = FindComponent(form, name); owned && owned->objectName() == name)
        return qobject_cast<QWidget*>(owned);
    return form->findChild<QWidget*>(name);
}

} // namespace

// Capitals only: "lt" gives no anchors at all. Repeated letters change nothing.
TAnchors ParseAnchors(const QString& text)
{
    TAnchors anchors = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 'L': anchors |= akLeft; break;
        case 'T': anchors |= akTop; break;
        case 'R': anchors |= akRight; break;
        case 'B': anchors |= akBottom; break;
        default: break;
        }
    }
    return anchors;
}

// The fixed order gives one text for one set of anchors: "RLT" read and written back becomes
// "TLR".
QString AnchorsToText(TAnchors anchors)
{
    QString text;
    if (anchors & akTop)
        text += QLatin1Char('T');
    if (anchors & akBottom)
        text += QLatin1Char('B');
    if (anchors & akLeft)
        text += QLatin1Char('L');
    if (anchors & akRight)
        text += QLatin1Char('R');
    return text;
}

// ---- TPropertyList -------------------------------------------------------------------------------

void TPropertyList::ReadFromNode(const TXMLNode& element)
{
    Name = element.GetAttribute("name");
    // Creation data comes into being with the first attribute that belongs to it, so a non-null
    // CreationData marks a control to be made at run time. CreateControl and SaveFormsFile both
    // rely on that.
    auto creation = [this]() -> TDynCreateControlData& {
        if (!CreationData)
            CreationData = std::make_unique<TDynCreateControlData>();
        return *CreationData;
    };
    for (int i = 0; i < element.AttributeCount(); ++i) {
        const TXMLNode attribute = element.AttributeNode(i);
        const QByteArray name = attribute.NodeName().toLower();
        const QString value = attribute.NodeValue();
        const bool isTrue = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        // A property attribute sets its flag even when its value equals the default; that is how
        // left="0" is told from a missing left.
        if (name == "left") {
            Left = ToInteger(value);
            Flags |= pfLeft;
        } else if (name == "top") {
            Top = ToInteger(value);
            Flags |= pfTop;
        } else if (name == "width") {
            Width = ToInteger(value);
            Flags |= pfWidth;
        } else if (name == "height") {
            Height = ToInteger(value);
            Flags |= pfHeight;
        } else if (name == "visible") {
            Visible = isTrue;
            Flags |= pfVisible;
        } else if (name == "wordwrap") {
            WordWrap = isTrue;
            Flags |= pfWordWrap;
        } else if (name == "anchors") {
            Anchors = ParseAnchors(value);
            Flags |= pfAnchors;
        } else if (name == "indivimageid") {
            IndivImageID = WideToUtf8(value);
            Flags |= pfIndivImageID;
        } else if (name == "style") {
            Style = WideToUtf8(value);
            Flags |= pfStyle;
        } else if (name == "lrtb") {
            // The number is kept for decoding bounds in ApplyToControl, while LRTB only says
            // whether the mark is written again. Zero or less leaves it out.
            LRTBValue = ToInteger(value);
            LRTB = LRTBValue > 0;
        } else if (name == "createcontrolclass") {
            creation().ClassName = WideToUtf8(value);
        } else if (name == "parentname") {
            creation().ParentName = WideToUtf8(value);
        } else if (name == "resourceid") {
            creation().ResourceID = WideToUtf8(value);
        } else if (name == "text") {
            creation().Text = WideToUtf8(value);
        }
    }
}

bool TPropertyList::HasChanges() const
{
    const TPropertyList* d = DesignValues.get();
    if (!d)
        return (Flags & 0x1FF) != 0;
    // A flag alone is no change: CaptureControl never clears one, so a control moved away and back
    // to its design place keeps pfLeft but compares equal here.
    return (Has(pfLeft) && Left != d->Left) || (Has(pfTop) && Top != d->Top) || (Has(pfWidth) && Width != d->Width)
           || (Has(pfHeight) && Height != d->Height) || (Has(pfVisible) && Visible != d->Visible)
           || (Has(pfStyle) && Style != d->Style) || (Has(pfAnchors) && Anchors != d->Anchors)
           || (Has(pfWordWrap) && WordWrap != d->WordWrap) || (Has(pfIndivImageID) && IndivImageID != d->IndivImageID);
}

void TPropertyList::WriteAttributes(TXMLNode& element) const
{
    const TPropertyList* d = DesignValues.get();
    // Without design values there is nothing to compare with, so flagged values are written as
    // they are. The "d &&" in the calls below is needed because arguments are evaluated before
    // this lambda runs, when d may be null.
    auto put = [&](TPropertyFlag flag, bool differs, const char* name, const QString& value) {
        if (Has(flag) && (!d || differs))
            element.SetAttribute(name, value);
    };
    auto truth = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    put(pfLeft, d && Left != d->Left, "left", QString::number(Left));
    put(pfTop, d && Top != d->Top, "top", QString::number(Top));
    put(pfWidth, d && Width != d->Width, "width", QString::number(Width));
    put(pfHeight, d && Height != d->Height, "height", QString::number(Height));
    put(pfVisible, d && Visible != d->Visible, "visible", truth(Visible));
    put(pfStyle, d && Style != d->Style, "style", Utf8ToWide(Style));
    put(pfAnchors, d && Anchors != d->Anchors, "anchors", AnchorsToText(Anchors));
    put(pfWordWrap, d && WordWrap != d->WordWrap, "wordwrap", truth(WordWrap));
    put(pfIndivImageID, d && IndivImageID != d->IndivImageID, "IndivImageID", Utf8ToWide(IndivImageID));
    if (LRTB)
        element.SetAttribute("LRTB", QStringLiteral("2"));
    if (CreationData) {
        const TDynCreateControlData& c = *CreationData;
        const std::pair<const char*, const QByteArray*> fields[] = {
            {"CreateControlClass", &c.ClassName}, {"ResourceID", &c.ResourceID}, {"Text", &c.Text}, {"ParentName", &c.ParentName}};
        for (const auto& [name, value] : fields)
            if (!value->isEmpty())
                element.SetAttribute(name, Utf8ToWide(*value));
    }
}

void TPropertyList::ApplyToControl(QWidget* control)
{
    // Must precede every change below, or overridden values would pass for the design. Later calls
    // keep the first capture, so applying twice does not shift the baseline.
    if (!DesignValues)
        DesignValues = CaptureDesignValues(control);
    // Such a control still has its design values captured, but none of the stored ones reach it.
    if (!IsAvailableInDesignMode(control))
        return;
    // Anchors go first because the decoding of the bounds below depends on the control's anchors
    // as they are after this step.
    if (Has(pfAnchors))
        SetAnchors(control, Anchors);
    if (Has(pfStyle))
        SetControlStyle(control, Style);
    const TAnchors a = GetAnchors(control);
    const bool hasParent = control->parentWidget() != nullptr;
    const QSize client = ParentClientSize(control);
    auto* button = qobject_cast<TECButton*>(control);
    if (Has(pfLeft)) {
        int value = Left;
        // With Left 100 and a client width of 400, a control anchored right only lands at x 300.
        // Anchored on both sides, Left counts from the right edge only without a positive LRTB;
        // with LRTB 2 it is the plain x.
        if (hasParent && (a & akRight) && (!(a & akLeft) || LRTBValue <= 0))
            value = client.width() - value;
        if (button && LRTBValue >= 2)
            button->SetLayoutLeft(value);
        else
            SetBounds(control, QRect(value, control->y(), control->width(), control->height()));
    }
    if (Has(pfTop)) {
        int value = Top;
        if (hasParent && (a & akBottom) && (!(a & akTop) || LRTBValue <= 0))
            value = client.height() - value;
        SetBounds(control, QRect(control->x(), value, control->width(), control->height()));
    }
    if (Has(pfWidth)) {
        int value = Width;
        // Anchored on both sides in a client area 400 wide, a stored 20 means 380 wide with LRTB
        // 2, but 20 wide when LRTB is missing or 0. Height follows the same rule.
        if (LRTBValue != 0 && hasParent && (a & akLeft) && (a & akRight))
            value = client.width() - value;
        SetBounds(control, QRect(control->x(), control->y(), value, control->height()));
    }
    if (Has(pfHeight)) {
        int value = Height;
        if (LRTBValue != 0 && hasParent && (a & akTop) && (a & akBottom))
            value = client.height() - value;
        SetBounds(control, QRect(control->x(), control->y(), control->width(), value));
    }
    if (Has(pfVisible))
        control->setVisible(Visible);
    if (Has(pfWordWrap))
        if (auto* label = qobject_cast<TECLabel*>(control)) {
            label->WordWrap = WordWrap;
            label->update();
        }
    if (Has(pfIndivImageID) && button)
        button->SetIndivImageID(IndivImageID);
    // One refresh after all the values are in, and only when something that concerns the button's
    // geometry or style was stored.
    if (button && (Flags & (pfLeft | pfTop | pfWidth | pfHeight | pfAnchors | pfStyle)))
        button->UpdateLook();
}

QWidget* TPropertyList::CreateControl(QWidget* form) const
{
    if (!CreationData || CreationData->ParentName.isEmpty())
        return nullptr;
    QWidget* parent = FindNamedControl(form, Utf8ToWide(CreationData->ParentName));
    // A control that already bears the name is left alone, so applying the layout again to the
    // same form makes no duplicates.
    if (!parent || FindNamedControl(form, Name))
        return nullptr;
    // A layout naming an unsuitable parent raises an exception here, whereas a missing parent
    // above or an unknown class name below just yields nullptr.
    if (!IsWindowedControl(parent))
        throw std::bad_cast();
    const QByteArray kind = CreationData->ClassName.toLower();
    if (kind == "teclabel") {
        auto* label = new TECLabel(parent);
        SetOwner(label, form);
        label->setObjectName(Name);
        label->SetWideCaption(TranslateFormText(CreationData->Text));
        label->show();
        return label;
    }
    if (kind == "tecimage") {
        auto* image = new TECImage(parent);
        QObject* owner = GetOwner(parent);
        // The image belongs to its parent's owner, which may differ from the form; the form steps
        // in when the parent has none. A label above always gets the form.
        SetOwner(image, owner ? owner : form);
        image->setObjectName(Name);
        image->SetResourceID(CreationData->ResourceID);
        image->SetAutoSize(true);
        image->show();
        return image;
    }
    return nullptr;
}

// ---- TFormConfig ---------------------------------------------------------------------------------

TPropertyList* TFormConfig::FindControl(const QString& name) const
{
    // With duplicate names the first list in file order wins, and the later ones are never applied
    // to a control.
    for (const auto& list : Controls)
        if (list->Name.compare(name, Qt::CaseInsensitive) == 0)
            return list.get();
    return nullptr;
}

void TFormConfig::AddPropertyList(std::unique_ptr<TPropertyList> list)
{
    Controls.push_back(std::move(list));
}

// Ownership passes to the caller, so dropping the result destroys the list. A pointer that is not
// in this config gives nullptr and changes nothing.
std::unique_ptr<TPropertyList> TFormConfig::RemovePropertyList(TPropertyList* list)
{
    for (auto it = Controls.begin(); it != Controls.end(); ++it)
        if (it->get() == list) {
            std::unique_ptr<TPropertyList> taken = std::move(*it);
            Controls.erase(it);
            return taken;
        }
    return nullptr;
}

void TFormConfig::ReadFromNode(const TXMLNode& element)
{
    FormProperties = std::make_unique<TPropertyList>();
    FormProperties->ReadFromNode(element);
    for (TXMLNode child = element.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement() || child.NodeName().compare("control", Qt::CaseInsensitive) != 0)
            continue;
        // Lists are matched to controls by name, so an element without one could never be applied.
        if (child.GetAttribute("name").isEmpty())
            continue;
        auto list = std::make_unique<TPropertyList>();
        list->ReadFromNode(child);
        AddPropertyList(std::move(list));
    }
}

void TFormConfig::ApplyToControl(QWidget* object, int mode, bool removeAfter)
{
    // Creation comes before the walk below, so that the new controls are found there and get their
    // own stored bounds and style.
    for (const auto& list : Controls)
        list->CreateControl(object);
    BoundsMode = mode;
    if (FormProperties) {
        const TPropertyList& p = *FormProperties;
        const int left = p.Has(pfLeft) ? p.Left : object->x();
        const int top = p.Has(pfTop) ? p.Top : object->y();
        const int width = p.Has(pfWidth) ? p.Width : object->width();
        const int height = p.Has(pfHeight) ? p.Height : object->height();
        switch (mode) {
        case 1:
            object->move(left, top);
            object->resize(width, height);
            break;
        case 2:
            if (QWidget* parent = object->parentWidget()) {
                // The parent grows by its margins so that its client area matches the form: a 300
                // by 200 form in margins of 4 on each side needs a parent of 308 by 208.
                const QMargins frame = parent->contentsMargins();
                parent->resize(width + frame.left() + frame.right(), height + frame.top() + frame.bottom());
            }
            object->resize(width, height);
            break;
        case 3:
            object->resize(width, height);
            break;
        default:
            break;
        }
    }
    ForEachFormControl(object, [&](QWidget* control) {
        // The form's own values come from FormProperties, handled above with the mode's rules; a
        // control list that shares its name must not override them.
        if (control == object)
            return;
        if (TPropertyList* list = FindControl(control->objectName()); list && !control->objectName().isEmpty())
            list->ApplyToControl(control);
    });
    if (removeAfter)
        if (TFormLayoutList* layouts = InstalledFormLayouts())
            layouts->Remove(FormName);
}

// ---- TFormLayoutList -----------------------------------------------------------------------------

TFormLayoutList::TFormLayoutList() = default;
TFormLayoutList::~TFormLayoutList() = default;

void TFormLayoutList::NewFormsList()
{
    // Pointers from Find or Configs may still be in use, so the configs move over before the
    // clear, which then drops only emptied entries.
    for (auto& [key, config] : m_cache)
        m_retired.push_back(std::move(config));
    m_cache.clear();
}

void TFormLayoutList::AddFormConfig(const QString& name, const TXMLNode& element)
{
    // The first layout of a class wins until NewFormsList empties the cache; later ones of the
    // same name are ignored.
    if (name.isEmpty() || m_cache.count(Key(name)))
        return;
    if (!m_knownForms.isEmpty() && !m_knownForms.contains(name, Qt::CaseInsensitive))
        LogMessage("Forms.dat holds a layout of a form the program does not have: " + name.toUtf8());
    auto config = std::make_unique<TFormConfig>(name);
    // Reading comes before the insert, so when a bound is not a number the exception leaves no
    // half-read layout in the cache.
    config->ReadFromNode(element);
    m_cache.emplace(Key(name), std::move(config));
}

void TFormLayoutList::SetKnownForms(const QStringList& classNames)
{
    m_knownForms = classNames;
}

TFormConfig* TFormLayoutList::Find(const QString& name) const
{
    const auto it = m_cache.find(Key(name));
    return it == m_cache.end() ? nullptr : it->second.get();
}

TFormConfig* TFormLayoutList::AddEmpty(const QString& name)
{
    // Besides keeping existing edits, this check protects the pointer returned below: inserting
    // under a taken key would discard the new config and leave "made" dangling.
    if (TFormConfig* existing = Find(name))
        return existing;
    auto config = std::make_unique<TFormConfig>(name);
    TFormConfig* made = config.get();
    m_cache.emplace(Key(name), std::move(config));
    return made;
}

void TFormLayoutList::Remove(const QString& name)
{
    const auto it = m_cache.find(Key(name));
    if (it == m_cache.end())
        return;
    m_retired.push_back(std::move(it->second));
    m_cache.erase(it);
}

std::vector<TFormConfig*> TFormLayoutList::Configs() const
{
    std::vector<TFormConfig*> configs;
    for (const auto& [key, config] : m_cache)
        configs.push_back(config.get());
    return configs;
}

// Also nullptr when no list is installed at all, so callers have a single case to test.
TFormLayoutList* InstalledFormLayouts()
{
    return dynamic_cast<TFormLayoutList*>(GetFormLayoutList());
}

// ---- Helpers -------------------------------------------------------------------------------------

TFormConfig* GetFormConfig(QWidget* formOrFrame)
{
    TFormLayoutList* layouts = InstalledFormLayouts();
    if (!layouts || !formOrFrame)
        return nullptr;
    const QString name = GetFormClassName(formOrFrame);
    if (TFormConfig* config = layouts->Find(name))
        return config;
    // In debug mode a lookup therefore adds to the cache, and IsFormConfigured is true for that
    // class from then on.
    return IsDebugMode() ? layouts->AddEmpty(name) : nullptr;
}

bool IsFormConfigured(QWidget* control)
{
    TFormLayoutList* layouts = InstalledFormLayouts();
    // Uses Find rather than GetFormConfig, so that asking does not create a layout.
    return layouts && control && layouts->Find(GetFormClassName(control));
}

void CaptureControl(TPropertyList& list, QWidget* control)
{
    const TBounds b = EncodedBounds(control);
    // Compares with the value the list holds, not with the design. A list read with only Left has
    // Width 0, so its Width gets flagged here too; the comparison with the design values keeps an
    // unchanged one out of the file.
    auto store = [&](int32_t& field, int32_t value, TPropertyFlag flag) {
        if (field != value) {
            field = value;
            list.Flags |= flag;
        }
    };
    store(list.Left, b.Left, pfLeft);
    store(list.Top, b.Top, pfTop);
    store(list.Width, b.Width, pfWidth);
    store(list.Height, b.Height, pfHeight);
    if (list.Visible != !control->isHidden()) {
        list.Visible = !control->isHidden();
        list.Flags |= pfVisible;
    }
    if (list.Anchors != GetAnchors(control)) {
        list.Anchors = GetAnchors(control);
        list.Flags |= pfAnchors;
    }
    if (list.Style != GetControlStyleName(control)) {
        list.Style = GetControlStyleName(control);
        list.Flags |= pfStyle;
    }
    if (list.WordWrap != GetWordWrap(control)) {
        list.WordWrap = GetWordWrap(control);
        list.Flags |= pfWordWrap;
    }
    if (list.IndivImageID != GetIndivImageID(control)) {
        list.IndivImageID = GetIndivImageID(control);
        list.Flags |= pfIndivImageID;
    }
    const TAnchors a = GetAnchors(control);
    // EncodedBounds has just produced the form in which a double-anchored width is a difference
    // and a button's left is its layout left. The mark 2 makes ApplyToControl decode it that way.
    if (((a & akLeft) && (a & akRight)) || ((a & akTop) && (a & akBottom)) || qobject_cast<TECButton*>(control)) {
        list.LRTB = true;
        list.LRTBValue = 2;
    }
}

TPropertyList* GetPropertyList(TFormConfig& layout, QWidget* control)
{
    if (TPropertyList* list = layout.FindControl(control->objectName())) {
        // A list read from the file has no design values until it is first applied; in that case
        // the control's present state becomes the baseline.
        if (!list->DesignValues)
            list->DesignValues = CaptureDesignValues(control);
        return list;
    }
    auto list = std::make_unique<TPropertyList>();
    list->Name = control->objectName();
    list->DesignValues = CaptureDesignValues(control);
    const TPropertyList& d = *list->DesignValues;
    list->Left = d.Left;
    list->Top = d.Top;
    list->Width = d.Width;
    list->Height = d.Height;
    list->Visible = d.Visible;
    list->Anchors = d.Anchors;
    list->WordWrap = d.WordWrap;
    list->IndivImageID = d.IndivImageID;
    list->Style = d.Style;
    // Style is flagged from the start but equals its design value, so HasChanges stays false until
    // something really differs.
    list->Flags = pfStyle;
    TPropertyList* made = list.get();
    layout.AddPropertyList(std::move(list));
    return made;
}

void SetFormInitialBounds(TFormConfig& layout, QWidget* formOrFrame)
{
    if (!layout.FormProperties) {
        layout.FormProperties = std::make_unique<TPropertyList>();
        layout.FormProperties->Name = layout.FormName;
    }
    // Only the numbers are stored, without flags: they are the baseline from which
    // CaptureFormBounds later detects movement.
    TPropertyList& p = *layout.FormProperties;
    p.Left = formOrFrame->x();
    p.Top = formOrFrame->y();
    p.Width = formOrFrame->width();
    p.Height = formOrFrame->height();
}

void CaptureFormBounds(TFormConfig& layout, QWidget* formOrFrame)
{
    if (!layout.FormProperties) {
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialog("RuntimeFormDesigner Error: Form initial bounds are not set, changes will not be saved.",
                                   mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    // No design values are attached to the form's list here, so whatever the capture flags is
    // written out in full.
    CaptureControl(*layout.FormProperties, formOrFrame);
}

QString SaveFormsFile(bool plain)
{
    const QString fileName = QDir(ControlResources().GetFormsRoot()).filePath(QStringLiteral("Forms.dat"));
    TXMLDocument document;
    TXMLNode root = document.AddChild("FormConfig");
    // Without an installed list of this type the document gets no forms, yet it is still saved.
    if (TFormLayoutList* layouts = InstalledFormLayouts()) {
        for (const TFormConfig* config : layouts->Configs()) {
            TXMLNode form = root.AddChild("form");
            if (!config->FormName.isEmpty())
                form.SetAttribute("name", config->FormName);
            if (config->FormProperties)
                config->FormProperties->WriteAttributes(form);
            for (const auto& list : config->Controls) {
                // A created control is always written, or it would vanish from the file.
                if (!list->HasChanges() && !list->CreationData)
                    continue;
                TXMLNode control = form.AddChild("control");
                control.SetAttribute("name", list->Name);
                list->WriteAttributes(control);
            }
        }
    }
    RemoveEmptyXMLNodes(root);
    SaveXMLDocument(document, fileName, !plain && !IsEncryptingDisabled(), true, false);
    return fileName;
}

void SetControlStyle(QWidget* control, const QByteArray& style)
{
    // The declared property is looked up first because setProperty with an undeclared name would
    // quietly add a dynamic property to the widget. A control with neither name is left as it is.
    for (const char* property : {"Style", "ECStyle"})
        if (control->metaObject()->indexOfProperty(property) >= 0) {
            control->setProperty(property, style);
            return;
        }
}

QByteArray GetControlStyleName(const QWidget* control)
{
    // Same names in the same order as SetControlStyle, so that a captured style goes back to the
    // property it came from. A control with neither gives an empty style.
    for (const char* property : {"Style", "ECStyle"})
        if (control->metaObject()->indexOfProperty(property) >= 0)
            return control->property(property).toByteArray();
    return {};
}

bool IsAvailableInDesignMode(const QWidget* control)
{
    const QVariant value = control->property("AvailableInDesignMode");
    // A control without the property yields an invalid variant and counts as available; only an
    // explicit false opts out.
    return !value.isValid() || value.toBool();
}

QString TranslateFormText(const QByteArray& text)
{
    QString translated = ControlResources().TranslateText(text);
    if (translated.isEmpty() && !text.isEmpty() && IsDebugMode())
        translated = Utf8ToWide(text);
    // The pattern matches the two characters backslash and n, or backslash and N, as typed in the
    // layout, not a real line break: "Save\nAs" becomes two lines. Being static, it is compiled
    // once.
    static const QRegularExpression lineBreak(QStringLiteral("\\\\n"), QRegularExpression::CaseInsensitiveOption);
    return translated.replace(lineBreak, QStringLiteral("\n"));
}

void ApplyStoredFormLayout(QWidget* formOrFrame, int mode)
{
    if (!formOrFrame || !IsFormOrFrame(formOrFrame))
        return;
    if (TFormConfig* config = GetFormConfig(formOrFrame))
        config->ApplyToControl(formOrFrame, mode, false);
}

} // namespace woc
