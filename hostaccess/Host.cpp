// The host: the copy of its startup record and typed access to its services.
#include "Host.h"

#include <cstddef>
#include <cstring>

HostInfoRecord HostInfo;

namespace {

// Record sizes of the hosts before the version query, and the version word
// each of them stands for (minor, major; build 0).
constexpr int32_t RecordSizeWithVersionQuery = 364;

constexpr uint32_t VersionWord(uint32_t major, uint32_t minor)
{
    return (major << 8) | minor;
}

// The record size as far as it was copied: never more than our record.
size_t CopiedSize()
{
    if (HostInfo.StructSize <= 0)
        return 0;
    return static_cast<size_t>(HostInfo.StructSize) < sizeof(HostInfoRecord)
               ? static_cast<size_t>(HostInfo.StructSize)
               : sizeof(HostInfoRecord);
}

// The service entry at offset, or null when the record does not reach it or
// the host left it empty. Older hosts pass shorter records; what lies beyond
// their size is not theirs to offer.
template <typename Service>
Service Entry(size_t offset, Service entry)
{
    if (offset + sizeof(Service) > CopiedSize())
        return nullptr;
    return entry;
}

#define HOST_ENTRY(field) Entry(offsetof(HostInfoRecord, field), HostInfo.field)

// Whether the character-table and screen-text services may be called: only
// from feature level 332 on. A record of 328 to 331 bytes reaches the
// table entry but stays below that level. The record size decides without
// asking the host, since every record of 364 bytes or more is far above it.
bool CodeTableLevel()
{
    return HostInfo.StructSize >= static_cast<int32_t>(HostLevelCodeTables);
}

// The version word from the host's advanced command 0, or 0 without it.
// Hosts hand it over either way: as the answer, or only in the out
// argument. What the host wrote there counts; the answer is taken when the
// argument was left at 0.
uint32_t QueryHostVersion()
{
    auto advanced = HOST_ENTRY(AdvancedCommand);
    if (advanced == nullptr)
        return 0;
    uint32_t version = 0;
    const uint32_t answer = static_cast<uint32_t>(advanced(HostInfo.ModuleNumber, 0, &version));
    return version != 0 ? version : answer;
}

} // namespace

// TakeHostInfo - copies the host's startup record into HostInfo.
//
// HostInfo is cleared first, then as many bytes are copied as the record's
// first field gives, at most the 372 bytes of our record; a null record or a
// size below 1 leaves HostInfo all zero. Entries beyond the host's size
// therefore stay empty and are never called.
void TakeHostInfo(const HostInfoRecord* record)
{
    std::memset(&HostInfo, 0, sizeof(HostInfo));
    if (record == nullptr || record->StructSize <= 0)
        return;
    size_t size = static_cast<size_t>(record->StructSize);
    if (size > sizeof(HostInfoRecord))
        size = sizeof(HostInfoRecord);
    std::memcpy(&HostInfo, record, size);
}

// HostVersion - the host version word: minor in bits 0-7, major in bits
// 8-15, build in bits 16-31.
//
// Asked of the host afresh (advanced command 0) when the record has that
// entry; otherwise derived from the record size: 324 gives 1.50, 332 1.52,
// 336 1.60, 364 1.66 and any other size 1.0, each with build 0.
uint32_t HostVersion()
{
    if (HOST_ENTRY(AdvancedCommand) != nullptr)
        return QueryHostVersion();
    switch (HostInfo.StructSize) {
    case 324:
        return VersionWord(1, 50);
    case 332:
        return VersionWord(1, 52);
    case 336:
        return VersionWord(1, 60);
    case 364:
        return VersionWord(1, 66);
    default:
        return VersionWord(1, 0);
    }
}

// HostLevel - the feature level of the host.
//
// The record size for records shorter than 364 bytes; otherwise 65536 plus
// the low 16 bits (major and minor) of the version the host reports now, so
// that host 1.70 gives 65536 + 326 whatever its build. A long record whose
// version entry is empty answers 0 for the version, giving 65536.
uint32_t HostLevel()
{
    if (HostInfo.StructSize < RecordSizeWithVersionQuery)
        return static_cast<uint32_t>(HostInfo.StructSize);
    return 65536 + (QueryHostVersion() & 0xFFFF);
}

// LangString - the text of a language message; "" when the host offers no
// language service or answers none. The text stays valid while the library
// is loaded.
const char* LangString(Msg message)
{
    auto service = HOST_ENTRY(LangString);
    if (service == nullptr)
        return "";
    const char* text = service(HostInfo.ModuleNumber, MessageNumber(message));
    return text != nullptr ? text : "";
}

// HostShowMessageBox - a message box without help topic: lines first, then
// the button texts. The chosen button from 0, or -1 (also without service).
int32_t HostShowMessageBox(uint32_t flags, const char* const* lines, int32_t lineCount, int32_t buttonCount)
{
    auto service = HOST_ENTRY(ShowMessageBox);
    if (service == nullptr)
        return -1;
    return service(HostInfo.ModuleNumber, flags, nullptr, lines, lineCount, buttonCount);
}

// HostShowMenu - a centred menu without height limit. The chosen index, or
// -1 when cancelled or without service (breakCode is then left as it was).
int32_t HostShowMenu(uint32_t flags, const char* title, const char* bottom, const char* helpTopic,
                     const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    auto service = HOST_ENTRY(ShowMenu);
    if (service == nullptr)
        return -1;
    return service(HostInfo.ModuleNumber, -1, -1, 0, flags, title, bottom, helpTopic, breakKeys, breakCode, items,
                   count);
}

// HostRunDialog - a centred dialog of width by height. The index of the item
// that closed it, or -1 when cancelled or without service.
int32_t HostRunDialog(int32_t width, int32_t height, const char* helpTopic, DialogItem* items, int32_t count)
{
    auto service = HOST_ENTRY(RunDialog);
    if (service == nullptr)
        return -1;
    return service(HostInfo.ModuleNumber, -1, -1, width, height, helpTopic, items, count);
}

// HostRunDialogEx - as HostRunDialog, with a handler the host calls while
// the dialog runs. -1 when cancelled or without service.
int32_t HostRunDialogEx(int32_t width, int32_t height, const char* helpTopic, DialogItem* items, int32_t count,
                        DialogHandler handler)
{
    auto service = HOST_ENTRY(RunDialogEx);
    if (service == nullptr)
        return -1;
    return service(HostInfo.ModuleNumber, -1, -1, width, height, helpTopic, items, count, 0, 0, handler, 0);
}

// HostDialogSendMessage - a message to a running dialog; 0 without service.
intptr_t HostDialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    auto service = HOST_ENTRY(DialogSendMessage);
    if (service == nullptr)
        return 0;
    return service(dialog, message, param1, param2);
}

// HostDialogDefaultHandler - the host's own answer to a dialog message; 0
// without service.
intptr_t HostDialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    auto service = HOST_ENTRY(DialogDefaultHandler);
    if (service == nullptr)
        return 0;
    return service(dialog, message, param1, param2);
}

// HostPanelCommand - a panel command on panel (ActivePanel for the active
// one). The host's answer, or 0 without service.
int32_t HostPanelCommand(HANDLE panel, int32_t command, void* parameter)
{
    auto service = HOST_ENTRY(PanelCommand);
    if (service == nullptr)
        return 0;
    return service(panel, command, parameter);
}

// HostOpenViewer - shows a file in the host's viewer over the whole screen
// and returns when the user leaves it. 0 without service.
int32_t HostOpenViewer(const char* fileName, const char* title)
{
    auto service = HOST_ENTRY(OpenViewer);
    if (service == nullptr)
        return 0;
    return service(fileName, title, 0, 0, -1, -1, 1);
}

// HostCodeTableQuery - fills record with host table number table; a
// non-negative answer when the table exists, -1 without service or below
// feature level 332.
int32_t HostCodeTableQuery(int32_t table, CodeTableRecord* record)
{
    auto service = HOST_ENTRY(CodeTableQuery);
    if (service == nullptr || !CodeTableLevel())
        return -1;
    return service(table, record, sizeof(CodeTableRecord));
}

// HostDetectCodeTable - the host table the text is in, negative when none
// fits, without service or below feature level 332. At most 16384 bytes are
// looked at.
int32_t HostDetectCodeTable(const char* text, int32_t length)
{
    constexpr int32_t DetectionLimit = 16384;
    auto service = HOST_ENTRY(CodeTableQuery);
    if (service == nullptr || !CodeTableLevel())
        return -1;
    return service(CodeTableDetect, const_cast<char*>(text), length < DetectionLimit ? length : DetectionLimit);
}

// HostFlushScreen - has the host show pending screen output; nothing below
// feature level 332.
void HostFlushScreen()
{
    auto service = HOST_ENTRY(ScreenText);
    if (service != nullptr && CodeTableLevel())
        service(0, 0, 0, nullptr);
}

// HostEditorCommand - a command to the current editor; 0 without service.
int32_t HostEditorCommand(int32_t command, void* parameter)
{
    auto service = HOST_ENTRY(EditorCommand);
    if (service == nullptr)
        return 0;
    return service(command, parameter);
}

// HostViewerCommand - a command to the current viewer; 0 without service.
int32_t HostViewerCommand(int32_t command, void* parameter)
{
    auto service = HOST_ENTRY(ViewerCommand);
    if (service == nullptr)
        return 0;
    return service(command, parameter);
}

// HostHasViewer - whether the record holds the viewer command.
bool HostHasViewer()
{
    return HOST_ENTRY(ViewerCommand) != nullptr;
}

// ScreenSave - saves the whole screen when the host can and restores it when
// the holder goes; without the services nothing is saved or restored.
ScreenSave::ScreenSave()
{
    auto save = HOST_ENTRY(SaveScreenArea);
    if (save != nullptr && HOST_ENTRY(RestoreScreenArea) != nullptr)
        m_screen = save(0, 0, -1, -1);
}

ScreenSave::~ScreenSave()
{
    auto restore = HOST_ENTRY(RestoreScreenArea);
    if (m_screen != nullptr && restore != nullptr)
        restore(m_screen);
}
