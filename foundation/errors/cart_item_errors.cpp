#include "foundation/errors/cart_item_errors.h"

#include "foundation/errors/woc_error.h"

#include <algorithm>

namespace woc {

TCartItemError::TCartItemError(int32_t code, const TVarRecArray& args)
    : m_code(code), m_message(GetErrorMessage(code, args))
{
}

uint8_t TCartItemError::GetErrorLevel() const
{
    if ((m_code >= 3001 && m_code <= 3006) || m_code == 3008)
        return 2;
    throw EWOCException::CreateCode(kErrorUnknownCartItemError, "TCartItemError.GetErrorLevel");
}

QString TCartItemError::GetErrorMessage(int32_t code, const TVarRecArray& args)
{
    QString text;
    switch (code) {
    case 3001:
    case 3002:
    case 3005:
    case 3006:
    case 3008:
        text = ErrorCodeToWide(code);
        break;
    case 3003:
    case 3004:
        text = FormatUtf8ToWide(GetErrorCodeText(code), args);
        break;
    default:
        throw EWOCException::CreateCode(kErrorUnknownCartItemError, "TCartItemErrors.GetErrorMessage");
    }
    return QStringLiteral("<li>") + text + QStringLiteral("</li>");
}

void TCartItemErrors::Add(std::unique_ptr<TCartItemError> error)
{
    if (error)
        m_items.push_back(std::move(error));
}

void TCartItemErrors::Add(int32_t code, const TVarRecArray& args)
{
    m_items.push_back(std::make_unique<TCartItemError>(code, args));
}

void TCartItemErrors::Clear()
{
    m_items.clear();
}

TCartItemError* TCartItemErrors::GetError(int index) const
{
    if (index < 0 || index >= Count())
        throw EWOCException::CreateCode(kErrorGeneral, "TCartItemErrors.GetError", QByteArray::number(index));
    return m_items[static_cast<size_t>(index)].get();
}

uint8_t TCartItemErrors::GetWorstLevel() const
{
    uint8_t worst = 0;
    for (const auto& item : m_items)
        worst = std::max(worst, item->GetErrorLevel());
    return worst;
}

QString TCartItemErrors::GetHtmlList() const
{
    QString html = QStringLiteral("<ul>");
    for (const auto& item : m_items)
        html += QStringLiteral("<li>") + item->GetMessage() + QStringLiteral("</li>");
    return html + QStringLiteral("</ul>");
}

} // namespace woc
