/*
 * Holds the rules of the bulk quantity field and the stacking of option panels as functions
 * without state. Typed text and button steps end in the same normalisation, so the field holds
 * either a number from 1 up or nothing.
 */
#include "ui/products/prints/prints_panel_rules.h"

#include <algorithm>

namespace woc {

QString BulkQuantityAfterChange(const QString& text)
{
    bool number = false;
    // The text itself is returned, not the parsed number, so "05" stays "05" while typing; a step
    // of +1 turns it into "6".
    const int value = text.toInt(&number);
    // Below 1 no quantity is meant (the Down key steps below 0 where the button would not).
    return !number || value <= 0 ? QString() : text;
}

QString BulkQuantityStep(const QString& text, int step)
{
    // Without this case an Increase on "0" would give "1" instead of clearing the field.
    if (text == QLatin1String("0"))
        return QString();
    bool number = false;
    int value = text.toInt(&number);
    if (!number)
        value = 0;
    return BulkQuantityAfterChange(QString::number(value + step));
}

bool AcceptBulkQuantityKey(QChar key, int lengthOutsideSelection)
{
    if (key == QChar(8))
        return true;
    return key.isDigit() && lengthOutsideSelection < 3;
}

TBulkControls BulkApplyControls(const QString& quantityText, int formatIndex, int maxQuantity)
{
    bool number = false;
    const int value = quantityText.toInt(&number);
    TBulkControls c;
    c.Decrease = (number ? value : 0) > 0;
    c.Increase = (number ? value : 1) < maxQuantity;
    // Apply is off only when both inputs mean "leave as it is".
    c.Apply = !(quantityText.isEmpty() && formatIndex == 0);
    return c;
}

std::vector<int> StackOrder(const std::vector<TStackPanel>& panels)
{
    std::vector<int> order;
    int highest = 0;
    for (const TStackPanel& p : panels)
        highest = std::max(highest, p.Tag);
    for (int tag = 1; tag <= highest; ++tag) {
        for (size_t i = 0; i < panels.size(); ++i) {
            if (panels[i].Tag != tag)
                continue;
            if (panels[i].Visible && panels[i].BottomAligned)
                order.push_back(int(i));
            // A hidden first panel therefore also suppresses later ones of its Tag: with Tags 2,
            // 1, 1 and index 1 hidden, the result is just index 0.
            break; // only the first panel of a Tag counts
        }
    }
    return order;
}

} // namespace woc
