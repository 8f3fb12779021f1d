#pragma once

#include "protocol/events/ChatEventParams.h"
#include "protocol/events/RecordEvent.h"

// The size limit the server announces for chat files or file transfers:
// "<Name>Event/maxSize", 0 when absent.
class FileParamsEventBase : public RecordEvent<MsgFileParams>
{
protected:
    explicit FileParamsEventBase(const char* rootPath);

private:
    static const Field fields[];
};
