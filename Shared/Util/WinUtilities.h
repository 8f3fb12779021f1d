#pragma once

#include <QRect>

#include <exception>
#include <string>

#define WINUTIL_WIDEN_(x) L##x
#define WINUTIL_WIDEN(x) WINUTIL_WIDEN_(x)

// Checks a system call's success at the call site; function is the qualified
// name of the calling function, e.g. L"WinUtil::GetUserNameW".
#define WINUTIL_CHECK(ok, function) WinUtil::CheckResult((ok), WINUTIL_WIDEN(__FILE__), (function), __LINE__)

// The operating-system helpers of the program. A failed system call inside
// them is logged with the system's text and the function goes on; each says
// what it returns then.
namespace WinUtil {

// Nothing when ok; otherwise one log record naming the call site and the
// system's description of the thread's last error. Never throws.
void CheckResult(bool ok, const std::wstring& file, const std::wstring& function, int line);
std::wstring GetLastErrorText();
// Logs error.what(); nothing leaves the function.
void ReportError(const std::exception& error);

// The process's user name; empty on failure.
std::wstring GetUserNameW();
// The machine's host name; empty on failure.
std::wstring GetComputerNameW();
// "major.minor.build description", e.g. "6.1.0 Debian GNU/Linux 12 (bookworm)";
// "0.0.0 " on failure.
std::wstring GetOsVersionStr();
// The operating system's architecture: "x64", "x86" or the machine name.
std::wstring GetPlatformName();

// Full path of the file (program or shared object) holding address; empty on failure.
std::wstring GetModuleName(const void* addressInModule);
// Full path of the running program; empty on failure.
std::wstring GetPrimaryModuleName();
// Company, product name and version of a module. Only the program itself
// carries them (from the build); for another module the call fails and the
// outputs stay as they were.
void GetModuleProductInfo(const std::wstring& modulePath, std::wstring& company, std::wstring& productName,
                          std::wstring& productVersion);
void GetPrimaryModuleProductInfo(std::wstring& company, std::wstring& productName, std::wstring& productVersion);

// The notification area's rectangle in screen coordinates; the primary
// screen's available area when the tray's is not known.
QRect GetTrayWindowPos();
// Expands %NAME% references; the input unchanged when that fails.
std::wstring DecodePath(const std::wstring& path);
// The session's user name, unchecked; empty on failure.
std::wstring GetSessionUserName();

} // namespace WinUtil
