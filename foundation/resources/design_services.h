#pragma once
// What the resource manager needs of the styled controls, declared here and implemented by the
// styled-control library above the foundation, which installs its objects at start-up: the style
// registry, the list of run-time form layouts (Forms.dat) and the design-error report. The
// foundation links nothing of that library; without an installed object the manager reads no
// styles, keeps no form layouts and logs design errors.
//
// Styled controls react to the design-changed message (kDesignChangedMessage), which the manager
// sends to every widget after a reload, by looking their style and skin pictures up again.

#include "foundation/messages/message_numbers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>

namespace woc {

// kDesignChangedMessage (45256) is sent, synchronously, to every widget of every window after
// the design was reloaded.

// One style of one control kind: reads its settings from its element of the design file.
// The style classes derive from it.
class IDesignStyle {
public:
    virtual ~IDesignStyle() = default;
    // Exceptions (a bad attribute value) travel to the caller of the design reload.
    virtual void ReadStyle(const TXMLNode& element) = 0;
};

// The registry of styles by control kind and style name (both compared ignoring case).
class IStyleRegistry {
public:
    virtual ~IStyleRegistry() = default;
    // The style of that kind and name. With `create` a missing style is made from the kind's
    // class and added; a kind without a class is reported through the design-error report
    // (naming kind and style) and gives nullptr. The registry keeps the style.
    virtual IDesignStyle* FindStyleData(const QByteArray& kind, const QByteArray& name, bool create) = 0;
    // Empties every style list; true when any held a style.
    virtual bool ClearStyleLists() = 0;
    // The number of styles of all kinds.
    virtual int StyleCount() const = 0;
    virtual bool HasStyle(const QByteArray& kind, const QByteArray& name) const = 0;
    // The registry's styles-present flag, set by the manager after a reload.
    virtual void SetStylesLoaded(bool loaded) = 0;
};

// The process-wide sorted list of form layouts.
class IFormLayoutList {
public:
    virtual ~IFormLayoutList() = default;
    // Replaces the list by a new, empty one.
    virtual void NewFormsList() = 0;
    // Makes the layout of that form (class) name, lets it read its "form" element and adds it.
    virtual void AddFormConfig(const QString& name, const TXMLNode& element) = 0;
};

// The one prompt for design errors.
class IDesignErrorReporter {
public:
    virtual ~IDesignErrorReporter() = default;
    // Formats the message (FormatUtf8ToWide); when errors are to be shown, asks whether to
    // ignore it (Yes, No, Yes to all): Yes to all stops further reports, No raises an exception
    // with the formatted message.
    virtual void ReportDesignError(const QByteArray& format, const TVarRecArray& args) = 0;
};

// The installed objects (not owned; nullptr removes one).
void SetStyleRegistry(IStyleRegistry* registry);
IStyleRegistry* GetStyleRegistry();
void SetFormLayoutList(IFormLayoutList* list);
IFormLayoutList* GetFormLayoutList();
void SetDesignErrorReporter(IDesignErrorReporter* reporter);
IDesignErrorReporter* GetDesignErrorReporter();

// Hands the error to the installed reporter; without one the formatted text is logged.
void ReportDesignError(const QByteArray& format, const TVarRecArray& args);

} // namespace woc
