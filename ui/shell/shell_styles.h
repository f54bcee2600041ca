#pragma once
// Style names of the shell's windows. Each role names the style the windows are designed with;
// while the design in use has no such style, the role falls back to a close style every design
// has, so a design without the shell's own styles still shows styled windows and no
// design-error prompt. Main thread.

#include <QByteArray>
#include <QRect>

class QWidget;

namespace woc {

class TECButton;
class TECLabel;
class TECPanel;

// `wanted` when the installed design has a style of that kind and name, else `fallback`.
QByteArray PickStyle(const QByteArray& kind, const QByteArray& wanted, const QByteArray& fallback);

// Builds the look of every skinned button in the window again, once the window has placed
// them: a button that sized itself to its caption while it was being placed then centres its
// caption in its final width.
void RefreshButtonLooks(QWidget* window);

// The client panel every popup window and frame of the shell is built on: "BackgroundPanel",
// style "PopupFrame" (else "Standard"), filling `window`. It takes the window's size at once, so
// the controls placed on it take their anchor distances from that size.
TECPanel* MakeBackgroundPanel(QWidget* window);

// The page background of a page the main window shows: "FramePanel", style "AppBackground" (else
// "Standard"), filling `page`.
TECPanel* MakeFramePanel(QWidget* page);
// The centred background of a page ("AppBgCenterFrame"), filling the page's frame panel.
TECPanel* MakeCenterBackgroundPanel(TECPanel* framePanel);

// The header of a popup window: "HeaderButton", a disabled "HeaderDesc" button (else "Grey") with
// the icon `iconId` and the caption (either may be empty: set later), spanning `parent` 10 px
// from each side and 8 px below its top, following its width.
TECButton* MakeHeaderButton(QWidget* parent, const QByteArray& iconId, const QByteArray& caption);

// A caption through the language texts, as the byte text the controls take (the text itself
// while they hold none).
QByteArray TranslatedCaption(const QByteArray& text);

// A label of a page or dialog: object name `name`, the label style `style` (else `fallback`),
// the caption as given (byte text) and the bounds; with no bounds the caller places it.
TECLabel* MakeLabel(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption,
                    const QRect& bounds = {}, const QByteArray& fallback = "Standard");
// A button of a page or dialog likewise; `icon`, when given, is the button's own picture, and a
// `tag` other than 0 is its tag.
TECButton* MakeButton(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption,
                      const QRect& bounds = {}, const QByteArray& fallback = "Standard", const QByteArray& icon = {},
                      int tag = 0);

} // namespace woc
