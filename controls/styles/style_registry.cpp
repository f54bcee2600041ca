/*
 * Keeps the styles of each kind under case-folded names and creates, finds, lists and retires
 * them. FindStyleData is the strict lookup that style reading uses, and a reported problem may
 * throw from it. GetStyleData serves the controls: it falls back to the kind's default style,
 * stored under the empty name, and shows failures itself. A kind has to be registered before its
 * styles can be created or found.
 */
#include "controls/styles/style_registry.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace woc {

namespace {

constexpr char kGetStyleDataCaption[] = "GetStyleDataFromReload";

// Ends a failed lookup in a plain message box, so nothing passes on to the control's event
// handler that asked.
void ShowLookupFailure(const QByteArray& text)
{
    TCustomButtonDlgArgs args;
    args.Caption = kGetStyleDataCaption;
    args.Buttons = {TAppMsgDlgBtn::bOK};
    args.DlgType = 1; // error
    if (ShowCustomButtonDlg(nullptr, text, args, {}) == 0)
        LogMessage(QByteArray(kGetStyleDataCaption) + ": " + text);
}

QByteArray StyleNameOf(const TXMLNode& element)
{
    const std::optional<QString> name = element.Attribute("style");
    return name ? WideToUtf8(*name) : QByteArray();
}

} // namespace

void TStyleData::ReadStyle(const TXMLNode& element)
{
    // The exception is only noted here, with the element and style it came from, and then passed
    // on unchanged. Fields read before the failure keep their new values.
    try {
        DoReadStyle(element);
    } catch (const std::exception& e) {
        LogMessage("Design error: " + element.NodeName() + " \"" + StyleNameOf(element) + "\": " + e.what());
        throw;
    }
}

QString StyleKey(const QByteArray& name)
{
    // Kinds and style names both use this key, so "Main" and "MAIN" are the same style. Every
    // access to the maps has to go through it.
    return Utf8ToWide(name).toCaseFolded();
}

TStyleRegistry::TStyleRegistry() = default;
TStyleRegistry::~TStyleRegistry() = default;

void TStyleRegistry::RegisterStyleClass(const QByteArray& kind, TStyleFactory styleClass)
{
    const QString key = StyleKey(kind);
    // Checked before anything is stored, so a failed registration leaves both the map and the
    // order list as they were.
    if (m_kinds.count(key) != 0)
        throw std::logic_error("Style class registered twice: " + kind.toStdString());
    m_kinds.emplace(key, std::make_unique<TStyleTypeData>(std::move(styleClass)));
    // The map is not ordered by registration, so KindNames gets its order and the names as written
    // from this list.
    m_kindOrder.push_back(kind);
}

QList<QByteArray> TStyleRegistry::KindNames() const
{
    return QList<QByteArray>(m_kindOrder.begin(), m_kindOrder.end());
}

TStyleTypeData* TStyleRegistry::Kind(const QByteArray& kind) const
{
    const auto it = m_kinds.find(StyleKey(kind));
    return it == m_kinds.end() ? nullptr : it->second.get();
}

TStyleData* TStyleRegistry::FindStyleData(const QByteArray& kind, const QByteArray& name, bool create)
{
    TStyleTypeData* type = Kind(kind);
    if (!type) {
        ShowDesignError("Unknown style class: \"%s\" with style \"%s\".", {kind, name});
        return nullptr;
    }
    const QString key = StyleKey(name);
    const auto it = type->Styles.find(key);
    if (it != type->Styles.end())
        return it->second.Style.get();
    if (create) {
        std::unique_ptr<TStyleData> style = type->StyleClass();
        // Taken before the move, which leaves `style` empty. The object itself stays where it is,
        // so the pointer remains valid once the map owns it.
        TStyleData* result = style.get();
        type->Styles.emplace(key, TStyleTypeData::TEntry{name, std::move(style)});
        return result;
    }
    // A missing style is reported only once m_stylesLoaded is set, and never for the empty name;
    // otherwise the caller just gets null.
    if (!name.isEmpty() && m_stylesLoaded)
        ShowDesignError("Style \"%s\" of class \"%s\" does not exist.", {name, kind});
    return nullptr;
}

TStyleData* TStyleRegistry::GetStyleData(const QByteArray& kind, const QByteArray& name)
{
    // Declared outside both try blocks so that a default style found in the inner handler is still
    // returned after the rethrow has led to the message box. For an unknown kind the second lookup
    // fails as well and the result is null.
    TStyleData* result = nullptr;
    try {
        try {
            result = FindStyleData(kind, name, false);
        } catch (...) {
            // The default style is still looked up; the failure is shown below.
            if (!result)
                result = FindStyleData(kind, QByteArray(), true);
            throw;
        }
        if (!result)
            result = FindStyleData(kind, QByteArray(), true);
    } catch (const std::exception& e) {
        ShowLookupFailure(e.what());
    } catch (...) {
        ShowLookupFailure("Unknown exception");
    }
    return result;
}

bool TStyleRegistry::ClearStyleLists()
{
    bool any = false;
    for (auto& [key, type] : m_kinds) {
        if (type->Styles.empty())
            continue;
        any = true;
        // The objects are kept in m_retired instead of being destroyed, because controls and
        // TStyleFontRef hold bare pointers to them. Later lookups no longer find them.
        for (auto& [name, entry] : type->Styles)
            m_retired.push_back(std::move(entry.Style));
        type->Styles.clear();
    }
    return any;
}

int TStyleRegistry::StyleCount() const
{
    int count = 0;
    for (const auto& [key, type] : m_kinds)
        count += int(type->Styles.size());
    return count;
}

bool TStyleRegistry::HasStyle(const QByteArray& kind, const QByteArray& name) const
{
    const TStyleTypeData* type = Kind(kind);
    return type && type->Styles.count(StyleKey(name)) != 0;
}

std::optional<QList<QByteArray>> TStyleRegistry::StyleNames(const QByteArray& kind) const
{
    const TStyleTypeData* type = Kind(kind);
    if (!type)
        return std::nullopt;
    QList<QByteArray> names;
    // Lists the names as written when the styles were created, not the folded keys. A default
    // style made by GetStyleData appears as an empty name.
    for (const auto& [key, entry] : type->Styles)
        names.append(entry.Name);
    return names;
}

TStyleRegistry* InstalledStyleRegistry()
{
    // Null when no registry is installed, and also when the installed one is of another class.
    return dynamic_cast<TStyleRegistry*>(GetStyleRegistry());
}

TStyleData* FindStyleData(const QByteArray& kind, const QByteArray& name, bool create)
{
    TStyleRegistry* registry = InstalledStyleRegistry();
    return registry ? registry->FindStyleData(kind, name, create) : nullptr;
}

TStyleData* GetStyleData(const QByteArray& kind, const QByteArray& name)
{
    TStyleRegistry* registry = InstalledStyleRegistry();
    return registry ? registry->GetStyleData(kind, name) : nullptr;
}

void ShowDesignError(const QByteArray& format, const TVarRecArray& args)
{
    ReportDesignError(format, args);
}

} // namespace woc
