/*
 * Supplies the maxSize row; a derived class supplies the root path.
 */
#include "protocol/events/FileParamsEventBase.h"

const FileParamsEventBase::Field FileParamsEventBase::fields[] = {
    {"maxSize", readNumber<&MsgFileParams::maxSize>},
};

FileParamsEventBase::FileParamsEventBase(const char* rootPath)
    : RecordEvent(rootPath, fields)
{}
