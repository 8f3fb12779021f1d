#include "Shared/Util/LogFileBackend.h"

#include "platform/PrivateFiles.h"
#include "platform/SystemError.h"

#include <stdexcept>
#include <utility>

LogFileBackend::LogFileBackend(std::string path, std::uintmax_t rotationBytes, bool append)
    : m_path(std::move(path))
    , m_rotationBytes(rotationBytes)
    , m_append(append)
{}

void LogFileBackend::consume(const boost::log::record_view& /*record*/, const std::string& formattedRecord)
{
    if (m_failed)
        return;
    if (m_file.isOpen() && m_written + formattedRecord.size() >= m_rotationBytes) {
        // Emptied, not appended to: a second copy's log stays within the bound too.
        m_file.close();
        m_append = false;
    }
    if (!m_file.isOpen()) {
        // Callers' names and numbers are the user's alone: the file and its
        // folders are made owner-only, or tightened, before it is opened.
        platform::PrivateFiles::prepareFile(m_path);
        const int error = m_file.open(m_path, m_append);
        if (error != 0)
            return fail(error, "cannot open " + m_path, formattedRecord);
        m_written = m_file.sizeAtOpen();
    }
    m_line.assign(formattedRecord).push_back('\n');
    const int error = m_file.write(m_line.data(), m_line.size());
    if (error != 0)
        return fail(error, "cannot write " + m_path, formattedRecord);
    m_written += m_line.size();
}

void LogFileBackend::fail(int error, const std::string& what, const std::string& formattedRecord)
{
    m_failed = true;
    const std::string description = platform::SystemError::describe(error);
    if (m_file.isOpen()) {
        // The failed record's time and thread, then the notice; it too is
        // taken back when it does not fit.
        const std::size_t prefix = formattedRecord.find("]: ");
        const std::string notice =
            (prefix == std::string::npos ? std::string() : formattedRecord.substr(0, prefix + 3)) +
            "Log; the log ends here: " + description + "\n";
        m_file.write(notice.data(), notice.size());
        m_file.close();
    }
    std::string().swap(m_line);
    throw std::runtime_error(what + ": " + description);
}
