#include "Shared/Util/LogFileBackend.h"

#include "platform/PrivateFiles.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace {

// The record's time and thread, to put in front of a notice of our own.
std::string prefixOf(const std::string& formattedRecord)
{
    const std::size_t prefix = formattedRecord.find("]: ");
    return prefix == std::string::npos ? std::string() : formattedRecord.substr(0, prefix + 3);
}

} // namespace

LogFileBackend::LogFileBackend(std::string path, std::uintmax_t rotationBytes, bool append, Clock clock)
    : m_path(std::move(path))
    , m_rotationBytes(rotationBytes)
    , m_append(append)
    , m_clock(std::move(clock))
{}

std::chrono::steady_clock::time_point LogFileBackend::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void LogFileBackend::consume(const boost::log::record_view& /*record*/, const std::string& formattedRecord)
{
    if (m_ended)
        return;
    const std::size_t lineBytes = formattedRecord.size() + 1;
    const bool rotate = m_opened && m_written + m_leftOutBytes + formattedRecord.size() >= m_rotationBytes;
    if (m_outage != 0 && !rotate && now() < m_retryAt)
        return leaveOut(lineBytes);
    if (rotate) {
        // Emptied, not appended to: a second copy's log stays within the bound too.
        m_file.close();
        m_append = false;
        m_leftOutBytes = 0;
    }
    if (!m_file.isOpen()) {
        // Callers' names and numbers are the user's alone: the file and its
        // folders are made owner-only, or tightened, before it is opened.
        platform::PrivateFiles::prepareFile(m_path);
        const int error = m_file.open(m_path, m_append);
        if (error != 0)
            return refuse(error, "cannot open " + m_path, formattedRecord);
        m_opened = true;
        m_append = true;
        m_written = m_file.sizeAtOpen();
    }
    if (m_outage != 0) {
        const std::string notice = prefixOf(formattedRecord) + "Log; " + std::to_string(m_leftOut) +
                                   " records were left out: " + platform::SystemError::describe(m_outage) + "\n";
        const int error = m_file.write(notice.data(), notice.size());
        if (error != 0)
            return refuse(error, "cannot write " + m_path, formattedRecord);
        m_written += notice.size();
        m_outage = 0;
        m_leftOut = 0;
        m_leftOutBytes = 0;
    }
    m_line.assign(formattedRecord).push_back('\n');
    const int error = m_file.write(m_line.data(), m_line.size());
    if (error != 0)
        return refuse(error, "cannot write " + m_path, formattedRecord);
    m_written += m_line.size();
}

void LogFileBackend::leaveOut(std::size_t lineBytes)
{
    ++m_leftOut;
    m_leftOutBytes += lineBytes;
}

void LogFileBackend::refuse(int error, const std::string& what, const std::string& formattedRecord)
{
    if (error == EFBIG)
        return end(error, what, formattedRecord);
    leaveOut(formattedRecord.size() + 1);
    // Closed, so that the retry starts from what the file holds then.
    m_file.close();
    m_retryAt = now() + RetryAfter;
    if (m_outage != 0)
        return; // a retry that failed: the outage goes on, and was told
    m_outage = error;
    throw std::runtime_error(what + ": " + platform::SystemError::describe(error) +
                             "; records are left out until it takes them again");
}

void LogFileBackend::end(int error, const std::string& what, const std::string& formattedRecord)
{
    m_ended = true;
    const std::string description = platform::SystemError::describe(error);
    if (m_file.isOpen()) {
        // The failed record's time and thread, then the notice; it too is
        // taken back when it does not fit.
        const std::string notice = prefixOf(formattedRecord) + "Log; the log ends here: " + description + "\n";
        m_file.write(notice.data(), notice.size());
        m_file.close();
    }
    std::string().swap(m_line);
    throw std::runtime_error(what + ": " + description);
}
