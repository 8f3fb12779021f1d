#pragma once

#include "Shared/Util/AppLogRecord.h"

#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/trivial.hpp>

// The process-wide logger of the application's own code. It exists before
// main runs; until a Log is built, its records go nowhere.
extern boost::log::sources::severity_logger_mt<boost::log::trivial::severity_level> appLogger;

// One statement, one record, always at the information level, its text
// bounded as every record is. As with the logging library's own macros, the
// values are not even evaluated when no sink takes the record.
#define APP_LOG                                                                                                        \
    for (AppLogRecord appLogRecord_; appLogRecord_; appLogRecord_.push())                                              \
    appLogRecord_
