#pragma once

#include "Shared/Util/LogRecordText.h"

#include <boost/log/core/record.hpp>

// One statement of the application's log: the record is opened only when a
// sink takes it, its text is gathered within the record bound
// (LogRecordText), and push() hands it to the logging core. APP_LOG wraps it.
class AppLogRecord
{
public:
    AppLogRecord();

    AppLogRecord(const AppLogRecord&) = delete;
    AppLogRecord& operator=(const AppLogRecord&) = delete;

    // False when no sink takes the record: the statement is skipped.
    explicit operator bool() const { return static_cast<bool>(m_record); }

    template <typename T> AppLogRecord& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }

    // Writes the record; afterwards this is closed.
    void push();

private:
    boost::log::record m_record;
    LogRecordText m_text;
};
