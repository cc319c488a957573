// The network provider of the Linux layer: WNetOpenEnumA,
// WNetEnumResourceA and WNetCloseEnum over a model of a small network, kept
// in the embedded spooler's job store (SpoolerNetwork.h).
//
// By default there is no network at all and WNetOpenEnumA fails with
// ERROR_NO_NETWORK, as on a machine without one. Tests (and the demo) set
// up a tree of containers (networks, domains, servers) and shares; the
// enumeration walks it one container at a time as the Windows provider
// does, reading on in as many calls as the caller's buffer needs until
// ERROR_NO_MORE_ITEMS. A container may answer slowly: the first read of it
// waits as long as it says. The spooler looks there when a printer
// connection is added.

#include "SpoolerControl.h"
#include "SpoolerFaults.h"
#include "SpoolerNetwork.h"
#include "SpoolerRecordPacker.h"
#include "SpoolerText.h"
#include "kernel/ExceptionErrors.h"

#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using NetworkNode = NetworkResource;

// An open enumeration: the resources it lists, taken when it was opened,
// and how far the caller has read.
struct NetworkEnumeration
{
    std::vector<NetworkNode> Resources;
    size_t Next = 0;
    DWORD DelayMs = 0;   // the container's, until its first read
};

const size_t ResourceTextOffsets[] = {
    offsetof(NETRESOURCEA, lpLocalName),
    offsetof(NETRESOURCEA, lpRemoteName),
    offsetof(NETRESOURCEA, lpComment),
    offsetof(NETRESOURCEA, lpProvider),
};
const RecordLayout ResourceLayout = {sizeof(NETRESOURCEA), ResourceTextOffsets, std::size(ResourceTextOffsets)};

constexpr DWORD KnownUsage = RESOURCEUSAGE_CONNECTABLE | RESOURCEUSAGE_CONTAINER | 0x00000010 /* attached */;

std::mutex g_mutex;
std::unordered_set<NetworkEnumeration*> g_enumerations;

SpoolerText TextOf(const char* text)
{
    return text ? SpoolerText(text) : std::nullopt;
}

char* PointerTo(const SpoolerText& text)
{
    return text ? const_cast<char*>(text->c_str()) : nullptr;
}

NETRESOURCEA RecordOf(const NetworkNode& node)
{
    NETRESOURCEA record = {};
    record.dwScope = node.Scope;
    record.dwType = node.Type;
    record.dwDisplayType = node.DisplayType;
    record.dwUsage = node.Usage;
    record.lpLocalName = PointerTo(node.LocalName);
    record.lpRemoteName = PointerTo(node.RemoteName);
    record.lpComment = PointerTo(node.Comment);
    record.lpProvider = PointerTo(node.Provider);
    return record;
}

DWORD Report(DWORD error)
{
    if (error != NO_ERROR)
        SetLastError(error);
    return error;
}

DWORD OpenEnumeration(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource, HANDLE* enumeration)
{
    if (enumeration == nullptr)
        return ERROR_INVALID_PARAMETER;
    *enumeration = nullptr;
    NetworkModel network;
    if (DWORD error = ReadNetworkModel(network))
        return error;
    if (!network)
        return ERROR_NO_NETWORK;
    if (type != RESOURCETYPE_ANY && type != RESOURCETYPE_DISK && type != RESOURCETYPE_PRINT)
        return ERROR_INVALID_PARAMETER;
    if (usage & ~KnownUsage)
        return ERROR_INVALID_PARAMETER;

    auto listing = std::make_unique<NetworkEnumeration>();
    switch (scope) {
    case RESOURCE_CONNECTED:
    case RESOURCE_REMEMBERED:
        // This provider keeps no connections of its own; printer
        // connections belong to the spooler.
        break;
    case RESOURCE_GLOBALNET:
    case RESOURCE_CONTEXT: {
        LONG container = -1;
        if (scope == RESOURCE_GLOBALNET && resource != nullptr) {
            if (resource->lpRemoteName == nullptr)
                return ERROR_INVALID_PARAMETER;
            const std::vector<NetworkNode>& nodes = *network;
            LONG found = -1;
            for (size_t index = 0; index < nodes.size() && found < 0; ++index)
                if (nodes[index].RemoteName && SameName(*nodes[index].RemoteName, resource->lpRemoteName))
                    found = static_cast<LONG>(index);
            if (found < 0)
                return ERROR_BAD_NETPATH;
            if (!nodes[static_cast<size_t>(found)].IsContainer())
                return ERROR_NOT_CONTAINER;
            container = found;
            listing->DelayMs = nodes[static_cast<size_t>(found)].DelayMs;
        }
        // Containers are listed whatever type is asked for: what is
        // asked for may lie inside them.
        for (const NetworkNode& node : *network) {
            if (node.Parent != container)
                continue;
            if (usage != 0 && !(node.Usage & usage))
                continue;
            if (type != RESOURCETYPE_ANY && !node.IsContainer() && node.Type != type)
                continue;
            listing->Resources.push_back(node);
        }
        break;
    }
    default:
        return ERROR_INVALID_PARAMETER;
    }
    g_enumerations.insert(listing.get());
    *enumeration = listing.release();
    return NO_ERROR;
}

// Fills the buffer with as many of the next records as fit (and as were
// asked for), their texts after them.
DWORD EnumerateResources(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD size)
{
    auto found = g_enumerations.find(static_cast<NetworkEnumeration*>(handle));
    if (found == g_enumerations.end())
        return ERROR_INVALID_HANDLE;
    if (count == nullptr || size == nullptr || *count == 0)
        return ERROR_INVALID_PARAMETER;
    if (buffer == nullptr && *size != 0)
        return ERROR_INVALID_PARAMETER;
    NetworkEnumeration& listing = **found;
    DWORD wanted = *count;
    *count = 0;
    if (listing.Next == listing.Resources.size())
        return ERROR_NO_MORE_ITEMS;

    std::vector<NETRESOURCEA> records;
    uint64_t total = 0;
    for (size_t index = listing.Next; index < listing.Resources.size() && records.size() < wanted; ++index) {
        NETRESOURCEA record = RecordOf(listing.Resources[index]);
        uint64_t length = MeasureRecord(ResourceLayout, &record);
        if (total + length > *size) {
            if (records.empty()) {
                *size = static_cast<DWORD>(length);
                return ERROR_MORE_DATA;
            }
            break;
        }
        total += length;
        records.push_back(record);
    }
    PackRecords(ResourceLayout, records.data(), records.size(), static_cast<BYTE*>(buffer));
    listing.Next += records.size();
    *count = static_cast<DWORD>(records.size());
    return NO_ERROR;
}

DWORD CloseEnumeration(HANDLE handle)
{
    auto found = g_enumerations.find(static_cast<NetworkEnumeration*>(handle));
    if (found == g_enumerations.end())
        return ERROR_INVALID_HANDLE;
    delete *found;
    g_enumerations.erase(found);
    return NO_ERROR;
}

} // namespace

bool FindNetworkPrintShare(const NetworkModel& network, const char* remoteName, std::string& spelledName,
                           std::string& comment)
{
    if (!network || remoteName == nullptr)
        return false;
    for (const NetworkNode& node : *network)
        if (node.Type == RESOURCETYPE_PRINT && !node.IsContainer() && node.RemoteName &&
            SameName(*node.RemoteName, remoteName)) {
            spelledName = *node.RemoteName;
            comment = node.Comment.value_or("");
            return true;
        }
    return false;
}

WINBASEAPI DWORD WINAPI WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource,
                                      HANDLE* enumeration)
{
    try {
        if (DWORD injected = SpoolerInjectedFailure("WNetOpenEnumA"))
            return Report(injected);
        std::lock_guard<std::mutex> guard(g_mutex);
        return Report(OpenEnumeration(scope, type, usage, resource, enumeration));
    } catch (...) {
        return Report(CurrentExceptionError());
    }
}

WINBASEAPI DWORD WINAPI WNetEnumResourceA(HANDLE enumeration, LPDWORD count, LPVOID buffer, LPDWORD size)
{
    try {
        if (DWORD injected = SpoolerInjectedFailure("WNetEnumResourceA"))
            return Report(injected);
        // A slow container keeps its caller waiting on the first read, without
        // holding up the other enumerations.
        DWORD delay = 0;
        {
            std::lock_guard<std::mutex> guard(g_mutex);
            auto found = g_enumerations.find(static_cast<NetworkEnumeration*>(enumeration));
            if (found != g_enumerations.end())
                delay = std::exchange((*found)->DelayMs, 0);
        }
        if (delay != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::lock_guard<std::mutex> guard(g_mutex);
        return Report(EnumerateResources(enumeration, count, buffer, size));
    } catch (...) {
        return Report(CurrentExceptionError());
    }
}

WINBASEAPI DWORD WINAPI WNetCloseEnum(HANDLE enumeration)
{
    try {
        if (DWORD injected = SpoolerInjectedFailure("WNetCloseEnum"))
            return Report(injected);
        std::lock_guard<std::mutex> guard(g_mutex);
        return Report(CloseEnumeration(enumeration));
    } catch (...) {
        return Report(CurrentExceptionError());
    }
}

// --- Controls ------------------------------------------------------------------

WINBASEAPI BOOL WINAPI PlatformSetNetwork(const PLATFORM_NETWORK_RESOURCE* resources, DWORD count)
{
    if (resources == nullptr) {
        if (DWORD error = WriteNetworkModel(std::nullopt)) {
            SetLastError(error);
            return FALSE;
        }
        return TRUE;
    }
    std::vector<NetworkNode> nodes;
    nodes.reserve(count);
    for (DWORD index = 0; index < count; ++index) {
        const PLATFORM_NETWORK_RESOURCE& given = resources[index];
        LONG parent = given.Parent;
        if (parent < -1 || parent >= static_cast<LONG>(index) ||
            (parent >= 0 && !nodes[static_cast<size_t>(parent)].IsContainer())) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const NETRESOURCEA& record = given.Resource;
        nodes.push_back({parent, record.dwScope, record.dwType, record.dwDisplayType, record.dwUsage, given.DelayMs,
                         TextOf(record.lpLocalName), TextOf(record.lpRemoteName), TextOf(record.lpComment),
                         TextOf(record.lpProvider)});
    }
    if (DWORD error = WriteNetworkModel(nodes)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI void WINAPI PlatformSetDemoNetwork(void)
{
    WriteNetworkModel(DemoNetwork());
}

WINBASEAPI DWORD WINAPI PlatformOpenNetworkEnumerations(void)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return static_cast<DWORD>(g_enumerations.size());
}
