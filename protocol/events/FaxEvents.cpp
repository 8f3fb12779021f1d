/*
 * Maps fax box messages to parameter records by table. Each event class has its own rows, and its
 * constructor hands them with the root path to RecordEvent, which does the reading. A row pairs a
 * name, with "@" in front for a root attribute, with a reader whose template argument fixes the
 * target member. Status, cause, owner and folder words go through a map, counts and times through
 * readNumber and flags through readFlag. A further element therefore needs a row and a member, but
 * no parsing code here.
 */
#include "protocol/events/FaxEvents.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const FaxUpToDateEvent::Field FaxUpToDateEvent::fields[] = {
    {"@box", readConverted<&_FaxUpToDate::box, mailFolderFromString>}};

// The root element is FaxBoxUpToDate, which is neither the class name nor ends in "Event" like the
// other paths here.
FaxUpToDateEvent::FaxUpToDateEvent()
    : RecordEvent("/FaxBoxUpToDate/", fields)
{}

// queuePosition is kept as text, unlike the page counts below, so it needs converting before
// positions are compared: as text, "10" sorts before "9".
const FaxQueuedEvent::Field FaxQueuedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxQueuedParams::monitorCrossRefID>},
    {"eventMsgID", readText<&_FaxQueuedParams::eventMsgID>},
    {"faxSessionID", readText<&_FaxQueuedParams::faxSessionID>},
    {"queuePosition", readText<&_FaxQueuedParams::queuePosition>},
    {"status", readConverted<&_FaxQueuedParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxQueuedParams::cause, faxCauseFromString>}};

// The path ends in a slash so that a row's name completes it: "/FaxQueuedEvent/" and "status" give
// "/FaxQueuedEvent/status".
FaxQueuedEvent::FaxQueuedEvent()
    : RecordEvent("/FaxQueuedEvent/", fields)
{}

// A status or cause of 0 can come from an absent element or from an unknown word; the record does
// not tell the two apart.
const FaxSentDeleteEvent::Field FaxSentDeleteEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxSentDeleteParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxSentDeleteParams::faxSessionID>},
    {"status", readConverted<&_FaxSentDeleteParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxSentDeleteParams::cause, faxCauseFromString>}};

// The table is static, so one copy serves every instance and no event owns its rows.
FaxSentDeleteEvent::FaxSentDeleteEvent()
    : RecordEvent("/FaxSentDeleteEvent/", fields)
{}

// The names match those of FaxSentDeleteEvent, but the rows cannot be shared: each reader is bound
// to a member of one record type.
const FaxTransmissionStartedEvent::Field FaxTransmissionStartedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitStartedParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitStartedParams::faxSessionID>},
    {"status", readConverted<&_FaxTransmitStartedParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitStartedParams::cause, faxCauseFromString>}};

FaxTransmissionStartedEvent::FaxTransmissionStartedEvent()
    : RecordEvent("/FaxTransmissionStartedEvent/", fields)
{}

// This message fills no status, cause or page total, so a percentage needs the total from
// elsewhere.
const FaxTransmissionProgressEvent::Field FaxTransmissionProgressEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitProgressParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitProgressParams::faxSessionID>},
    {"transmittedPages", readNumber<&_FaxTransmitProgressParams::transmittedPages>}};

FaxTransmissionProgressEvent::FaxTransmissionProgressEvent()
    : RecordEvent("/FaxTransmissionProgressEvent/", fields)
{}

// toNumber is read as text although its name says number, so a leading zero or "+" is kept.
// startTime and numberOfPages are true numbers.
const FaxTransmissionCompletedEvent::Field FaxTransmissionCompletedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitCompletedParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitCompletedParams::faxSessionID>},
    {"startTime", readNumber<&_FaxTransmitCompletedParams::startTime>},
    {"status", readConverted<&_FaxTransmitCompletedParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitCompletedParams::cause, faxCauseFromString>},
    {"numberOfPages", readNumber<&_FaxTransmitCompletedParams::numberOfPages>},
    {"docName", readText<&_FaxTransmitCompletedParams::docName>},
    {"toNumber", readText<&_FaxTransmitCompletedParams::toNumber>},
    {"toName", readText<&_FaxTransmitCompletedParams::toName>}};

FaxTransmissionCompletedEvent::FaxTransmissionCompletedEvent()
    : RecordEvent("/FaxTransmissionCompletedEvent/", fields)
{}

// These are the rows of FaxTransmissionCompletedEvent plus when2Send and currentPage. A row added
// to one table does not appear in the other.
const FaxTransmissionScheduledEvent::Field FaxTransmissionScheduledEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitScheduledParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitScheduledParams::faxSessionID>},
    {"startTime", readNumber<&_FaxTransmitScheduledParams::startTime>},
    {"status", readConverted<&_FaxTransmitScheduledParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitScheduledParams::cause, faxCauseFromString>},
    {"when2Send", readNumber<&_FaxTransmitScheduledParams::when2Send>},
    {"numberOfPages", readNumber<&_FaxTransmitScheduledParams::numberOfPages>},
    {"currentPage", readNumber<&_FaxTransmitScheduledParams::currentPage>},
    {"docName", readText<&_FaxTransmitScheduledParams::docName>},
    {"toNumber", readText<&_FaxTransmitScheduledParams::toNumber>},
    {"toName", readText<&_FaxTransmitScheduledParams::toName>}};

FaxTransmissionScheduledEvent::FaxTransmissionScheduledEvent()
    : RecordEvent("/FaxTransmissionScheduledEvent/", fields)
{}

// errorCode ends up with a value of the status map, so compare it with the status of other fax
// events and not with a cause.
const FaxTransmitFailedEvent::Field FaxTransmitFailedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitFailedParams::monitorCrossRefID>},
    {"eventMsgID", readText<&_FaxTransmitFailedParams::eventMsgID>},
    {"faxSessionID", readText<&_FaxTransmitFailedParams::faxSessionID>},
    // The server sends a status word here, so the status map reads it.
    {"errorCode", readConverted<&_FaxTransmitFailedParams::errorCode, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitFailedParams::cause, faxCauseFromString>},
    {"errorDescription", readText<&_FaxTransmitFailedParams::errorDescription>}};

FaxTransmitFailedEvent::FaxTransmitFailedEvent()
    : RecordEvent("/FaxTransmitFailedEvent/", fields)
{}

// The sender and owner stand in root attributes, the fax itself in child elements. A name without
// its "@" would be looked up as an element, so the mark belongs to the name.
const FaxIncomingReadyEvent::Field FaxIncomingReadyEvent::fields[] = {
    {"@from", readText<&_FaxIncomingReadyParams::from>},
    {"@fromName", readText<&_FaxIncomingReadyParams::fromName>},
    {"@callerName", readText<&_FaxIncomingReadyParams::callerName>},
    {"@ownerId", readText<&_FaxIncomingReadyParams::ownerId>},
    {"@ownerType", readConverted<&_FaxIncomingReadyParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_FaxIncomingReadyParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxIncomingReadyParams::faxSessionID>},
    {"received", readText<&_FaxIncomingReadyParams::received>},
    {"numberOfPages", readNumber<&_FaxIncomingReadyParams::numberOfPages>},
    {"fileFormat", readText<&_FaxIncomingReadyParams::fileFormat>},
    {"read", readFlag<&_FaxIncomingReadyParams::read>}};

// The base class is complete before this body runs, so m_params can be set here. A message with
// numberOfPages 3 and no fileFormat ends as 3 and "tif".
FaxIncomingReadyEvent::FaxIncomingReadyEvent()
    : RecordEvent("/FaxIncomingReadyEvent/", fields)
{
    // What an absent or empty element leaves, and what text that is no XML gives.
    m_params.numberOfPages = 1;
    m_params.fileFormat = "tif";
}

// Sender and page count are not read here; faxSessionID is the link to the fax whose read flag
// this record carries.
const FaxIncomingUpdateEvent::Field FaxIncomingUpdateEvent::fields[] = {
    {"@ownerId", readText<&_FaxIncomingUpdateParams::ownerId>},
    {"@ownerType", readConverted<&_FaxIncomingUpdateParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_FaxIncomingUpdateParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxIncomingUpdateParams::faxSessionID>},
    {"read", readFlag<&_FaxIncomingUpdateParams::read>}};

FaxIncomingUpdateEvent::FaxIncomingUpdateEvent()
    : RecordEvent("/FaxIncomingUpdateEvent/", fields)
{}

// The same rows as for an update, without the read flag. ownerType is a mapped word, while ownerId
// stays text.
const FaxIncomingDeleteEvent::Field FaxIncomingDeleteEvent::fields[] = {
    {"@ownerId", readText<&_FaxIncomingDeleteParams::ownerId>},
    {"@ownerType", readConverted<&_FaxIncomingDeleteParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_FaxIncomingDeleteParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxIncomingDeleteParams::faxSessionID>}};

FaxIncomingDeleteEvent::FaxIncomingDeleteEvent()
    : RecordEvent("/FaxIncomingDeleteEvent/", fields)
{}
