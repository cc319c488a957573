// The stand-in host's service entries: plain stdcall functions, as the
// startup record needs them, that forward to the one current host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "HostRecords.h"

// What a host does behind its services. The entries below check the
// record size and the module number, then call the current handler.
class HostServiceHandler
{
public:
    virtual ~HostServiceHandler() = default;

    // The startup record size in force and the module number given out.
    virtual int32_t RecordSize() const = 0;
    virtual int32_t ModuleNumber() const = 0;
    // A call the host cannot accept (beyond the record, wrong module, bad
    // argument); recorded and shown by the host as it sees fit.
    virtual void Violation(const std::string& what) = 0;

    virtual int32_t ShowMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title,
                             const char* bottom, const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode,
                             const MenuEntry* items, int32_t count) = 0;
    virtual int32_t RunDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic,
                              DialogItem* items, int32_t count, DialogHandler handler) = 0;
    virtual int32_t ShowMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines,
                                   int32_t lineCount, int32_t buttonCount) = 0;
    virtual const char* LangString(int32_t messageNumber) = 0;
    virtual int32_t PanelCommand(HANDLE panel, int32_t command, void* parameter) = 0;
    virtual HANDLE SaveScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void RestoreScreen(HANDLE screen) = 0;
    virtual int32_t OpenViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, uint32_t flags) = 0;
    virtual int32_t CodeTableQuery(int32_t command, void* buffer, int32_t size) = 0;
    virtual void ScreenText(int32_t x, int32_t y, int32_t color, const char* text) = 0;
    virtual int32_t EditorCommand(int32_t command, void* parameter) = 0;
    virtual intptr_t AdvancedCommand(int32_t command, void* parameter) = 0;
    virtual intptr_t DialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) = 0;
    virtual intptr_t DialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) = 0;
    virtual int32_t ViewerCommand(int32_t command, void* parameter) = 0;
};

// Makes a handler the one host the entries reach, for as long as the holder
// lives; only one can be (std::logic_error for a second). Without one every
// entry answers its failure value.
class CurrentHostHolder
{
public:
    explicit CurrentHostHolder(HostServiceHandler& handler);
    ~CurrentHostHolder();
    CurrentHostHolder(const CurrentHostHolder&) = delete;
    CurrentHostHolder& operator=(const CurrentHostHolder&) = delete;
};

// The host a holder made current; null when none is.
HostServiceHandler* CurrentServiceHandler();

// Puts every service entry into the record, at its offset.
void FillServiceEntries(HostInfoRecord& record);

// Offsets of the service entries, for hosts that leave some empty.
namespace ServiceOffset {
constexpr size_t ShowMenu = offsetof(HostInfoRecord, ShowMenu);
constexpr size_t RunDialog = offsetof(HostInfoRecord, RunDialog);
constexpr size_t ShowMessageBox = offsetof(HostInfoRecord, ShowMessageBox);
constexpr size_t LangString = offsetof(HostInfoRecord, LangString);
constexpr size_t PanelCommand = offsetof(HostInfoRecord, PanelCommand);
constexpr size_t SaveScreenArea = offsetof(HostInfoRecord, SaveScreenArea);
constexpr size_t RestoreScreenArea = offsetof(HostInfoRecord, RestoreScreenArea);
constexpr size_t OpenViewer = offsetof(HostInfoRecord, OpenViewer);
constexpr size_t CodeTableQuery = offsetof(HostInfoRecord, CodeTableQuery);
constexpr size_t ScreenText = offsetof(HostInfoRecord, ScreenText);
constexpr size_t EditorCommand = offsetof(HostInfoRecord, EditorCommand);
constexpr size_t AdvancedCommand = offsetof(HostInfoRecord, AdvancedCommand);
constexpr size_t RunDialogEx = offsetof(HostInfoRecord, RunDialogEx);
constexpr size_t DialogSendMessage = offsetof(HostInfoRecord, DialogSendMessage);
constexpr size_t DialogDefaultHandler = offsetof(HostInfoRecord, DialogDefaultHandler);
constexpr size_t ViewerCommand = offsetof(HostInfoRecord, ViewerCommand);
} // namespace ServiceOffset
