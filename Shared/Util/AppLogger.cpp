/*
 * Defines the one logger through which AppLogRecord opens and pushes records.
 */
#include "Shared/Util/AppLogger.h"

boost::log::sources::severity_logger_mt<boost::log::trivial::severity_level> appLogger;
