#pragma once
// What the photo editor needs of a styled slider: the zoom slider of the edit dialog and the
// option sliders of its effect and enhancement panels. The styled control library implements
// it on its slider (and declares Q_INTERFACES(woc::IECSlider), so that the editor finds the
// slider among a panel's children with qobject_cast); the imaging library links nothing of it.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace woc {

class IECSlider {
public:
    using TChangeEvent = std::function<void(IECSlider& sender)>;

    virtual ~IECSlider() = default;

    // Between BeginUpdate and EndUpdate the slider does not redraw; EndUpdate redraws it once.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // Setting either bound keeps Min <= Max and applies Position again.
    virtual int Min() const = 0;
    virtual void SetMin(int value) = 0;
    virtual int Max() const = 0;
    virtual void SetMax(int value) = 0;
    // A new position is applied only while the slider is enabled.
    virtual int Position() const = 0;
    virtual void SetPosition(int value) = 0;
    // The position a double click returns to (with SetToDefaultOnDblClick).
    virtual int DefaultPosition() const = 0;
    virtual void SetDefaultPosition(int value) = 0;
    virtual void SetToDefaultOnDblClick(bool value) = 0;

    // Style name of the style registry; the style is applied again only when it changed.
    virtual void SetStyle(const QByteArray& styleName) = 0;
    // The hint is shown only when it is not empty.
    virtual void SetHint(const QString& hint) = 0;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
    // The editor numbers option sliders by their tag (the option index).
    virtual int Tag() const = 0;
    virtual void SetTag(int value) = 0;

    // Called after every change of the position, by the user or by SetPosition.
    virtual void SetOnChange(TChangeEvent handler) = 0;
};

} // namespace woc

Q_DECLARE_INTERFACE(woc::IECSlider, "woc.IECSlider")
