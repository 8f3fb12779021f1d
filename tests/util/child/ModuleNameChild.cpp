// A program that prints the module names it finds for itself, one a line:
// the module holding its own code, the primary module, the crash handler
// beside it, then each argument of the command that starts it again. It asks
// only after leaving the folder it was started in, as a relative name given
// at the start must still lead to it.
#include "platform/ModulePath.h"
#include "Shared/Util/QtUtilities.h"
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
    const std::string handler = QtUtil::PathInAppFolder(QStringLiteral("QuorvanCrashHandler")).toStdString();
    std::printf("%s\n%s\n%s\n", own.c_str(), primary.c_str(), handler.c_str());
    for (const std::string& argument : platform::ModulePath::startCommand())
        std::printf("%s\n", argument.c_str());
    return 0;
}
