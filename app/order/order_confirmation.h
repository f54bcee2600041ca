#pragma once
// The HTML texts of the order pages: the article list, the order summary table, the order
// confirmation (from the lab's template "HTML/OrderConfirmationTemplate.html", or a built-in
// layout when there is none or it yields nothing) and the finisher address of CD orders.
//
// Labels are language texts, so a translation may reword them; one that a translation leaves
// shorter than two characters switches its part off. What the customer typed (addresses, login)
// and what servers sent (store data, order numbers, payment names) is HTML-escaped before it is
// pasted: the HTML view runs actions from links.
//
// A service over the application object's order workflow, cart and order interface; it keeps
// nothing of its own, so callers make one where they need it. Main thread.

#include <QByteArray>

namespace woc {

class TWOCApp;

// The application's order-confirmation mark: set while an order's confirmation is shown,
// cleared when an order is written or the CD order page is ready again. Any thread (the order
// interface clears it from its own).
void SetOrderConfirmationMark(bool set);
bool OrderConfirmationMarked();

class TOrderConfirmation {
public:
    explicit TOrderConfirmation(TWOCApp& app) : m_app(app) {}

    // HTML as byte texts (marked UTF-8 when needed). Raise without an order, cart or order
    // interface.
    void BuildOrderConfirmation(bool withSummary, QByteArray& html);
    void BuildConfirmationFromTemplate(bool withSummary, QByteArray& html);
    void BuildConfirmationFallback(bool withSummary, QByteArray& html);
    void BuildOrderSummaryHtml(bool priceUpdateNotice, bool rowsOnly, bool withoutCostRows, QByteArray& html);
    void BuildArticleListHtml(bool withTableTag, QByteArray& html);
    void GetFinisherAddressHtml(QByteArray& html);
    void BuildFinisherAddressFromTemplate(QByteArray& html);

private:
    TWOCApp& m_app;
};

} // namespace woc
