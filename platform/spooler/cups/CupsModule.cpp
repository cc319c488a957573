// The CUPS back-end as a module (spooler/SpoolerModule.h): the one entry
// the platform library looks up after loading libquillet-cups.so.
#include "CupsBackend.h"
#include "spooler/SpoolerModule.h"

extern "C" PLATFORM_EXPORT SpoolerBackend* QuilletSpoolerModuleBackend(void)
{
    return &CupsSpoolerBackend();
}
