#pragma once
// The error list of a cart item: which product checks failed, with their messages.

#include "foundation/text/utf8_text.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TCartItemError {
public:
    // Codes 3001 to 3006 and 3008; any other raises EWOCException code 3000. The arguments
    // fill the "%d" of 3003 and 3004.
    TCartItemError(int32_t code, const TVarRecArray& args = {});

    int32_t Code() const { return m_code; }
    // 2 for every known code.
    uint8_t GetErrorLevel() const;
    // The stored message, as a list item ("<li>...</li>").
    const QString& GetMessage() const { return m_message; }

    static QString GetErrorMessage(int32_t code, const TVarRecArray& args);

private:
    int32_t m_code;
    QString m_message;
};

class TCartItemErrors {
public:
    void Add(std::unique_ptr<TCartItemError> error);
    void Add(int32_t code, const TVarRecArray& args = {});
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    TCartItemError* GetError(int index) const;

    // The highest level of all items; 0 for an empty list.
    uint8_t GetWorstLevel() const;
    // Alias under which other parts of the program ask for the same.
    uint8_t GetWorstKind() const { return GetWorstLevel(); }
    // "<ul>", each item's message inside "<li>" and "</li>", "</ul>".
    QString GetHtmlList() const;

private:
    std::vector<std::unique_ptr<TCartItemError>> m_items;
};

} // namespace woc
