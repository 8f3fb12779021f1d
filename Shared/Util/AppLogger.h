#pragma once

#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/trivial.hpp>

// The process-wide logger of the application's own code. It exists before
// main runs; until a Log is built, its records go nowhere.
extern boost::log::sources::severity_logger_mt<boost::log::trivial::severity_level> appLogger;

// One statement, one record, always at the information level.
#define APP_LOG BOOST_LOG_SEV(appLogger, boost::log::trivial::info)
