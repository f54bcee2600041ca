/*
 * Builds the styled panels, buttons and labels that the shell's windows are put together from. The
 * factories ask PickStyle for a style name first, so a style missing from the installed registry
 * is replaced before the control sees it. Each control is created with its parent, which owns it,
 * and the raw pointer goes back to the caller for further set-up. Bounds are set before alignment
 * or anchors, because those start from the geometry the control has at that moment.
 */
#include "ui/shell/shell_styles.h"

#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/style_registry.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"

namespace woc {

QByteArray PickStyle(const QByteArray& kind, const QByteArray& wanted, const QByteArray& fallback)
{
    // With no registry installed the answer is `fallback` too. The fallback name itself is not
    // looked up, so callers must pass one that exists.
    const TStyleRegistry* registry = InstalledStyleRegistry();
    return registry != nullptr && registry->HasStyle(kind, wanted) ? wanted : fallback;
}

void RefreshButtonLooks(QWidget* window)
{
    // findChildren searches recursively, so buttons inside nested panels are reached as well.
    // Buttons created or resized after this call need another one.
    for (TECButton* button : window->findChildren<TECButton*>())
        button->UpdateLook();
}

TECPanel* MakeBackgroundPanel(QWidget* window)
{
    auto* panel = new TECPanel(window);
    panel->setObjectName(QStringLiteral("BackgroundPanel"));
    panel->SetStyle(PickStyle("panel", "PopupFrame", "Standard"));
    SetBounds(panel, window->rect());
    SetAlign(panel, alClient);
    return panel;
}

TECPanel* MakeFramePanel(QWidget* page)
{
    auto* panel = new TECPanel(page);
    panel->setObjectName(QStringLiteral("FramePanel"));
    panel->SetStyle(PickStyle("panel", "AppBackground", "Standard"));
    SetBounds(panel, page->rect());
    SetAlign(panel, alClient);
    return panel;
}

TECPanel* MakeCenterBackgroundPanel(TECPanel* framePanel)
{
    auto* panel = new TECPanel(framePanel);
    panel->setObjectName(QStringLiteral("BackgroundPanel"));
    panel->SetStyle(PickStyle("panel", "AppBgCenterFrame", "Standard"));
    SetBounds(panel, framePanel->rect());
    SetAlign(panel, alClient);
    return panel;
}

TECButton* MakeHeaderButton(QWidget* parent, const QByteArray& iconId, const QByteArray& caption)
{
    constexpr int kSide = 10, kTop = 8, kHeight = 30;
    auto* header = new TECButton(parent);
    header->setObjectName(QStringLiteral("HeaderButton"));
    header->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    // An empty icon or caption leaves the button's own value untouched instead of overwriting it
    // with nothing.
    if (!iconId.isEmpty())
        header->SetIndivImageID(iconId);
    if (!caption.isEmpty())
        header->SetCaption(caption);
    header->setEnabled(false);
    // The header spans the window: its hairline runs from margin to margin.
    SetBounds(header, QRect(kSide, kTop, parent->width() - 2 * kSide, kHeight));
    // The anchors keep the distances just set: in a parent 440 wide the header is 440 - 20 = 420
    // wide, and when the parent grows to 500 it becomes 480. The parent must therefore have its
    // size before this function is called.
    SetAnchors(header, akLeft | akTop | akRight);
    return header;
}

QByteArray TranslatedCaption(const QByteArray& text)
{
    return WideToUtf8(TranslateText(text));
}

TECLabel* MakeLabel(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption,
                    const QRect& bounds, const QByteArray& fallback)
{
    auto* label = new TECLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetStyle(PickStyle("label", style, fallback));
    label->SetLabelCaption(caption);
    // A QRect is null only when width and height are both 0, as in the default argument. A
    // rectangle with just one of them 0 is still applied.
    if (!bounds.isNull())
        SetBounds(label, bounds);
    return label;
}

TECButton* MakeButton(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption,
                      const QRect& bounds, const QByteArray& fallback, const QByteArray& icon, int tag)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetStyle(PickStyle("button", style, fallback));
    if (!icon.isEmpty())
        button->SetIndivImageID(icon);
    button->SetCaption(caption);
    // 0 stands for "no tag given", so a caller cannot use this argument to set a tag of 0
    // explicitly.
    if (tag != 0)
        SetControlTag(button, tag);
    if (!bounds.isNull())
        SetBounds(button, bounds);
    return button;
}

} // namespace woc
