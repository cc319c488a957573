// A small recording host for the dialog and menu tests: its services are
// put straight into HostInfo. It records every dialog (all items, as the
// host received them), every menu and every message box, and answers each
// from a script: a dialog answer names the closing item and what the user
// changed, a menu answer the chosen index.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../support/PrivateHeapEnvironment.h"
#include "Host.h"
#include "MemoryBlocks.h"

namespace recording {

constexpr int32_t ModuleNumber = 41;

// One change the user makes in a dialog before it closes.
struct ItemEdit
{
    int32_t Index;
    std::optional<std::string> Text = std::nullopt;
    std::optional<intptr_t> State = std::nullopt;
};

struct DialogAnswer
{
    int32_t Closing;
    std::vector<ItemEdit> Edits = {};
};

struct DialogCall
{
    int32_t Module, X1, Y1, X2, Y2;
    std::string HelpTopic;
    std::vector<DialogItem> Items;
    const DialogItem* Address;
};

struct MenuCall
{
    int32_t Module, X, Y, MaxHeight;
    uint32_t Flags;
    std::string Title;
    bool HasBottom, HasHelp, HasBreakKeys, HasBreakCode;
    std::vector<MenuEntry> Entries;
};

struct MessageBoxCall
{
    uint32_t Flags;
    bool HasHelp;
    std::vector<std::string> Lines;
    int32_t ButtonCount;
};

struct State
{
    std::map<int32_t, std::string> Texts;
    std::deque<DialogAnswer> DialogAnswers;
    std::deque<int32_t> MenuAnswers;
    std::vector<DialogCall> Dialogs;
    std::vector<MenuCall> Menus;
    std::vector<MessageBoxCall> Boxes;
    std::vector<std::string> Unscripted;
};

inline State g_state;

// Language texts: "msg N" unless a test gave message N a text; message 0
// is the empty text, as in every language file.
inline std::string& Text(Msg message)
{
    return g_state.Texts[MessageNumber(message)];
}

// The text a message has when no test gave it one.
inline std::string UnsetText(Msg message)
{
    return "msg " + std::to_string(MessageNumber(message));
}

inline const char* HOSTAPI LangString(int32_t module, int32_t message)
{
    EXPECT_EQ(module, ModuleNumber);
    auto found = g_state.Texts.find(message);
    if (found == g_state.Texts.end())
        found = g_state.Texts.emplace(message, message == 0 ? "" : "msg " + std::to_string(message)).first;
    return found->second.c_str();
}

inline int32_t HOSTAPI RunDialog(int32_t module, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const char* helpTopic, DialogItem* items, int32_t count)
{
    g_state.Dialogs.push_back({module, x1, y1, x2, y2, helpTopic ? helpTopic : "(null)",
                               std::vector<DialogItem>(items, items + count), items});
    if (g_state.DialogAnswers.empty()) {
        g_state.Unscripted.push_back("dialog");
        return -1;
    }
    const DialogAnswer answer = g_state.DialogAnswers.front();
    g_state.DialogAnswers.pop_front();
    for (const ItemEdit& edit : answer.Edits) {
        if (edit.Index < 0 || edit.Index >= count) {
            ADD_FAILURE() << "edit of item " << edit.Index << " of " << count;
            continue;
        }
        if (edit.Text) {
            std::memset(items[edit.Index].Text, 0, sizeof items[edit.Index].Text);
            std::strncpy(items[edit.Index].Text, edit.Text->c_str(), sizeof items[edit.Index].Text - 1);
        }
        if (edit.State)
            items[edit.Index].State = *edit.State;
    }
    return answer.Closing;
}

inline int32_t HOSTAPI ShowMenu(int32_t module, int32_t x, int32_t y, int32_t maxHeight, uint32_t flags,
                                const char* title, const char* bottom, const char* helpTopic,
                                const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    g_state.Menus.push_back({module, x, y, maxHeight, flags, title ? title : "(null)", bottom != nullptr,
                             helpTopic != nullptr, breakKeys != nullptr, breakCode != nullptr,
                             std::vector<MenuEntry>(items, items + count)});
    if (g_state.MenuAnswers.empty()) {
        g_state.Unscripted.push_back("menu");
        return -1;
    }
    const int32_t answer = g_state.MenuAnswers.front();
    g_state.MenuAnswers.pop_front();
    return answer;
}

inline int32_t HOSTAPI ShowMessageBox(int32_t module, uint32_t flags, const char* helpTopic,
                                      const char* const* lines, int32_t lineCount, int32_t buttonCount)
{
    EXPECT_EQ(module, ModuleNumber);
    MessageBoxCall call{flags, helpTopic != nullptr, {}, buttonCount};
    for (int32_t i = 0; i < lineCount; ++i)
        call.Lines.push_back(lines[i] ? lines[i] : "(null)");
    g_state.Boxes.push_back(call);
    return 0;
}

// Two host character tables, as a host from 1.70 offers them in the table
// menu.
inline const char* const TableCaptions[] = {"koi8-r", "Iso-8859-5"};

inline int32_t HOSTAPI CodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    if (command < 0 || command >= 2 || size != static_cast<int32_t>(sizeof(CodeTableRecord)))
        return -1;
    auto* record = static_cast<CodeTableRecord*>(buffer);
    std::memset(record, 0, sizeof *record);
    std::strcpy(record->TableCaption, TableCaptions[command]);
    return command;
}

inline intptr_t HOSTAPI AdvancedCommand(int32_t module, int32_t command, void* parameter)
{
    const uint32_t version = 1069u << 16 | 1u << 8 | 70u;
    if (parameter)
        std::memcpy(parameter, &version, sizeof version);
    return static_cast<intptr_t>(version);
}

// Puts the host in place with an empty script.
inline void Install()
{
    g_state = State{};
    std::memset(&HostInfo, 0, sizeof HostInfo);
    HostInfo.StructSize = sizeof HostInfo;
    HostInfo.ModuleNumber = ModuleNumber;
    HostInfo.LangString = LangString;
    HostInfo.RunDialog = RunDialog;
    HostInfo.ShowMenu = ShowMenu;
    HostInfo.ShowMessageBox = ShowMessageBox;
    HostInfo.CodeTableQuery = CodeTableQuery;
    HostInfo.AdvancedCommand = AdvancedCommand;
}

// Takes the host away again; every scripted answer must have been used.
inline void Uninstall()
{
    EXPECT_TRUE(g_state.DialogAnswers.empty()) << g_state.DialogAnswers.size() << " dialog answers left";
    EXPECT_TRUE(g_state.MenuAnswers.empty()) << g_state.MenuAnswers.size() << " menu answers left";
    EXPECT_TRUE(g_state.Unscripted.empty()) << "unscripted " << g_state.Unscripted.front();
    std::memset(&HostInfo, 0, sizeof HostInfo);
    g_state = State{};
}

inline std::string EntryText(const MenuEntry& entry)
{
    return std::string(entry.Text, strnlen(entry.Text, sizeof entry.Text));
}

inline std::string ItemText(const DialogItem& item)
{
    return std::string(item.Text, strnlen(item.Text, sizeof item.Text));
}

// One dialog item as a test expects it.
struct ExpectedItem
{
    int32_t Kind, Left, Top, Right, Bottom, Focused;
    intptr_t State;
    uint32_t Flags;
    int32_t IsDefault;
    std::string Text;
};

// Compares every field of every item; failures name the item.
inline void ExpectItems(const std::vector<DialogItem>& items, const std::vector<ExpectedItem>& expected,
                        const std::string& what)
{
    ASSERT_EQ(items.size(), expected.size()) << what;
    for (size_t i = 0; i < items.size(); ++i) {
        const DialogItem& item = items[i];
        const ExpectedItem& want = expected[i];
        const std::string where = what + ", item " + std::to_string(i);
        EXPECT_EQ(item.Kind, want.Kind) << where;
        EXPECT_EQ(item.Left, want.Left) << where;
        EXPECT_EQ(item.Top, want.Top) << where;
        EXPECT_EQ(item.Right, want.Right) << where;
        EXPECT_EQ(item.Bottom, want.Bottom) << where;
        EXPECT_EQ(item.Focused, want.Focused) << where;
        EXPECT_EQ(item.State, want.State) << where;
        EXPECT_EQ(item.ItemFlags, want.Flags) << where;
        EXPECT_EQ(item.IsDefault, want.IsDefault) << where;
        EXPECT_EQ(ItemText(item), want.Text) << where;
    }
}

} // namespace recording
