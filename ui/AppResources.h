#pragma once

// The program's pictures live in a resource file compiled into the static
// application library; nothing references it there, so the linker would drop
// it unless someone asks for it. Every user of a picture calls ensureLoaded().
class AppResources
{
public:
    static void ensureLoaded();
};
