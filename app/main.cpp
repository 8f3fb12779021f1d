#include "Shared/Util/Log.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"
#include "Version.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const std::wstring logPath =
        WinUtil::DecodePath(L"%APPDATA%/Quorvan/" + TextConvert::fromUtf8(QUORVAN_PRODUCT_NAME) + L"/VelkTavoZavudidiredo.log");
    Log log(logPath, 30);
    std::cout << QUORVAN_PRODUCT_NAME " " QUORVAN_PRODUCT_VERSION ": log written to " << log.fileName()
              << "; the tray application is not built yet." << std::endl;
    return 0;
}
