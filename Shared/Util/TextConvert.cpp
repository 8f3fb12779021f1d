/*
 * Converts in both directions by way of a QString, which holds the text as UTF-16.
 */
#include "Shared/Util/TextConvert.h"

#include <QString>

namespace TextConvert {

std::string toUtf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

std::wstring fromUtf8(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

} // namespace TextConvert
