#pragma once

#include "protocol/events/ImContext.h"

// The answer to a file download: whether the server has the file ready.
class FileDownloadReadyContext : public ImContext
{
public:
    std::string toXml() const override;
    // "status" of "/messageAck" equal to "ok".
    void parseAck(xmlXPathContextPtr context) override;

    bool statusOk = false;
};
