#pragma once

// Records of the chat message events.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImContext;

// What a chat message and an acknowledgement have in common.
struct ImMsgParamsBase
{
    virtual ~ImMsgParamsBase() = default;
    ImMsgParamsBase() = default;
    ImMsgParamsBase(const ImMsgParamsBase&) = default;
    ImMsgParamsBase(ImMsgParamsBase&&) = default;
    ImMsgParamsBase& operator=(const ImMsgParamsBase&) = default;
    ImMsgParamsBase& operator=(ImMsgParamsBase&&) = default;

    int32_t state = 0; // message state: a binary packet's "contentState", an acknowledgement's "code"
    std::string msgId;
    std::string persistId;
    int32_t recipType = 0; // recipient kind: a message's "recipType", an acknowledgement's "ackType"
    int32_t packetType = 0;
    std::string from;
    std::string name;
    std::string toRecipId; // an acknowledgement's "userId"
    std::string groupId;
    std::string timestamp;
    int32_t size = 0; // "contentSize" of a file, binary packet or binary request
    // Shared by copies of the record; the last holder frees it.
    std::shared_ptr<ImContext> context;
};

// One chat message.
struct ImMsgParams : ImMsgParamsBase
{
    int32_t history = 0; // 1 for a message out of history
    bool finished = false;
    std::string text;
    std::string toRecipName;
    std::string reqId;
    std::string did;
    bool delivered = false;
    bool seen = false;
    bool edited = false;
    bool fileDeleted = false;
};

// One acknowledgement of a message's fate.
struct ImMsgAckParams : ImMsgParamsBase
{
    std::string docName;
    bool typing = false;
    int32_t uploadedSize = 0;
    int32_t totalSize = 0;
};

// One page of a conversation's history.
struct ImMsgHistoryParams
{
    std::string recipId;
    int32_t recipType = 0;
    int32_t fromIndex = 0;
    int32_t chunkSize = 0;
    int32_t totalCount = 0;
    std::vector<ImMsgParams> messages;
};

// The size limit of chat file messages or of file transfers.
struct MsgFileParams
{
    int32_t maxSize = 0;
};
