// Configure: the export and the configuration menu share a name, so the
// export reaches the menu through this routine.
#include "ConfigurationMenu.h"
#include "EntryRoutines.h"

int32_t RunConfigure(int32_t itemNumber)
{
    return Configure(itemNumber);
}
