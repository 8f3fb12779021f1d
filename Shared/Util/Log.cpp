#include "Shared/Util/Log.h"

#include "Shared/Util/AppLogger.h"
#include "Shared/Util/LogFileBackend.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/utility/formatting_ostream.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

namespace logging = boost::log;
namespace keywords = boost::log::keywords;

namespace {

// The backend throws when it cannot open or write the file, once when its
// part of the file ends and once when an outage starts; logging must never
// end the program, so say it on stderr and go on. Failures of the core
// itself are said once per log (once not null). Called inside the catch
// block of the failure.
void reportBackendFailure(std::atomic_flag* once)
{
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    if (once == nullptr || !once->test_and_set())
        std::cerr << "Log: cannot write the log file: " << what << std::endl;
}

// "0x" and sixteen hex digits, as the library prints a thread id; kept per
// thread, as a thread's id does not change.
const std::string& threadIdText(const logging::thread_id& id)
{
    thread_local logging::thread_id::native_type last = 0;
    thread_local std::string text;
    if (text.empty() || last != id.native_id()) {
        std::ostringstream out;
        out << id;
        text = out.str();
        last = id.native_id();
    }
    return text;
}

// "[YYYY-MM-DD hh:mm:ss.ffffff] [0x...]: message", written straight into the
// record's buffer: no stream formatting of the time per record.
void formatRecord(const logging::record_view& record, logging::formatting_ostream& out)
{
    out << '[';
    if (const auto time = logging::extract<boost::posix_time::ptime>("TimeStamp", record)) {
        if (time->is_special()) {
            out << boost::posix_time::to_simple_string(*time);
        } else {
            const auto date = time->date().year_month_day();
            const auto clock = time->time_of_day();
            char text[64];
            const int length =
                std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", static_cast<int>(date.year),
                              static_cast<int>(date.month), static_cast<int>(date.day), static_cast<int>(clock.hours()),
                              static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()),
                              static_cast<int>(clock.fractional_seconds() * 1000000 /
                                               boost::posix_time::time_duration::ticks_per_second()));
            out.write(text, length);
        }
    }
    out.write("] [", 3);
    if (const auto id = logging::extract<logging::thread_id>("ThreadID", record))
        out << threadIdText(*id);
    out.write("]: ", 3);
    if (const auto message = logging::extract<std::string>("Message", record))
        out << *message;
}

} // namespace

Log::Log(const std::wstring& filePath, int rotationSizeMiB)
    : Log(filePath, Options{static_cast<std::uintmax_t>(rotationSizeMiB) << 20, false, {}})
{}

Log::Log(const std::wstring& filePath, const Options& options)
    : m_fileName(TextConvert::toUtf8(filePath))
{
    auto core = logging::core::get();
    // Whether a failure of the core was told; the core keeps its handler
    // after the Log is gone.
    const auto reported = std::make_shared<std::atomic_flag>();
    reported->clear();
    core->set_exception_handler([reported] { reportBackendFailure(reported.get()); });
    try {
        const auto sink = boost::make_shared<logging::sinks::synchronous_sink<LogFileBackend>>(
            boost::make_shared<LogFileBackend>(m_fileName, options.rotationBytes, options.append, options.clock));
        sink->set_formatter(&formatRecord);
        sink->set_exception_handler([] { reportBackendFailure(nullptr); });
        core->add_sink(sink);
    } catch (...) {
        reportBackendFailure(reported.get());
    }
    core->set_filter(logging::trivial::severity >= logging::trivial::info);
    logging::add_common_attributes();
    writeBanner();
}

void Log::writeBanner()
{
    APP_LOG << "Application Started";
    APP_LOG << "OS Version " << TextConvert::toUtf8(WinUtil::GetOsVersionStr());
    APP_LOG << "Username " << TextConvert::toUtf8(WinUtil::GetUserNameW());
    APP_LOG << "Computer name " << TextConvert::toUtf8(WinUtil::GetComputerNameW());
    APP_LOG << "Platform " << TextConvert::toUtf8(WinUtil::GetPlatformName());
    std::wstring company;
    WinUtil::GetPrimaryModuleProductInfo(company, m_productName, m_productVersion);
    APP_LOG << "Product: "
            << "name:" << TextConvert::toUtf8(m_productName) << ", version:" << TextConvert::toUtf8(m_productVersion);
}

Log::~Log()
{
    APP_LOG << "Application Finished, "
            << "name:" << TextConvert::toUtf8(m_productName) << ", version:" << TextConvert::toUtf8(m_productVersion)
            << "\n\n";
}

Log& Log::operator<<(const std::string& message)
{
    APP_LOG << message.c_str();
    return *this;
}
