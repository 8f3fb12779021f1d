// Arbitrary bytes as a configuration file: nothing may crash, leak, read out
// of bounds or throw, whatever the encoding, root or shape.
#include "app/core/ConfigReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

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
