/*
 * Fills the record with the id of the deleted rule.
 */
#include "protocol/events/VmNtfDeletedEvent.h"

const VmNtfDeletedEvent::Field VmNtfDeletedEvent::fields[] = {{"ruleId", readText<&RuleDeletedParams::ruleId>}};

VmNtfDeletedEvent::VmNtfDeletedEvent()
    : RecordEvent("/VmNtfDeleted/", fields)
{}
