#pragma once
// The prices page: the price list shown to the customer, in a dialog window of the main window.
// Message 1125 fills it, with the static page "{Data}\Details.xnf" (setting `pricelist_mode` 2)
// or with the HTML price list the protocol generates. "Refresh" starts an online update in
// price-list mode; when it ends, the controller sends 1125 again and the page shows the new
// prices.
//
// While the update runs the window that holds the page is disabled. A run that fails or is
// cancelled ends without 1125; the controller then sends 1398, and the page enables that window
// again as well as itself, so the dialog never stays unusable.
//
// The controls are Qt widgets under their given object names, placed by the form geometry
// through their property "Align" (no Qt layouts); the viewer is the page viewer of
// the styled controls (IXNFViewer). Main thread.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QFrame;

namespace woc {

class IXNFViewer;

// The resource formats of the price list's header and bottom texts; both are a single blank in
// this program ("%s" would take the price data's date).
inline constexpr char kPriceListHeaderFormat[] = " ";
inline constexpr char kPriceListBottomFormat[] = " ";
inline constexpr char kUpdateBlockedByEditorText[] =
    "The update cannot be performed because an article is currently loaded in the editor. Please change to the "
    "cart and run the update again.";

// The page's header and buttons in the program's look. The skinned controls sit above this
// folder, so the look installs a maker; without one they are plain Qt buttons. The maker gets
// the parent, the control's kind, its picture id and caption, and what a click does (nothing for
// the header); it returns the control, sized for its caption.
enum class TPricesControl { Header, Button };
struct TPricesControlSpec {
    TPricesControl Kind = TPricesControl::Button;
    QByteArray Picture;
    QString Caption;
    std::function<void()> OnClick;
};
using TPricesControlMaker = std::function<QWidget*(QWidget* parent, const TPricesControlSpec& spec)>;
// An empty maker brings the plain buttons back.
void SetPricesControlMaker(TPricesControlMaker maker);

class TPricesFrame : public QWidget {
public:
    // Design size; the settings `pricelist_width` and `pricelist_height` replace it when not 0.
    static constexpr int kDesignWidth = 557;
    static constexpr int kDesignHeight = 562;

    explicit TPricesFrame(QWidget* owner);
    ~TPricesFrame() override;
    TPricesFrame(const TPricesFrame&) = delete;
    TPricesFrame& operator=(const TPricesFrame&) = delete;

    void CloseButtonClick();
    void UpdateButtonClick();

    // ---- Controls, by their given names ----
    QFrame* BackgroundPanel = nullptr;
    QLabel* PriceConditionsLabel = nullptr;
    QWidget* HeaderButton = nullptr;
    QWidget* CloseButton = nullptr;
    QWidget* UpdateButton = nullptr;
    QFrame* LinkListPanel = nullptr;
    QLabel* ArticleLabel = nullptr;
    IXNFViewer* XNFViewer = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    void Refresh();
    void EnableHolder();

    // The page disabled its holding window for a price-list run that has not ended yet.
    bool m_holderDisabled = false;
};

} // namespace woc
