#pragma once

#include "protocol/events/FileParamsEventBase.h"

// The size limit of chat file messages ("MsgFileParamsEvent").
class MsgFileParamsEvent : public FileParamsEventBase
{
public:
    MsgFileParamsEvent()
        : FileParamsEventBase("/MsgFileParamsEvent/")
    {}
};
