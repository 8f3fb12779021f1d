#pragma once

#include "Shared/Util/LogBase.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The program's log file. Building a Log adds the file sink to the logging
// core and writes the start banner; destroying it writes the closing line.
// The sink stays in the core afterwards, so later records still reach the file.
class Log : public LogBase
{
public:
    struct Options
    {
        std::uintmax_t rotationBytes = 30u << 20;
        // A second copy of the program appends to its own file instead of
        // emptying it.
        bool append = false;
        // The time by which a file that refused records is tried again;
        // steady_clock's when empty (tests pass their own).
        std::function<std::chrono::steady_clock::time_point()> clock;
    };

    Log(const std::wstring& filePath, int rotationSizeMiB);
    Log(const std::wstring& filePath, const Options& options);
    ~Log() override;

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    Log& operator<<(const std::string& message) override;

    const std::string& fileName() const { return m_fileName; }

private:
    void writeBanner();

    std::string m_fileName;
    std::wstring m_productName;
    std::wstring m_productVersion;
};
