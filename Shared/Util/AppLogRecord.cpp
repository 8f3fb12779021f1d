/*
 * Carries one log statement from opening its record at the information level to handing it, text
 * attached, to appLogger.
 */
#include "Shared/Util/AppLogRecord.h"

#include "Shared/Util/AppLogger.h"

#include <boost/log/attributes/attribute_value_impl.hpp>
#include <boost/log/expressions/message.hpp>

AppLogRecord::AppLogRecord()
    : m_record(appLogger.open_record(boost::log::keywords::severity = boost::log::trivial::info))
{}

void AppLogRecord::push()
{
    // The text becomes the record's message as it stands, without a copy.
    m_record.attribute_values().insert(boost::log::expressions::tag::message::get_name(),
                                       boost::log::attributes::make_attribute_value(m_text.take()));
    boost::log::record record = std::move(m_record);
    // APP_LOG tests this record again after push(); still open, it would loop once more.
    m_record.reset();
    appLogger.push_record(std::move(record));
}
