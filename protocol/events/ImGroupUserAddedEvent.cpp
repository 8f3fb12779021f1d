/*
 * Fills one record from the XML of a user joining a chat group: the user, the group and the
 * group's screen sharing session. The table pairs each path with a reader, and the constructor
 * hands the root and the table to the base class, which does the parsing. Readers defined here
 * reach the nested parts through groupOf and sessionOf, and return true only when the text was not
 * empty.
 */
#include "protocol/events/ImGroupUserAddedEvent.h"

#include "protocol/events/ChatGroupReaders.h"
#include "protocol/events/ProtocolEnumerations.h"

namespace {

using Record = ImGroupUserAddedParams;

// Passed as the Part template argument, so that one reader template serves both the group and,
// through sessionOf, the session nested in it.
ImGroupInfo& groupOf(Record& record)
{
    return record.group;
}

ScreenSharingSessionInfo& sessionOf(Record& record)
{
    return record.group.screenSharing;
}

// The text, when it is not empty, into a field of a part of the record.
template <auto Part, auto Member> bool readPartText(Record& record, const char* path, xmlXPathContextPtr context)
{
    std::string text = RecordText::read(path, context);
    if (text.empty()) {
        return false;
    }
    Part(record).*Member = std::move(text);
    return true;
}

// Convert(text), also for an empty or absent text.
template <auto Part, auto Member, auto Convert>
bool readPartConverted(Record& record, const char* path, xmlXPathContextPtr context)
{
    const std::string text = RecordText::read(path, context);
    // Stored before emptiness is reported, so an absent "private" still writes false, as isTrue
    // gives false for empty text. The return value tells whether text was there, not whether the
    // field was written.
    Part(record).*Member = Convert(text);
    return !text.empty();
}

// Exact and case-sensitive: "TRUE" and "1" both give false.
bool isTrue(const std::string& text)
{
    return text == "true";
}

template <auto Member> bool readGroupBitrate(Record& record, const char* path, xmlXPathContextPtr context)
{
    const std::string text = RecordText::read(path, context);
    // Empty text skips the conversion, so the bitrate keeps the value it had.
    if (text.empty()) {
        return false;
    }
    record.group.*Member = readBitrate(text);
    return true;
}

// Unlike groupNode, which is converted even from empty text, presenterNode stays untouched when
// its element is absent or empty.
bool readPresenterNode(Record& record, const char* path, xmlXPathContextPtr context)
{
    const std::string text = RecordText::read(path, context);
    if (text.empty()) {
        return false;
    }
    record.group.screenSharing.presenterNode = RecordText::number(text);
    return true;
}

} // namespace

// The user's rows point at members of the ImGroupUserParams base; the rest go through the part
// readers. The record is flatter than the XML: screenSharing/webParams/endpointId lands directly
// in the session.
const ImGroupUserAddedEvent::Field ImGroupUserAddedEvent::fields[] = {
    {"userId", readText<&ImGroupUserParams::userId>},
    {"userName", readText<&ImGroupUserParams::userName>},
    {"userType", readConverted<&ImGroupUserParams::userType, chatKindFromString>},
    {"acceptStatus", readConverted<&ImGroupUserParams::acceptStatus, inviteStateFromString>},
    {"groupId", readPartText<groupOf, &ImGroupInfo::groupId>},
    {"ownerId", readPartText<groupOf, &ImGroupInfo::ownerId>},
    {"name", readPartText<groupOf, &ImGroupInfo::name>},
    {"groupNodeDomain", readPartText<groupOf, &ImGroupInfo::groupNodeDomain>},
    {"conferenceId", readPartText<groupOf, &ImGroupInfo::conferenceId>},
    {"conferenceAccessId", readPartText<groupOf, &ImGroupInfo::conferenceAccessId>},
    {"conferenceOwnerId", readPartText<groupOf, &ImGroupInfo::conferenceOwnerId>},
    {"videoRoomId", readPartText<groupOf, &ImGroupInfo::videoRoomId>},
    {"screenSharing/sessionId", readPartText<sessionOf, &ScreenSharingSessionInfo::sessionId>},
    {"screenSharing/presenterId", readPartText<sessionOf, &ScreenSharingSessionInfo::presenterId>},
    {"screenSharing/presenterNodeDomain", readPartText<sessionOf, &ScreenSharingSessionInfo::presenterNodeDomain>},
    {"screenSharing/webParams/endpointId", readPartText<sessionOf, &ScreenSharingSessionInfo::endpointId>},
    {"screenSharing/webParams/pipelineId", readPartText<sessionOf, &ScreenSharingSessionInfo::pipelineId>},
    {"private", readPartConverted<groupOf, &ImGroupInfo::privateGroup, isTrue>},
    {"groupType", readPartConverted<groupOf, &ImGroupInfo::confGroup, isConfGroup>},
    {"groupNode", readPartConverted<groupOf, &ImGroupInfo::groupNode, RecordText::number>},
    {"screenSharing/presenterNode", readPresenterNode},
    {"lowBitrate", readGroupBitrate<&ImGroupInfo::lowBitrate>},
    {"midBitrate", readGroupBitrate<&ImGroupInfo::midBitrate>},
    {"highBitrate", readGroupBitrate<&ImGroupInfo::highBitrate>}};

ImGroupUserAddedEvent::ImGroupUserAddedEvent()
    : ImGroupUserEvent("/ImGroupUserAdded/", fields)
{}
