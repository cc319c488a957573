// The table of the keys the printer and job panels handle.
#include "KeyTable.h"

#include "Host.h"
#include "PlatformFamily.h"

// AtLevel - see the header.
bool AtLevel(KeyLevel level, bool jobLevel)
{
    return level == KeyLevel::Both || (level == KeyLevel::Job) == jobLevel;
}

// ConditionHolds - see the header.
bool ConditionHolds(KeyCondition condition)
{
    if (condition == KeyCondition::None)
        return true;
    if (HostLevel() <= HostLevelModern)
        return false;
    return condition != KeyCondition::HostGateNT || PlatformIsWindowsNT();
}
