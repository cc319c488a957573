// Printer shares of the network: the scan, the menu that offers them, and
// the connection to the one chosen.
//
// The scan walks the network one container at a time and can take long;
// each level shows its container in a message and looks for Esc before and
// after opening its enumeration, the only points where a scan can stop.
#include "NetworkPrinters.h"

#include <string_view>

#include "CodePageText.h"
#include "Host.h"
#include "KeyPending.h"
#include "Messages.h"
#include "TextRoutines.h"

TNetworkPrinterList NetworkPrinterList;

namespace {

// One container is read into a buffer of this size at a time; a container
// with more records is read in as many calls as it takes.
constexpr DWORD EnumerationBufferSize = 65536;
constexpr DWORD AsManyAsFit = 0xFFFFFFFF;

// Where the path of nested containers is joined.
const char* const PathSeparator = ":";

// Closes an open network enumeration on every way out.
class EnumerationHandle
{
public:
    EnumerationHandle() = default;
    ~EnumerationHandle()
    {
        if (m_handle != nullptr)
            WNetCloseEnum(m_handle);
    }
    EnumerationHandle(const EnumerationHandle&) = delete;
    EnumerationHandle& operator=(const EnumerationHandle&) = delete;

    HANDLE& Holder() { return m_handle; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// ReadContainer - goes through the records of one open enumeration, read
// until the network says there are no more (a container larger than the
// buffer is not cut off at its first buffer full). A record larger than
// the buffer makes the buffer grow to what the network asks for. Returns -1
// as soon as a level below was stopped by Esc.
int32_t ReadContainer(HANDLE enumeration, const std::string& containerPath)
{
    DWORD bufferSize = EnumerationBufferSize;
    BlockHolder<BYTE> buffer(bufferSize);
    for (;;) {
        DWORD count = AsManyAsFit;
        DWORD size = bufferSize;
        const DWORD error = WNetEnumResourceA(enumeration, &count, buffer.Get(), &size);
        if (error == ERROR_MORE_DATA && size > bufferSize) {
            ResizeBlock(buffer.Holder(), size);
            bufferSize = size;
            continue;
        }
        if (error != NO_ERROR)
            return 0;

        const auto* records = reinterpret_cast<const NETRESOURCEA*>(buffer.Get());
        for (DWORD index = 0; index < count; ++index) {
            const NETRESOURCEA& record = records[index];
            std::string name = ConsoleText(record.lpRemoteName);
            if (!containerPath.empty())
                name = containerPath + PathSeparator + name;
            if (record.dwScope == RESOURCE_GLOBALNET && (record.dwUsage & RESOURCEUSAGE_CONTAINER)) {
                if (EnumNetworkPrinters(&record, name) < 0)
                    return -1;
            } else if (record.dwType == RESOURCETYPE_PRINT) {
                AppendNetworkPrinter(record.lpRemoteName ? record.lpRemoteName : "");
            }
        }
    }
}

} // namespace

void TNetworkPrinterList::Clear()
{
    FreeBlock(Entries.Holder());
    Count = 0;
    FullNames.clear();
}

// EnumNetworkPrinters - the screen is saved before the level's message and
// restored when the level ends, so nested messages come off in turn.
int32_t EnumNetworkPrinters(const NETRESOURCEA* resource, const std::string& containerPath)
{
    if (KeyPending(KeyEscape))
        return -1;

    ScreenSave screen;
    ComposeMessage(MessagePlain, {LangString(Msg::PluginTitle), LangString(Msg::SearchingNetworkText), containerPath.c_str()}, {});

    EnumerationHandle enumeration;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, const_cast<NETRESOURCEA*>(resource),
                      &enumeration.Holder()) != NO_ERROR) {
        enumeration.Holder() = nullptr;
        return 0;
    }
    if (KeyPending(KeyEscape))
        return -1;
    return ReadContainer(enumeration.Get(), containerPath);
}

// AppendNetworkPrinter - the list's block grows by one entry; the full name
// is kept first, so that a failing resize leaves both as they were.
void AppendNetworkPrinter(const char* remoteName)
{
    TNetworkPrinterList& list = NetworkPrinterList;
    list.FullNames.emplace_back(remoteName ? remoteName : "");
    try {
        ResizeBlock(list.Entries.Holder(), (static_cast<size_t>(list.Count) + 1) * sizeof(MenuEntry));
    } catch (...) {
        list.FullNames.pop_back();
        throw;
    }
    MenuEntry& entry = list.Entries[static_cast<size_t>(list.Count)];
    CopyToField(entry.Text, sizeof entry.Text, ConsoleText(remoteName));
    ++list.Count;
}

// ChooseNetworkPrinter - a stopped scan still offers what it found; only an
// empty list or Ctrl+R scans (again).
bool ChooseNetworkPrinter(std::string& consoleName, std::string& windowsName)
{
    static const int32_t BreakKeys[] = {BreakKeyCtrlR, 0};
    TNetworkPrinterList& list = NetworkPrinterList;
    for (;;) {
        if (list.Count == 0)
            EnumNetworkPrinters(nullptr, std::string());
        if (list.Count == 0) {
            ComposeMessage(MessageWarning, {LangString(Msg::PluginTitle), LangString(Msg::NoNetworkPrinterText)}, {Msg::OkButton});
            return false;
        }

        int32_t breakCode = -1;
        const int32_t chosen = HostShowMenu(0, LangString(Msg::NetworkPrintersTitle), LangString(Msg::NetworkMenuBottom), nullptr, BreakKeys,
                                            &breakCode, list.Entries.Get(), list.Count);
        if (breakCode == 0) {
            list.Clear();
            continue;
        }
        if (chosen < 0 || chosen >= list.Count)
            return false;
        windowsName = list.FullNames[static_cast<size_t>(chosen)];
        consoleName = ConsoleText(windowsName.c_str());
        return true;
    }
}

// AddNetworkConnection - the spooler gets the share's name as the network
// spelled it, not the menu's console-code-page copy, so names outside
// ASCII and names longer than a menu text connect too.
int32_t AddNetworkConnection()
{
    std::string consoleName, windowsName;
    if (!ChooseNetworkPrinter(consoleName, windowsName))
        return 0;
    if (!AddPrinterConnectionA(&windowsName[0])) {
        ReportWin32Error("AddPrinterConnection");
        return 0;
    }
    return 1;
}
