// Records of the services the host core answers itself: what the plug-in
// asked of the panels, the editor, the viewer and the character tables.
#pragma once

#include <cstdint>
#include <string>

#include "HostRecords.h"

struct PanelCommandRecord
{
    std::string Caller;
    uint64_t Order = 0;              // see HostCore::NextRecordOrder
    HANDLE Panel = nullptr;          // as passed (-1 for the active panel)
    int32_t Command = 0;
    bool HasParameter = false;
    int32_t ViewMode = 0;            // command 12
    bool HasPosition = false;        // command 5 with a position
    int32_t Current = 0, Top = 0;
};

struct CodeTableQueryRecord
{
    bool Detect = false;
    int32_t Table = 0;               // the table number (queries)
    int32_t Size = 0;                // the size argument (buffer size or text length)
    std::string Text;                // the text (detection)
    int32_t Result = 0;
};

struct EditorCommandRecord
{
    int32_t Command = 0;
    bool HasParameter = false;
    EditorPosition Position = {};    // command 7
    int32_t Result = 0;
};

struct ViewerCommandRecord
{
    int32_t Command = 0;
    int32_t Result = 0;
};
