#pragma once

#include "platform/RecordFile.h"

#include <boost/log/sinks/basic_sink_backend.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The log file behind the program log's sink: each record one line, written
// whole and at once; the file opened at the first record and emptied when the
// next record would take it to the rotation size.
//
// A file that cannot be opened or written keeps its whole lines. Past the
// file-size limit (EFBIG) the file's part ends: one closing notice where it
// fits, and later records go nowhere. Any other refusal (a full disk, a
// folder that cannot be made) is an outage: records are left out, and the
// file is tried again by the first record a minute after the last try, or by
// the record that reaches the rotation point, which empties the file. The
// first record that gets in is preceded by one line saying how many were left
// out and why. Each failure is thrown once to the sink's handler: once when
// the file's part ends, once when an outage starts.
class LogFileBackend
    : public boost::log::sinks::basic_formatted_sink_backend<char, boost::log::sinks::synchronized_feeding>
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How long a file that refused a record is left alone.
    static constexpr std::chrono::seconds RetryAfter{60};

    // clock: the time that the retries go by; steady_clock's when empty.
    LogFileBackend(std::string path, std::uintmax_t rotationBytes, bool append, Clock clock = {});

    void consume(const boost::log::record_view& record, const std::string& formattedRecord);

private:
    std::chrono::steady_clock::time_point now() const;
    void leaveOut(std::size_t lineBytes);
    void refuse(int error, const std::string& what, const std::string& formattedRecord);
    void end(int error, const std::string& what, const std::string& formattedRecord);

    const std::string m_path;
    const std::uintmax_t m_rotationBytes;
    // Whether the next open keeps what the file holds: set after the first
    // open (a retry after an outage appends), cleared at the rotation point.
    bool m_append;
    const Clock m_clock;
    platform::RecordFile m_file;
    bool m_opened = false;
    std::uintmax_t m_written = 0;
    // Past the file-size limit: nothing more is written.
    bool m_ended = false;
    // An outage: its first errno, the records and bytes it left out so far
    // (the bytes count toward the rotation point), and when to try again.
    int m_outage = 0;
    std::uintmax_t m_leftOut = 0;
    std::uintmax_t m_leftOutBytes = 0;
    std::chrono::steady_clock::time_point m_retryAt;
    // The record and its line feed, written with one call; records are
    // bounded, so is this.
    std::string m_line;
};
