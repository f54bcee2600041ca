#pragma once
// The one rule the prices of every order protocol pass before the program uses them. A price
// the lab sends is whole cents from zero up to a bound no photo product reaches; a negative
// price would pay the customer, and a huge one (2147483647 cents) is a broken or hostile answer.
// Such a price refuses the whole list it came in, so no part of a damaged list is shown or
// charged, and the customer is told which product carried it.
//
// Pure functions, any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace woc {

// 100,000.00 in the shop's currency.
inline constexpr int64_t kMaxLabPriceCents = 10'000'000;

bool IsValidLabPrice(int64_t cents);

// Raises EWOCException (error 1, whose detail is the customer's text naming `product` and the
// price) when the price is not valid.
void CheckLabPrice(int64_t cents, const QString& product, const QByteArray& sourceTag);

} // namespace woc
