#pragma once

#include <string>

namespace QtUtil {

constexpr const char* SourceFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// Builds the checked-call report for description, logs it and returns it.
std::string FormatError(const std::string& description, const std::string& file, const std::string& function,
                        int line);
// Nothing when ok; otherwise logs "General QT error" and throws it as
// std::runtime_error: a failed connection is a programming error.
void CheckQtResult(bool ok, const std::string& file, const std::string& function, int line);

} // namespace QtUtil

// Checks a Qt call (usually a QObject::connect) at the call site.
#define QTUTIL_CHECK(ok, function) \
    QtUtil::CheckQtResult(static_cast<bool>(ok), QtUtil::SourceFileName(__FILE__), (function), __LINE__)
