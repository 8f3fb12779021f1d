#pragma once

// Records of the chat message events.

// filled in when its events are parsed
struct ImMsgParams
{
};

// filled in when its events are parsed
struct ImMsgHistoryParams
{
};

// filled in when its events are parsed
struct ImMsgAckParams
{
};

// filled in when its events are parsed
struct MsgFileParams
{
};
