#pragma once

#include "protocol/events/FileParamsEventBase.h"

// The size limit of file transfers ("FileTransferParamsEvent").
class FileTransferParamsEvent : public FileParamsEventBase
{
public:
    FileTransferParamsEvent()
        : FileParamsEventBase("/FileTransferParamsEvent/")
    {}
};
