// The stand-in host's service entries.
#include "HostServices.h"

#include <stdexcept>
#include <string>

namespace {

// Carries calls that a plug-in makes through the plain function pointers of the startup record to
// the one object that implements the services. FillServiceEntries puts the functions into a
// record. Each function runs Accept with its own offset, plus the module number where the service
// takes one, and calls the handler only when Accept gives it back. The functions have no object of
// their own, so they all find the handler through g_handler, which a CurrentHostHolder must have
// set before a call can get through.
HostServiceHandler* g_handler = nullptr;

// The current handler when the call is one the plug-in may make: the entry
// lies within the record size the host gave and, for services that take
// one, the module number is ours. Null otherwise (after recording why).
HostServiceHandler* Accept(size_t offset, const char* service)
{
    // With no handler there is nobody to record a violation, so this refusal is silent.
    if (g_handler == nullptr)
        return nullptr;
    // All four bytes from the offset must lie within the record: with a size of 100, offset 96
    // passes (96 + 4 = 100) and offset 100 is refused. The sum is made in signed 64 bits because
    // an unsigned one would turn a negative record size into a huge limit.
    if (static_cast<int64_t>(offset) + 4 > g_handler->RecordSize()) {
        g_handler->Violation(std::string(service) + " called, but its entry (offset " + std::to_string(offset) +
                             ") lies beyond the record size " + std::to_string(g_handler->RecordSize()));
        return nullptr;
    }
    return g_handler;
}

// The size check comes first, so a call beyond the record is reported once, for that reason, and
// its module number is not looked at.
HostServiceHandler* Accept(size_t offset, const char* service, int32_t module)
{
    HostServiceHandler* handler = Accept(offset, service);
    if (handler != nullptr && module != handler->ModuleNumber()) {
        handler->Violation(std::string(service) + " called with module number " + std::to_string(module) +
                           " instead of " + std::to_string(handler->ModuleNumber()));
        return nullptr;
    }
    return handler;
}

// A refused menu answers -1, which a plug-in cannot tell from Esc.
int32_t HOSTAPI ShowMenuEntry(int32_t module, int32_t x, int32_t y, int32_t maxHeight, uint32_t flags,
                              const char* title, const char* bottom, const char* helpTopic, const int32_t* breakKeys,
                              int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    HostServiceHandler* handler = Accept(ServiceOffset::ShowMenu, "ShowMenu", module);
    return handler ? handler->ShowMenu(x, y, maxHeight, flags, title, bottom, helpTopic, breakKeys, breakCode, items,
                                       count)
                   : -1;
}

int32_t HOSTAPI RunDialogEntry(int32_t module, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic,
                               DialogItem* items, int32_t count)
{
    HostServiceHandler* handler = Accept(ServiceOffset::RunDialog, "RunDialog", module);
    // The null handler marks the plain form; RunDialogExEntry reaches the same RunDialog with the
    // plug-in's own handler.
    return handler ? handler->RunDialog(x1, y1, x2, y2, helpTopic, items, count, nullptr) : -1;
}

int32_t HOSTAPI ShowMessageBoxEntry(int32_t module, uint32_t flags, const char* helpTopic, const char* const* lines,
                                    int32_t lineCount, int32_t buttonCount)
{
    HostServiceHandler* handler = Accept(ServiceOffset::ShowMessageBox, "ShowMessageBox", module);
    return handler ? handler->ShowMessageBox(flags, helpTopic, lines, lineCount, buttonCount) : -1;
}

const char* HOSTAPI LangStringEntry(int32_t module, int32_t messageNumber)
{
    HostServiceHandler* handler = Accept(ServiceOffset::LangString, "LangString", module);
    // A refused call gets an empty literal, not null, so the plug-in can still read the answer as
    // text.
    return handler ? handler->LangString(messageNumber) : "";
}

int32_t HOSTAPI PanelCommandEntry(HANDLE panel, int32_t command, void* parameter)
{
    HostServiceHandler* handler = Accept(ServiceOffset::PanelCommand, "PanelCommand");
    return handler ? handler->PanelCommand(panel, command, parameter) : 0;
}

HANDLE HOSTAPI SaveScreenEntry(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    HostServiceHandler* handler = Accept(ServiceOffset::SaveScreenArea, "SaveScreenArea");
    return handler ? handler->SaveScreen(x1, y1, x2, y2) : nullptr;
}

// The handle goes on unchecked, even the null that a refused SaveScreenEntry returned; judging it
// is up to the handler.
void HOSTAPI RestoreScreenEntry(HANDLE screen)
{
    HostServiceHandler* handler = Accept(ServiceOffset::RestoreScreenArea, "RestoreScreenArea");
    if (handler)
        handler->RestoreScreen(screen);
}

int32_t HOSTAPI OpenViewerEntry(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, uint32_t flags)
{
    HostServiceHandler* handler = Accept(ServiceOffset::OpenViewer, "OpenViewer");
    return handler ? handler->OpenViewer(fileName, title, x1, y1, x2, y2, flags) : 0;
}

int32_t HOSTAPI CodeTableQueryEntry(int32_t command, void* buffer, int32_t size)
{
    HostServiceHandler* handler = Accept(ServiceOffset::CodeTableQuery, "CodeTableQuery");
    // Refusal is -1 here, unlike the 0 of the editor, viewer and panel commands.
    return handler ? handler->CodeTableQuery(command, buffer, size) : -1;
}

void HOSTAPI ScreenTextEntry(int32_t x, int32_t y, int32_t color, const char* text)
{
    HostServiceHandler* handler = Accept(ServiceOffset::ScreenText, "ScreenText");
    if (handler)
        handler->ScreenText(x, y, color, text);
}

int32_t HOSTAPI EditorCommandEntry(int32_t command, void* parameter)
{
    HostServiceHandler* handler = Accept(ServiceOffset::EditorCommand, "EditorCommand");
    return handler ? handler->EditorCommand(command, parameter) : 0;
}

intptr_t HOSTAPI AdvancedCommandEntry(int32_t module, int32_t command, void* parameter)
{
    HostServiceHandler* handler = Accept(ServiceOffset::AdvancedCommand, "AdvancedCommand", module);
    return handler ? handler->AdvancedCommand(command, parameter) : 0;
}

int32_t HOSTAPI RunDialogExEntry(int32_t module, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const char* helpTopic, DialogItem* items, int32_t count, uint32_t reserved,
                                 uint32_t flags, DialogHandler dialogHandler, intptr_t param)
{
    HostServiceHandler* handler = Accept(ServiceOffset::RunDialogEx, "RunDialogEx", module);
    if (handler == nullptr)
        return -1;
    // This is recorded but does not stop the call: the dialog still runs, and the three values are
    // not passed on. A param of 5 thus leaves one violation and the same dialog as 0.
    if (reserved != 0 || flags != 0 || param != 0)
        handler->Violation("RunDialogEx called with reserved, flags or parameter not 0");
    return handler->RunDialog(x1, y1, x2, y2, helpTopic, items, count, dialogHandler);
}

intptr_t HOSTAPI DialogSendMessageEntry(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    HostServiceHandler* handler = Accept(ServiceOffset::DialogSendMessage, "DialogSendMessage");
    return handler ? handler->DialogSendMessage(dialog, message, param1, param2) : 0;
}

intptr_t HOSTAPI DialogDefaultHandlerEntry(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    HostServiceHandler* handler = Accept(ServiceOffset::DialogDefaultHandler, "DialogDefaultHandler");
    return handler ? handler->DialogDefaultHandler(dialog, message, param1, param2) : 0;
}

int32_t HOSTAPI ViewerCommandEntry(int32_t command, void* parameter)
{
    HostServiceHandler* handler = Accept(ServiceOffset::ViewerCommand, "ViewerCommand");
    return handler ? handler->ViewerCommand(command, parameter) : 0;
}

} // namespace

// Keeps only the address, so the handler must outlive the holder. When a second holder throws, its
// destructor does not run and the first handler stays current.
CurrentHostHolder::CurrentHostHolder(HostServiceHandler& handler)
{
    if (g_handler != nullptr)
        throw std::logic_error("only one host may exist at a time");
    g_handler = &handler;
}

CurrentHostHolder::~CurrentHostHolder()
{
    // Clearing without a check is enough, since only a holder whose constructor succeeded gets
    // here. Pointers a plug-in still keeps then answer their failure values.
    g_handler = nullptr;
}

HostServiceHandler* CurrentServiceHandler()
{
    return g_handler;
}

// Needs no current handler, because the entries look it up at call time. It overwrites all sixteen
// pointers and nothing else, so a host that leaves some empty must clear them afterwards.
void FillServiceEntries(HostInfoRecord& record)
{
    record.ShowMenu = ShowMenuEntry;
    record.RunDialog = RunDialogEntry;
    record.ShowMessageBox = ShowMessageBoxEntry;
    record.LangString = LangStringEntry;
    record.PanelCommand = PanelCommandEntry;
    record.SaveScreenArea = SaveScreenEntry;
    record.RestoreScreenArea = RestoreScreenEntry;
    record.OpenViewer = OpenViewerEntry;
    record.CodeTableQuery = CodeTableQueryEntry;
    record.ScreenText = ScreenTextEntry;
    record.EditorCommand = EditorCommandEntry;
    record.AdvancedCommand = AdvancedCommandEntry;
    record.RunDialogEx = RunDialogExEntry;
    record.DialogSendMessage = DialogSendMessageEntry;
    record.DialogDefaultHandler = DialogDefaultHandlerEntry;
    record.ViewerCommand = ViewerCommandEntry;
}
