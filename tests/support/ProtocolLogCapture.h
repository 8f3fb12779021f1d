#pragma once

#include "protocol/xml/LogLine.h"
#include "support/RecordingLogSink.h"

// Installs a recording sink as the protocol log for the life of a test.
class ProtocolLogCapture
{
public:
    ProtocolLogCapture() { LogLine::installSink(&m_sink); }
    ~ProtocolLogCapture() { LogLine::installSink(nullptr); }
    ProtocolLogCapture(const ProtocolLogCapture&) = delete;
    ProtocolLogCapture& operator=(const ProtocolLogCapture&) = delete;

    RecordingLogSink& sink() { return m_sink; }

private:
    RecordingLogSink m_sink;
};
