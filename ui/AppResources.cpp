#include "ui/AppResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

void AppResources::ensureLoaded()
{
    // Registering twice is harmless: Qt ignores a data block it already has.
    initResources();
}
