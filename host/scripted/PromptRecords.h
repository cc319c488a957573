// Records of what the plug-in put in front of the scripted host's user:
// message boxes, menus, dialogs and viewers, each with the answer given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostRecords.h"

// Every record names the export that was running when the plug-in made
// the call (the innermost one, when the host called the plug-in back
// meanwhile): Caller. Order is when the prompt opened, in the order all the
// host's records share (HostCore::NextRecordOrder): a box a dialog's handler
// shows comes after the dialog.

struct MessageBoxRecord
{
    std::string Caller;
    uint64_t Order = 0;
    uint32_t Flags = 0;
    std::optional<std::string> HelpTopic;
    std::vector<std::string> Lines;    // all lines: title, text lines, button texts
    int32_t ButtonCount = 0;
    int32_t Answer = -1;
    bool Answered = false;             // false: no queued answer (or a notice)

    // The flag of a box shown as a warning: how the plug-in reports errors.
    static constexpr uint32_t WarningFlag = 1;

    bool IsNotice() const { return ButtonCount == 0; }
    bool IsWarning() const { return (Flags & WarningFlag) != 0; }
    std::string Title() const { return Lines.empty() ? std::string() : Lines.front(); }
    std::vector<std::string> Text() const;      // the lines between title and buttons
    std::vector<std::string> Buttons() const;
};

struct MenuEntryRecord
{
    std::string Text;
    bool Selected = false;
    bool Checked = false;
    bool Separator = false;
};

struct MenuRecord
{
    std::string Caller;
    uint64_t Order = 0;
    int32_t X = 0, Y = 0, MaxHeight = 0;
    uint32_t Flags = 0;
    std::optional<std::string> Title;
    std::optional<std::string> Bottom;
    std::optional<std::string> HelpTopic;
    std::optional<std::vector<int32_t>> BreakKeys;   // up to the 0 terminator
    bool HasBreakCode = false;
    std::vector<MenuEntryRecord> Entries;
    int32_t Answer = -1;
    int32_t BreakCode = -1;
    bool Answered = false;

    // The highlighted entries' indexes.
    std::vector<int32_t> SelectedEntries() const;
};

struct ListEntryRecord
{
    std::string Text;
    bool Selected = false;
};

struct DialogItemRecord
{
    int32_t Kind = 0, Left = 0, Top = 0, Right = 0, Bottom = 0, Focused = 0;
    intptr_t State = 0;
    uint32_t Flags = 0;
    int32_t IsDefault = 0;
    std::string Text;
    std::optional<std::string> History;          // edit lines with a history
    std::vector<ListEntryRecord> List;           // combo boxes

    static DialogItemRecord From(const DialogItem& item);
};

struct DialogMessageRecord
{
    bool ToHandler = false;          // true: the host called the handler; false: the plug-in sent it
    int32_t Message = 0;
    int32_t Param1 = 0;
    intptr_t Param2 = 0;
    intptr_t Result = 0;
};

struct DialogRecord
{
    std::string Caller;
    uint64_t Order = 0;
    bool WithHandler = false;        // RunDialogEx
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // as passed: -1, -1, width, height
    std::optional<std::string> HelpTopic;
    std::vector<DialogItemRecord> Shown;     // the items as the dialog opened
    std::vector<DialogItemRecord> Closed;    // the items as it closed
    std::vector<DialogMessageRecord> Messages;
    int32_t Result = -1;
    bool Answered = false;
};


struct ViewerRecord
{
    std::string Caller;
    uint64_t Order = 0;
    std::string FileName;
    std::string Title;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    uint32_t Flags = 0;
    bool FileExisted = false;
    std::string Contents;            // the file's bytes when the viewer opened
};
