/*
 * Publishes one application object through an atomic pointer and ties the program's shared parts
 * to its life: the constructor installs it, the destructor releases the parts in a set order and
 * withdraws it. Its methods mostly pass requests on. Message dialogs go to installed callbacks on
 * the main thread, quality questions to free functions that get this object's settings, and price
 * questions to the current price source.
 */
#include "app/core/woc_app.h"

#include "app/core/action_table.h"
#include "app/core/app_clock.h"
#include "app/core/reg_configuration.h"
#include "foundation/messages/message_numbers.h"
#include "app/core/quality_rating.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/messages/messages.h"
#include "foundation/threads/woc_thread.h"

#include <algorithm>
#include <atomic>

namespace woc {

namespace {
// Does not own the object. Null before the constructor has run and again after the destructor.
std::atomic<TWOCApp*> g_app{nullptr};
} // namespace

TWOCApp* GetWOCApp()
{
    return g_app.load();
}

TWOCApp::TWOCApp() : TWOCApp(TOptions{}) {}

TWOCApp::TWOCApp(TOptions options)
    : Products(NoOwnedPtr<TProductItemList>()),
      Cart(NoOwnedPtr<TCart>()),
      OrderInterface(NoOwnedPtr<IOrderInterface>()),
      ProtocolNumber(options.DefaultProtocolNumber),
      RegionalSettings(NoOwnedPtr<TRegionalSettingsList>()),
      ValidationRules(NoOwnedPtr<TValidatableFieldsList>()),
      Backgrounds(NoOwnedPtr<TBackgroundList>()),
      PatentRestrictions(NoOwnedPtr<TPatentRestrictions>()),
      DevCheck(NoOwnedPtr<TDevCheckHandler>()),
      DataModule(NoOwnedPtr<TPrjComps>()),
      m_clock(std::move(options.Clock)), m_fixedDriveQuery(std::move(options.FixedDriveQuery))
{
    // Tests the member, not options.Clock, which has already been moved from.
    if (m_clock)
        SetAppClock(m_clock);
    // Set first: everything made from here on may reach the application object.
    g_app = this;
    // Gives the four texts "0", "5", "15" and "30"; the separator includes the blank, so none
    // needs trimming.
    AutoSaveIntervals = QStringLiteral("0, 5, 15, 30").split(QStringLiteral(", "));
    AutoPlayMessage = RegisterWOCMessage(kQueryCancelAutoPlayMessageName);
}

// The object stays reachable through GetWOCApp() while its parts are released, so code run by
// their destructors can still find it, but with the parts released earlier already empty.
TWOCApp::~TWOCApp()
{
    // The order of the start-up's owners: restrictions, registry configuration, cart, settings,
    // catalogue, order interface, regional settings.
    PatentRestrictions.reset();
    RegConfig.reset();
    Cart.reset();
    Settings.Clear();
    Products.reset();
    OrderInterface.reset();
    RegionalSettings.reset();
    // Only a clock that this object installed is taken back; without one the current clock is left
    // alone.
    if (m_clock)
        SetAppClock({});
    TWOCApp* self = this;
    // Withdraws the pointer only if it still names this object, so one made later stays installed.
    // The exchange needs a variable of its own because it writes the current value there when it
    // fails.
    g_app.compare_exchange_strong(self, nullptr);
}

// Belongs to start-up: readers on other threads rely on the list not changing while they run.
// Options other than the text file folder keep their defaults.
void TWOCApp::LoadSettings(TECResourceManager& resources, const QString& programFolder)
{
    TSettingsSourceOptions options;
    options.TextFileFolder = programFolder;
    LoadSettingsSources(Settings, resources, options);
}

// Shared by the four Show methods. The title is AppTitle here; the titled variants overwrite it
// afterwards.
TMessageDialogParams TWOCApp::MakeParams(uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                                         int32_t width, int32_t height, const QByteArray& checkBoxCaption,
                                         const QByteArray& dontShowKey,
                                         const std::vector<TCustomButtonRec>& customButtons) const
{
    TMessageDialogParams params;
    params.Title = AppTitle;
    params.Layout = layout;
    params.Kind = kind;
    params.Buttons = std::move(buttons);
    params.Width = width;
    params.Height = height;
    params.CheckBoxCaption = checkBoxCaption;
    params.DontShowKey = dontShowKey;
    params.CustomButtons = customButtons;
    return params;
}

int TWOCApp::ShowMessageDialog(const QByteArray& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                               int32_t width, int32_t height, const QByteArray& checkBoxCaption,
                               const QByteArray& dontShowKey, const std::vector<TCustomButtonRec>& customButtons)
{
    const TMessageDialogParams params =
        MakeParams(layout, kind, std::move(buttons), width, height, checkBoxCaption, dontShowKey, customButtons);
    // Worker threads ask too (a CD order waiting for a blank disc); the dialog and its callback
    // belong to the main thread, and the worker waits for the answer.
    int answer = 0;
    // The references stay valid because Synchronize returns only after the call has run. The
    // callback is tested inside, on the main thread; with none installed the answer is 0.
    TWOCThread::Synchronize([&] { answer = DialogCallback ? DialogCallback(text, params) : 0; });
    return answer;
}

// Uses the callback for wide text and does not fall back to the other one: with only
// DialogCallback installed the answer is 0.
int TWOCApp::ShowMessageDialogW(const QString& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                                int32_t width, int32_t height, const QByteArray& checkBoxCaption,
                                const QByteArray& dontShowKey, const std::vector<TCustomButtonRec>& customButtons)
{
    const TMessageDialogParams params =
        MakeParams(layout, kind, std::move(buttons), width, height, checkBoxCaption, dontShowKey, customButtons);
    int answer = 0;
    TWOCThread::Synchronize([&] { answer = DialogCallbackW ? DialogCallbackW(text, params) : 0; });
    return answer;
}

// Offers no check box, don't-show key or custom buttons; those parameters are passed on empty.
int TWOCApp::ShowTitledMessageDialog(const QByteArray& title, const QByteArray& text, uint8_t layout, uint8_t kind,
                                     std::vector<TAppMsgDlgBtn> buttons, int32_t width, int32_t height)
{
    TMessageDialogParams params = MakeParams(layout, kind, std::move(buttons), width, height, {}, {}, {});
    params.Title = title;
    int answer = 0;
    TWOCThread::Synchronize([&] { answer = DialogCallback ? DialogCallback(text, params) : 0; });
    return answer;
}

int TWOCApp::ShowTitledMessageDialogW(const QByteArray& title, const QString& text, uint8_t layout, uint8_t kind,
                                      std::vector<TAppMsgDlgBtn> buttons, int32_t width, int32_t height)
{
    TMessageDialogParams params = MakeParams(layout, kind, std::move(buttons), width, height, {}, {}, {});
    params.Title = title;
    int answer = 0;
    TWOCThread::Synchronize([&] { answer = DialogCallbackW ? DialogCallbackW(text, params) : 0; });
    return answer;
}

QString PlainMessageText(const QString& text)
{
    // Escaping comes first; done after the replacements it would turn the inserted break tags into
    // visible text.
    QString html = text.toHtmlEscaped();
    // The pair goes before the single line feed, otherwise each pair would leave its carriage
    // return in the text. Either form gives one break.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

// Yes, No, Cancel becomes Cancel, No, Yes. The list is changed in place, so a second call on it
// restores the first order.
void TWOCApp::ArrangeDialogButtons(std::vector<TAppMsgDlgBtn>& buttons) const
{
    if (ReverseDialogButtons && buttons.size() >= 2)
        std::reverse(buttons.begin(), buttons.end());
}

int32_t TWOCApp::GetQualityLevel(int32_t widthMM, int32_t heightMM, int32_t levels, int32_t pixelHeight,
                                 int32_t pixelWidth, float correctionFactor, float dotsPerMM) const
{
    // The namespace is needed: the bare name would find this method instead of the free function.
    return woc::GetQualityLevel(Settings, widthMM, heightMM, levels, pixelHeight, pixelWidth, correctionFactor,
                                dotsPerMM);
}

void TWOCApp::GetQualityWarning(int32_t widthMM, int32_t heightMM, QByteArray& text, QImage& picture, bool& warn,
                                int32_t pixelHeight, int32_t pixelWidth, float correctionFactor, float dotsPerMM) const
{
    woc::GetQualityWarning(Settings, WarningMark, widthMM, heightMM, text, picture, warn, pixelHeight, pixelWidth,
                           correctionFactor, dotsPerMM);
}

void TWOCApp::GetPriceList(const TProductItem* product, TPriceListEntries& list) const
{
    IPriceSource* source = GetPriceSource();
    // The list is replaced in either case, so without a price source the caller gets an empty list
    // and not its old entries.
    list = source != nullptr ? source->GetPriceList(product) : TPriceListEntries{};
}

void TWOCApp::GetEffectivePriceList(const TProductItem* product, TPriceListEntries& list) const
{
    IPriceSource* source = GetPriceSource();
    // Empty without a price source, as in GetPriceList.
    list = source != nullptr ? source->GetEffectivePriceList(product) : TPriceListEntries{};
}

QDateTime TWOCApp::Now() const
{
    // Asks the program-wide clock, not m_clock, so it also works when the options gave no clock.
    return AppNow();
}

} // namespace woc
