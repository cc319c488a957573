// The host a bench hands the plug-in's code: it does nothing, its texts are
// empty and every message box is answered with its first button. A bench
// whose code asks more of the host sets those callbacks in the record
// before the plug-in takes it.
#pragma once

#include <cstdint>
#include <cstring>

#include "Host.h"

inline const char* HOSTAPI BenchLangString(int32_t, int32_t) { return ""; }
inline int32_t HOSTAPI BenchMessageBox(int32_t, uint32_t, const char*, const char* const*, int32_t, int32_t)
{
    return 0;
}

// The program's one host record, emptied, of structSize bytes as the
// plug-in is told, with the texts and the message box.
inline HostInfoRecord& BenchHostRecord(int32_t structSize)
{
    static HostInfoRecord record;
    std::memset(&record, 0, sizeof record);
    record.StructSize = structSize;
    record.LangString = BenchLangString;
    record.ShowMessageBox = BenchMessageBox;
    return record;
}
