// Stands in for the external crash handler: creates the two lists and the
// events the agent opens, says it is ready through the start event, and then
// only holds them (the test reads them) until it is killed or a minute passes.

#include "platform/NamedEvent.h"
#include "Shared/Util/CrashAgent.h"
#include "Shared/Util/SharedMemoryImpl.h"

#include <memory>
#include <vector>

int main()
{
    SharedMemoryImpl agents(QLatin1String(CrashAgent::SharedMemoryAgentsKey));
    SharedMemoryImpl data(QLatin1String(CrashAgent::SharedMemoryDataKey));
    if (!agents.create(64 * 1024) || !data.create(64 * 1024))
        return 2;
    std::vector<std::unique_ptr<platform::NamedEvent>> events;
    for (const char* name :
         {CrashAgent::DataEventName, CrashAgent::SilentDataEventName, CrashAgent::LifeCycleEventName}) {
        events.push_back(platform::NamedEvent::create(name));
        if (!events.back())
            return 3;
    }
    const auto started = platform::NamedEvent::open(CrashAgent::StartEventName);
    if (!started || !started->set())
        return 4;
    // Nobody sets this one: it only bounds the stand-in's life.
    const auto quit = platform::NamedEvent::create("FakeCrashHandlerQuit");
    if (quit)
        quit->wait(60000);
    return 0;
}
