// Stand-in for the configuration menu until it is written: no dialog runs,
// so nothing was accepted.
#include "EntryRoutines.h"

int32_t RunConfigure(int32_t itemNumber)
{
    (void)itemNumber;
    return 0;
}
