// The host: the copy of its startup record and typed access to its services.
//
// Every wrapper checks that the host's record reaches the service's entry
// and that the entry is set; an absent service is never called, and the
// wrapper then returns the service's failure value. The character-table
// and screen-text services are further held back below feature level 332.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "LanguageMessages.h"

// The program's copy of the host's startup record (cleared, then copied up
// to the size the host reports, at most 372 bytes).
extern HostInfoRecord HostInfo;

// Copies the host's startup record into HostInfo.
void TakeHostInfo(const HostInfoRecord* record);

// The host version word (minor, major, build) and the feature level.
uint32_t HostVersion();
uint32_t HostLevel();

constexpr uint32_t HostLevelCodeTables = 332;   // character tables and screen text
constexpr uint32_t HostLevelModern = 65861;     // host 1.70 and later, when exceeded

// The language text of a message ("" when the host has none).
const char* LangString(Msg message);

int32_t HostShowMessageBox(uint32_t flags, const char* const* lines, int32_t lineCount, int32_t buttonCount);
int32_t HostShowMenu(uint32_t flags, const char* title, const char* bottom, const char* helpTopic,
                     const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items, int32_t count);
int32_t HostRunDialog(int32_t width, int32_t height, const char* helpTopic, DialogItem* items, int32_t count);
// The dialog with a handler, and the two calls a handler makes.
int32_t HostRunDialogEx(int32_t width, int32_t height, const char* helpTopic, DialogItem* items, int32_t count,
                        DialogHandler handler);
intptr_t HostDialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2);
intptr_t HostDialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2);
int32_t HostPanelCommand(HANDLE panel, int32_t command, void* parameter);
int32_t HostOpenViewer(const char* fileName, const char* title);
// Table query: non-negative when table exists and record was filled.
int32_t HostCodeTableQuery(int32_t table, CodeTableRecord* record);
// Detection: the table number of the text, negative when none was found.
int32_t HostDetectCodeTable(const char* text, int32_t length);
void HostFlushScreen();
int32_t HostEditorCommand(int32_t command, void* parameter);
int32_t HostViewerCommand(int32_t command, void* parameter);
bool HostHasViewer();

// The active panel, as panel commands name it.
inline HANDLE const ActivePanel = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Saves the whole screen and restores it on every way out.
class ScreenSave
{
public:
    ScreenSave();
    ~ScreenSave();
    ScreenSave(const ScreenSave&) = delete;
    ScreenSave& operator=(const ScreenSave&) = delete;

private:
    HANDLE m_screen = nullptr;
};
