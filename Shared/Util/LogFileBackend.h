#pragma once

#include "platform/RecordFile.h"

#include <boost/log/sinks/basic_sink_backend.hpp>

#include <cstdint>
#include <string>

// The log file behind the program log's sink: each record one line, written
// whole and at once; the file opened at the first record and emptied when the
// next record would take it to the rotation size. A file that cannot be
// opened or written (a full disk, the file-size limit) ends the file's part:
// the file keeps its whole lines and, where it fits, one closing notice, the
// failure is thrown once to the sink's handler, and later records go nowhere.
class LogFileBackend
    : public boost::log::sinks::basic_formatted_sink_backend<char, boost::log::sinks::synchronized_feeding>
{
public:
    LogFileBackend(std::string path, std::uintmax_t rotationBytes, bool append);

    void consume(const boost::log::record_view& record, const std::string& formattedRecord);

private:
    void fail(int error, const std::string& what, const std::string& formattedRecord);

    const std::string m_path;
    const std::uintmax_t m_rotationBytes;
    bool m_append;
    platform::RecordFile m_file;
    std::uintmax_t m_written = 0;
    bool m_failed = false;
    // The record and its line feed, written with one call; records are
    // bounded, so is this.
    std::string m_line;
};
