// The host core's editor, viewer and character tables as the plug-in
// queries them.
#include "HostCore.h"

#include <algorithm>

namespace {

// The most bytes a detection may look at.
constexpr size_t DetectionLimit = 16384;

} // namespace

// Both kinds of query go through here: CodeTableDetect guesses a table from the bytes in buffer,
// and any other command is taken as the number of the table to copy into buffer. A violation is
// only noted and does not end the call, so each query still leaves its record, with the answer the
// plug-in got.
int32_t HostCore::CodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    CodeTableQueryRecord record;
    record.Size = size;
    if (command == CodeTableDetect) {
        record.Detect = true;
        if (size < 0 || static_cast<size_t>(size) > DetectionLimit)
            Violation("detection asked over " + std::to_string(size) + " bytes");
        // Clamps the length whatever was reported above: a size of 20000 reads 16384 bytes, and -5
        // reads none.
        const int32_t length = std::max<int32_t>(0, std::min<int32_t>(size, DetectionLimit));
        // With a null buffer the text stays empty and Detect gets a length of 0. The explicit
        // length keeps zero bytes inside the sample.
        if (buffer != nullptr)
            record.Text.assign(static_cast<const char*>(buffer), length);
        record.Result = m_tables.Detect(reinterpret_cast<const unsigned char*>(record.Text.data()),
                                        static_cast<int32_t>(record.Text.size()));
        LogCall("CodeTableQuery detect");
    } else {
        record.Table = command;
        if (size != static_cast<int32_t>(sizeof(CodeTableRecord)) || buffer == nullptr)
            Violation("table query with size " + std::to_string(size));
        // The size is tested before Fill because Fill writes a whole CodeTableRecord; a smaller
        // buffer is left untouched and the query answers -1.
        const bool filled = buffer != nullptr && size >= static_cast<int32_t>(sizeof(CodeTableRecord)) &&
                            m_tables.Fill(command, *static_cast<CodeTableRecord*>(buffer));
        record.Result = filled ? command : -1;
        LogCall("CodeTableQuery " + std::to_string(command));
    }
    m_codeTableQueries.push_back(record);
    return record.Result;
}

// Answers from the editor model. The result stays 0 when no editor is open, the command is
// unknown, the parameter is null or the line does not exist; the call is recorded in all these
// cases.
int32_t HostCore::EditorCommand(int32_t command, void* parameter)
{
    EditorCommandRecord record;
    record.Command = command;
    record.HasParameter = parameter != nullptr;
    LogCall("EditorCommand " + std::to_string(command));
    int32_t result = 0;
    if (m_editor.Open) {
        EditorState& state = m_editor.State;
        const int32_t lineCount = static_cast<int32_t>(m_editor.Lines.size());
        switch (command) {
        case EditorGetInfo:
            if (parameter != nullptr) {
                EditorState& out = *static_cast<EditorState*>(parameter);
                // The stored state is copied first, then the name and line count are overwritten
                // from the model, so that they match the text it holds now.
                out = state;
                out.FileName = m_editor.FileName.c_str();
                out.TotalLines = lineCount;
                result = 1;
            }
            break;
        case EditorGetString:
            if (parameter != nullptr) {
                EditorLine& line = *static_cast<EditorLine*>(parameter);
                // Line -1 means the cursor line: with CurLine at 4 it reads Lines[4]. The record's
                // own LineNumber stays -1.
                const int32_t number = line.LineNumber == -1 ? state.CurLine : line.LineNumber;
                if (number >= 0 && number < lineCount) {
                    const std::string& text = m_editor.Lines[number];
                    // Text and LineEnd point into the model's strings, so they hold only until
                    // those strings change.
                    line.Text = text.c_str();
                    line.Length = static_cast<int32_t>(text.size());
                    line.LineEnd = m_editor.LineEnd.c_str();
                    // Selection may have fewer entries than Lines; a line beyond it counts as
                    // unselected and gets -1 for both ends.
                    const bool inBlock = state.BlockType != 0 && number < static_cast<int32_t>(m_editor.Selection.size());
                    line.SelStart = inBlock ? m_editor.Selection[number].first : -1;
                    line.SelEnd = inBlock ? m_editor.Selection[number].second : -1;
                    result = 1;
                }
            }
            break;
        case EditorSetPosition:
            if (parameter != nullptr) {
                const EditorPosition& position = *static_cast<const EditorPosition*>(parameter);
                record.Position = position;
                auto set = [](int32_t& field, int32_t value) {
                    if (value != -1)
                        field = value;
                };
                set(state.CurLine, position.Line);
                set(state.CurPos, position.Column);
                set(state.CurTabPos, position.TabPos);
                set(state.TopScreenLine, position.TopScreenLine);
                set(state.LeftPos, position.LeftPos);
                set(state.Overtype, position.Overtype);
                result = 1;
            }
            break;
        case EditorRedraw:
            ++m_editor.Redraws;
            result = 1;
            break;
        default:
            break;
        }
    }
    record.Result = result;
    m_editorCommands.push_back(record);
    return result;
}

int32_t HostCore::ViewerCommand(int32_t command, void* parameter)
{
    ViewerCommandRecord record;
    record.Command = command;
    LogCall("ViewerCommand " + std::to_string(command));
    int32_t result = 0;
    // Command 0 is the only one answered, and only while a viewer is open; otherwise the caller's
    // record is not touched and the result is 0.
    if (command == 0 && parameter != nullptr && m_viewer.Open) {
        ViewerState& state = *static_cast<ViewerState*>(parameter);
        if (state.StructSize != static_cast<int32_t>(sizeof(ViewerState)))
            Violation("ViewerCommand 0 with record size " + std::to_string(state.StructSize));
        state.ViewerId = 1;
        // The name stays owned by the viewer model, as with the editor's.
        state.FileName = m_viewer.FileName.c_str();
        state.TableNum = m_viewer.TableNum;
        state.AnsiMode = m_viewer.AnsiMode;
        state.Unicode = m_viewer.Unicode;
        state.Hex = m_viewer.Hex;
        result = 1;
    }
    record.Result = result;
    m_viewerCommands.push_back(record);
    return result;
}
