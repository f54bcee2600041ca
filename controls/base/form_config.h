#pragma once
// The stored form layouts (Forms.dat): per form or frame class, values that override the
// form's own bounds and its named controls' bounds, anchors, visibility, style, word wrap and
// individual picture, and controls (labels, images) to create at run time. The resource manager
// reads the file into the installed TFormLayoutList; forms apply their layout while they are
// built (ApplyToControl), and the run-time designer edits the layouts and writes the file back.
//
// Bounds are stored relative to the parent's client area where the anchors make that natural:
// a control anchored right only stores W - left, one anchored bottom only H - top; anchored on
// both sides, the width (height) is stored as W - width (H - height) and the LRTB version 2 says
// so. Values read without LRTB are taken as the older files wrote them.
//
// Main thread only.

#include "controls/geometry/control_geometry.h"
#include "foundation/resources/design_services.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace woc {

class TXMLNode;

enum TPropertyFlag : uint16_t {
    pfLeft = 0x001,
    pfTop = 0x002,
    pfWidth = 0x004,
    pfHeight = 0x008,
    pfVisible = 0x010,
    pfAnchors = 0x020,
    pfStyle = 0x040,
    pfWordWrap = 0x080,
    pfIndivImageID = 0x100,
};

// A control to create at run time: "TECLabel" or "TECImage".
struct TDynCreateControlData {
    QByteArray ClassName;
    QByteArray Text;
    QByteArray ResourceID;
    QByteArray ParentName;
};

// "L", "T", "R", "B" in any order (other characters ignored) and back, written "TBLR".
TAnchors ParseAnchors(const QString& text);
QString AnchorsToText(TAnchors anchors);

class TPropertyList {
public:
    uint16_t Flags = 0;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    TAnchors Anchors = kDefaultAnchors;
    QByteArray Style;
    bool WordWrap = false;
    QByteArray IndivImageID;
    QString Name;
    std::unique_ptr<TPropertyList> DesignValues;
    int32_t LRTBValue = 0;
    bool LRTB = false;
    std::unique_ptr<TDynCreateControlData> CreationData;

    bool Has(TPropertyFlag flag) const { return (Flags & flag) != 0; }
    // Raises std::invalid_argument for a bound that is not a number.
    void ReadFromNode(const TXMLNode& element);
    // The flagged values that differ from the design values, LRTB, the creation data.
    void WriteAttributes(TXMLNode& element) const;
    // A flagged value differs from its design value (any flagged value without design values).
    bool HasChanges() const;
    // Captures the design values first, then applies the flagged values.
    void ApplyToControl(QWidget* control);
    // Makes the control of the creation data inside the form or frame; nullptr when nothing
    // was made.
    QWidget* CreateControl(QWidget* formOrFrame) const;
};

class TFormConfig {
public:
    explicit TFormConfig(const QString& formName) : FormName(formName) {}

    std::vector<std::unique_ptr<TPropertyList>> Controls; // in file order
    QString FormName;
    std::unique_ptr<TPropertyList> FormProperties;
    int BoundsMode = 0;

    // The list of that control name (case-insensitive), or nullptr.
    TPropertyList* FindControl(const QString& name) const;
    void AddPropertyList(std::unique_ptr<TPropertyList> list);
    std::unique_ptr<TPropertyList> RemovePropertyList(TPropertyList* list);
    void ReadFromNode(const TXMLNode& element);
    // Mode 0 leaves the form's bounds, 1 places and sizes it, 2 sizes its parent's client area
    // and it, 3 sizes it.
    void ApplyToControl(QWidget* formOrFrame, int mode, bool removeAfter);
};

// The cache of layouts by class name (case-insensitive). A replaced cache retires: layouts handed
// out stay valid until the list goes at exit.
class TFormLayoutList : public IFormLayoutList {
public:
    TFormLayoutList();
    ~TFormLayoutList() override;

    void NewFormsList() override;
    // A layout of a form the program does not have (a misspelt or retired class name) would
    // never apply: it is read as any other, and the log names it for the lab's designer.
    void AddFormConfig(const QString& name, const TXMLNode& element) override;
    // The class names of the program's forms and frames that apply stored layouts (compared
    // without case); empty: every name is taken as known.
    void SetKnownForms(const QStringList& classNames);

    TFormConfig* Find(const QString& name) const;
    // Adds an empty layout (debug mode); the existing one when there is one.
    TFormConfig* AddEmpty(const QString& name);
    // Takes the layout out of the cache; it stays alive with the retired ones.
    void Remove(const QString& name);
    // In cache order (sorted ignoring case).
    std::vector<TFormConfig*> Configs() const;

private:
    using TCache = std::map<QString, std::unique_ptr<TFormConfig>>;
    TCache m_cache;
    std::vector<std::unique_ptr<TFormConfig>> m_retired;
    QStringList m_knownForms;
};

// The installed list when it is ours, else nullptr.
TFormLayoutList* InstalledFormLayouts();

// The layout of the object's class; in debug mode an empty one is made when there is none.
TFormConfig* GetFormConfig(QWidget* formOrFrame);
bool IsFormConfigured(QWidget* control);
// The control's list, made (design values captured, current values copied) when missing.
TPropertyList* GetPropertyList(TFormConfig& layout, QWidget* control);
// Stores the control's current values, flagging those that changed.
void CaptureControl(TPropertyList& list, QWidget* control);
void SetFormInitialBounds(TFormConfig& layout, QWidget* formOrFrame);
void CaptureFormBounds(TFormConfig& layout, QWidget* formOrFrame);
// Writes every cached layout to Forms.dat in the Forms.dat folder; protected unless plain or
// encryption is switched off in Debug.cfg. Returns the file written.
QString SaveFormsFile(bool plain);

void SetControlStyle(QWidget* control, const QByteArray& style);
QByteArray GetControlStyleName(const QWidget* control);
bool IsAvailableInDesignMode(const QWidget* control);
// The caption of a created label: the text's translation (the text itself in debug mode when
// there is none), "\n" in any case turned into line breaks.
QString TranslateFormText(const QByteArray& text);

// The form layout applier of the application (mode 0 page, 1 dialog form, 3 frame in a dialog
// that sizes itself).
void ApplyStoredFormLayout(QWidget* formOrFrame, int mode);

} // namespace woc
