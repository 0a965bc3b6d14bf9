/*
 * Turns values 2 to 5 of a disc id record into their 8-digit hexadecimal text, in upper or lower
 * case, and checks both a record's values and a given text against that 8-digit form.
 */
#include "store/DiscIdText.h"

#include "platform/SharedProcs.h"

#include <cctype>

namespace tarvex {

bool hasValidDiscId(const DiscIdRecord& id)
{
    for (int n = 2; n <= 5; ++n) {
        if (id.value(n) < 0 || id.value(n) > 255)
            return false;
    }
    return true;
}

QByteArray discIdText(const DiscIdRecord& id)
{
    QByteArray text;
    for (int n = 2; n <= 5; ++n)
        text += Hex2(id.value(n));
    return text;
}

QByteArray discIdTextLower(const DiscIdRecord& id)
{
    return discIdText(id).toLower();
}

bool isDiscIdText(const QByteArray& text)
{
    if (text.size() != 8)
        return false;
    for (char c : text) {
        // The cast keeps a byte above 127 from reaching isxdigit as a negative char, which
        // isxdigit does not accept.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace tarvex
