// The program's first pop-up in a process of its own, for the X11 test of
// the first window (see support/FirstPopupProbe.h).
#include "support/FirstPopupProbe.h"

int main(int argc, char* argv[])
{
    return first_popup::probeMain(argc, argv);
}
