#pragma once
// Two components a form keeps: the resource link, which gives the form's controls the standard
// font and, at design time only, folds the form's stored layout (Forms.dat) into the form; and
// the long string, a list of texts kept on a form.

#include "foundation/resources/ec_resource_manager.h"

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace woc {

// One per form. Made with its owner (the form, also its Qt parent); at once every control of the
// owner that takes its parent's font gets the "font" style "Standard" (made with the defaults
// when the design has none). Controls with a font of their own keep it.
class TECResLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(woc::TECResManWrapper* ResourceWrapper READ ResourceWrapper WRITE SetResourceWrapper)
    Q_PROPERTY(bool TriggerApplyFormConfig READ TriggerApplyFormConfig WRITE SetTriggerApplyFormConfig)

public:
    explicit TECResLink(QWidget* owner);

    QWidget* Owner() const { return m_owner; }
    // Forgotten when the wrapper goes.
    TECResManWrapper* ResourceWrapper() const { return m_wrapper; }
    void SetResourceWrapper(TECResManWrapper* wrapper) { m_wrapper = wrapper; }

    bool TriggerApplyFormConfig() const { return m_triggerApplyFormConfig; }
    // Stores the value. In design mode only: reloads the design and, after the user confirmed
    // the warning, applies the owner's stored layout, drops it from the cache and writes the
    // layout file; each step's failure is shown. At run time nothing else happens.
    void SetTriggerApplyFormConfig(bool value);

private:
    QPointer<QWidget> m_owner;
    QPointer<TECResManWrapper> m_wrapper;
    bool m_triggerApplyFormConfig = false;
};

// A list of texts (byte strings, as captions are) kept on a form; setting it copies the list.
class TECLongString : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArrayList Text READ Text WRITE SetText)

public:
    explicit TECLongString(QObject* owner = nullptr);

    const QByteArrayList& Text() const { return m_text; }
    void SetText(const QByteArrayList& text) { m_text = text; }

private:
    QByteArrayList m_text;
};

} // namespace woc
