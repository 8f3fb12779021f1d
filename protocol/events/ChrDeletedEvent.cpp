/*
 * Maps the ruleId element under ChrDeleted to the record through RecordEvent's field table.
 */
#include "protocol/events/ChrDeletedEvent.h"

const ChrDeletedEvent::Field ChrDeletedEvent::fields[] = {{"ruleId", readText<&RuleDeletedParams::ruleId>}};

ChrDeletedEvent::ChrDeletedEvent()
    : RecordEvent("/ChrDeleted/", fields)
{}
