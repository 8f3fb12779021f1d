/*
 * Wraps the platform layer's queries about the user, machine, modules and tray, and converts their
 * UTF-8 text to wide strings. Most functions follow one pattern: query, WINUTIL_CHECK, then return
 * the value or a fallback. CheckResult() builds its record from the thread's last error, so a
 * function that detects a failure itself sets a code just before the check.
 */
#include "Shared/Util/WinUtilities.h"

#include "platform/EnvironmentExpander.h"
#include "platform/ModulePath.h"
#include "platform/SystemError.h"
#include "platform/SystemInfo.h"
#include "platform/TrayGeometry.h"
#include "Shared/Util/ProxySelector.h"
#include "Shared/Util/TextConvert.h"
#include "Version.h"

#include <cerrno>
#include <sstream>
#include <stdexcept>

namespace WinUtil {

std::wstring GetLastErrorText()
{
    const std::string text = platform::SystemError::describe(platform::SystemError::lastCode());
    if (text.empty())
        return L"Win32 error: there is no description available for the error raised!";
    return TextConvert::fromUtf8(text);
}

void ReportError(const std::exception& error)
{
    ProxySelector() << error.what();
}

void CheckResult(bool ok, const std::wstring& file, const std::wstring& function, int line)
{
    if (ok)
        return;
    // First of all, so that nothing below disturbs the thread's last error.
    const std::wstring description = GetLastErrorText();
    // Building the text can itself throw, for example when memory runs out, so it is inside the
    // try together with the logging.
    try {
        std::wostringstream text;
        text << L"Error: file=" << file << L" ,function=" << function << L" , line=" << line << L"\n"
             << L"The error with and description=" << description;
        ReportError(std::runtime_error(TextConvert::toUtf8(text.str())));
    } catch (...) {
        // A report must never reach the caller.
    }
}

std::wstring GetUserNameW()
{
    const auto name = platform::SystemInfo::userName();
    // The check only logs and execution goes on, so the return below still has to handle a missing
    // name. It follows the query directly, before another call can replace the last error.
    WINUTIL_CHECK(name.has_value(), L"WinUtil::GetUserNameW");
    return name ? TextConvert::fromUtf8(*name) : std::wstring();
}

std::wstring GetComputerNameW()
{
    const auto name = platform::SystemInfo::computerName();
    WINUTIL_CHECK(name.has_value(), L"WinUtil::GetComputerNameW");
    return name ? TextConvert::fromUtf8(*name) : std::wstring();
}

std::wstring GetOsVersionStr()
{
    const auto version = platform::SystemInfo::osVersion();
    WINUTIL_CHECK(version.has_value(), L"WinUtil::GetOsVersionStr");
    const platform::SystemInfo::OsVersion value = version.value_or(platform::SystemInfo::OsVersion{});
    std::wostringstream text;
    text << value.major << L"." << value.minor << L"." << value.build << L" "
         << TextConvert::fromUtf8(value.description);
    return text.str();
}

std::wstring GetPlatformName()
{
    return TextConvert::fromUtf8(platform::SystemInfo::architectureName());
}

std::wstring GetModuleName(const void* addressInModule)
{
    const auto path = platform::ModulePath::containing(addressInModule);
    WINUTIL_CHECK(path.has_value(), L"WinUtil::GetModuleName");
    return path ? TextConvert::fromUtf8(*path) : std::wstring();
}

std::wstring GetPrimaryModuleName()
{
    const auto path = platform::ModulePath::executable();
    WINUTIL_CHECK(path.has_value(), L"WinUtil::GetPrimaryModuleName");
    return path ? TextConvert::fromUtf8(*path) : std::wstring();
}

void GetModuleProductInfo(const std::wstring& modulePath, std::wstring& company, std::wstring& productName,
                          std::wstring& productVersion)
{
    // An empty path is refused before the comparison, because GetPrimaryModuleName() also returns
    // an empty string on failure and the two would match.
    const bool ours = !modulePath.empty() && modulePath == GetPrimaryModuleName();
    // No system call failed here, so a code is set for the check to describe instead of a stale
    // one.
    if (!ours)
        platform::SystemError::setLastCode(ENODATA);
    WINUTIL_CHECK(ours, L"WinUtil::GetModuleProductInfo");
    if (!ours)
        return;
    productName = TextConvert::fromUtf8(QUORVAN_PRODUCT_NAME);
    company = TextConvert::fromUtf8(QUORVAN_COMPANY_NAME);
    productVersion = TextConvert::fromUtf8(QUORVAN_PRODUCT_VERSION);
}

void GetPrimaryModuleProductInfo(std::wstring& company, std::wstring& productName, std::wstring& productVersion)
{
    // If the program's path cannot be found, the empty name makes the call below fail too: two
    // records are logged and the outputs stay unchanged.
    GetModuleProductInfo(GetPrimaryModuleName(), company, productName, productVersion);
}

QRect GetTrayWindowPos()
{
    const QRect rect = platform::TrayGeometry::current();
    // A QRect without a positive width and height is not valid. It is logged but still returned,
    // so callers may receive it.
    if (!rect.isValid())
        platform::SystemError::setLastCode(ENODEV);
    WINUTIL_CHECK(rect.isValid(), L"WinUtil::GetTrayWindowPos");
    return rect;
}

std::wstring DecodePath(const std::wstring& path)
{
    try {
        return TextConvert::fromUtf8(platform::EnvironmentExpander().expand(TextConvert::toUtf8(path)));
    } catch (const std::exception&) {
        // Set so that the record describes this failure; the check with false serves only to log
        // it.
        platform::SystemError::setLastCode(ENOMEM);
        WINUTIL_CHECK(false, L"WinUtil::DecodePath");
        return path;
    }
}

// Does the same lookup as GetUserNameW(), but a failure leaves no log record.
std::wstring GetSessionUserName()
{
    const auto name = platform::SystemInfo::userName();
    return name ? TextConvert::fromUtf8(*name) : std::wstring();
}

} // namespace WinUtil
