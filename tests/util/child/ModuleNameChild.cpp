// A program that prints the module names it finds for itself, one a line:
// the module holding its own code, then the primary module. It asks only
// after leaving the folder it was started in, as a relative name given at
// the start must still lead to it.
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    if (::chdir("/") != 0)
        return 2;
    static const int insideTheProgram = 0;
    const std::string own = TextConvert::toUtf8(WinUtil::GetModuleName(&insideTheProgram));
    const std::string primary = TextConvert::toUtf8(WinUtil::GetPrimaryModuleName());
    std::printf("%s\n%s\n", own.c_str(), primary.c_str());
    return 0;
}
