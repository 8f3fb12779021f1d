#pragma once

#include "protocol/events/ChatGroupEventParams.h"

#include <libxml/xpath.h>

#include <string>

// Readers shared by the chat group events.

// The group at index of a node set; a group at its defaults when the index is
// not below the number of selected nodes. Only element children are read.
ImGroupInfo parseImGroup(xmlXPathObjectPtr groups, int index);
// A "screenSharing" element; all empty when it has no "sessionId".
ScreenSharingSessionInfo parseScreenSharingSession(const xmlNode* element);
// The "groupId" of "/" + rootName and one reply per "WcReply" element under it.
WcGroupsReplies parseWcGroupReplies(xmlXPathContextPtr context, const std::string& rootName);
// A video bit rate, read as every bit rate is (the group conference events
// too): atoi's prefix rules, saturating at the int32 bounds.
int32_t readBitrate(const std::string& text);
// "groupType" names a group with a standing conference.
bool isConfGroup(const std::string& groupType);
