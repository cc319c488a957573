// The editor and the viewer the plug-in may print from, as the host core
// models them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "HostRecords.h"

struct EditorModel
{
    bool Open = false;               // no editor: command 6 answers 0
    std::string FileName;
    std::vector<std::string> Lines;
    std::string LineEnd = "\r\n";
    EditorState State = {};          // cursor, screen, block type, block start, code page
    // Per line: selection start and end (-1, -1 outside the block).
    std::vector<std::pair<int32_t, int32_t>> Selection;
    int32_t Redraws = 0;

    // A stream block from (startLine, startColumn) to (endLine, endColumn),
    // the end column exclusive.
    void SetStreamBlock(int32_t startLine, int32_t startColumn, int32_t endLine, int32_t endColumn);
    void ClearBlock();
};

struct ViewerModel
{
    bool Open = false;               // no viewer: command 0 answers 0
    std::string FileName;
    int32_t TableNum = -1;
    int32_t AnsiMode = 0;
    int32_t Unicode = 0;
    int32_t Hex = 0;
};
