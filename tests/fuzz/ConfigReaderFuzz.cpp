// Arbitrary bytes as a configuration file: nothing may crash, leak, read out
// of bounds or throw, whatever the encoding, root or shape.
#include "app/core/ConfigReader.h"
#include "FuzzLogSink.h"

#include <boost/log/core.hpp>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Without a sink Boost.Log would print every line the reader logs.
    boost::log::core::get()->set_logging_enabled(false);
    FuzzLogSink::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConfigReader reader(QStringLiteral("fuzz.xml"));
    if (reader.loadContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)))) {
        // Every lock is answered, the login dialog's two among them.
        for (const ConfigControlState& state : reader.controlStates())
            (void)reader.isEnabled(state.objectName);
        (void)reader.isEnabled(QStringLiteral("editVelkUrl"));
        (void)reader.isEnabled(QStringLiteral("checkAd"));
    }
    return 0;
}
