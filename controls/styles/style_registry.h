#pragma once
// The registry of style kinds and their named styles: every styled control takes its look from
// the style of its kind ("button", "panel", ...) named in its Style property, and the design
// reload fills the styles from the style sheets (Design.dat) through IStyleRegistry.
//
// Kinds and style names compare ignoring letter case; the empty name is the kind's default
// style, made with all defaults on first use. A style object is never destroyed while the
// program runs: a reload empties the lists, and the emptied styles retire to a list the registry
// frees when it goes at exit, so a control that still holds its old style keeps a valid object
// until it looks its style up again (the design-changed broadcast makes it do so).
//
// The program makes one registry at start (programs/main.cpp), registers the kinds with
// RegisterStyleKinds (style_kinds.h) and installs it with SetStyleRegistry; the free functions
// below use the installed one. Main thread only.
//
// Usage:
//     const auto* style = GetStyleDataAs<TButtonStyle>("button", button->Style());
//     // never null for a registered kind while a registry is installed

#include "foundation/resources/design_services.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace woc {

// The base of every style class.
class TStyleData : public IDesignStyle {
public:
    // Reads the element through DoReadStyle; a bad value is logged with the element's kind and
    // style name and passes on (it ends the reading of the sheet).
    void ReadStyle(const TXMLNode& element) final;

protected:
    virtual void DoReadStyle(const TXMLNode& element) = 0;
};

// Makes a style of one kind with all its defaults.
using TStyleFactory = std::function<std::unique_ptr<TStyleData>()>;

// One kind: the class its styles are made of and its named styles.
class TStyleTypeData {
public:
    explicit TStyleTypeData(TStyleFactory styleClass) : StyleClass(std::move(styleClass)) {}

    struct TEntry {
        QByteArray Name; // as first read
        std::unique_ptr<TStyleData> Style;
    };
    TStyleFactory StyleClass;
    // Key: the name case-folded.
    std::map<QString, TEntry> Styles;
};

class TStyleRegistry : public IStyleRegistry {
public:
    TStyleRegistry();
    ~TStyleRegistry() override;
    TStyleRegistry(const TStyleRegistry&) = delete;
    TStyleRegistry& operator=(const TStyleRegistry&) = delete;

    // Adds a kind; a kind registered twice raises std::logic_error.
    void RegisterStyleClass(const QByteArray& kind, TStyleFactory styleClass);
    // The kind names in registration order.
    QList<QByteArray> KindNames() const;

    // The style of that kind and name. An unknown kind gives the "Unknown style class" report
    // and nullptr. A missing style is made with `create`; without it a missing, non-empty name
    // gives the "does not exist" report once styles are loaded, and nullptr.
    TStyleData* FindStyleData(const QByteArray& kind, const QByteArray& name, bool create) override;
    // The named style, else the kind's default style. Never raises: a failure (a report answered
    // No) is shown in a message box "GetStyleDataFromReload" and the style found so far comes
    // back, nullptr only then or for an unknown kind.
    TStyleData* GetStyleData(const QByteArray& kind, const QByteArray& name);
    // Empties every kind's list (the styles retire); true when any held a style.
    bool ClearStyleLists() override;
    int StyleCount() const override;
    bool HasStyle(const QByteArray& kind, const QByteArray& name) const override;
    void SetStylesLoaded(bool loaded) override { m_stylesLoaded = loaded; }
    bool StylesLoaded() const { return m_stylesLoaded; }
    // The style names of a kind, sorted ignoring case; nullopt for an unknown kind.
    std::optional<QList<QByteArray>> StyleNames(const QByteArray& kind) const;
    // Styles emptied out of the lists and kept until the registry goes.
    int RetiredCount() const { return int(m_retired.size()); }

private:
    TStyleTypeData* Kind(const QByteArray& kind) const;

    std::vector<QByteArray> m_kindOrder;
    std::map<QString, std::unique_ptr<TStyleTypeData>> m_kinds;
    std::vector<std::unique_ptr<TStyleData>> m_retired;
    bool m_stylesLoaded = false;
};

// The key a kind or style name is filed under: its wide text case-folded.
QString StyleKey(const QByteArray& name);

// The installed registry (nullptr when none is installed or it is not ours).
TStyleRegistry* InstalledStyleRegistry();

// Through the installed registry; nullptr without one.
TStyleData* FindStyleData(const QByteArray& kind, const QByteArray& name, bool create);
TStyleData* GetStyleData(const QByteArray& kind, const QByteArray& name);

template <class T>
T* GetStyleDataAs(const QByteArray& kind, const QByteArray& name)
{
    return dynamic_cast<T*>(GetStyleData(kind, name));
}

// A kind's defaults, shared by every control whose style name finds no style.
template <class T>
const T& DefaultStyleData()
{
    static const T style;
    return style;
}

// The style of that kind and name, else the kind's defaults: never null.
template <class T>
const T* GetStyleDataOrDefault(const QByteArray& kind, const QByteArray& name)
{
    const T* style = GetStyleDataAs<T>(kind, name);
    return style ? style : &DefaultStyleData<T>();
}

// The design-error prompt through the installed reporter (ReportDesignError).
void ShowDesignError(const QByteArray& format, const TVarRecArray& args);

} // namespace woc
