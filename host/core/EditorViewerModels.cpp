// The editor model's block.
#include "EditorViewerModels.h"

void EditorModel::SetStreamBlock(int32_t startLine, int32_t startColumn, int32_t endLine, int32_t endColumn)
{
    // Sizes Selection to Lines, so the loop can index it.
    ClearBlock();
    // Block (2, 5) to (4, 3) gives {5, -1}, {0, -1}, {0, 3}; end -1 runs on past the line.
    for (int32_t line = startLine; line <= endLine && line < static_cast<int32_t>(Lines.size()); ++line)
        Selection[line] = {line == startLine ? startColumn : 0, line == endLine ? endColumn : -1};
    State.BlockType = 1;
    State.BlockStartLine = startLine;
}

void EditorModel::ClearBlock()
{
    Selection.assign(Lines.size(), {-1, -1});
    State.BlockType = 0;
    State.BlockStartLine = 0;
}
