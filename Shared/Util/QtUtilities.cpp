#include "Shared/Util/QtUtilities.h"

#include "Shared/Util/ProxySelector.h"

#include <sstream>
#include <stdexcept>

namespace QtUtil {

std::string FormatError(const std::string& description, const std::string& file, const std::string& function,
                        int line)
{
    std::ostringstream text;
    text << "Error: file=" << file << " ,function=" << function << " , line=" << line << "\n"
         << "The error with and description=" << description;
    ProxySelector() << text.str();
    return text.str();
}

void CheckQtResult(bool ok, const std::string& file, const std::string& function, int line)
{
    if (ok)
        return;
    throw std::runtime_error(FormatError("General QT error", file, function, line));
}

} // namespace QtUtil
