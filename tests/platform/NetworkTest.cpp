// The network provider: no network by default, walking a tree of
// containers, records packed with their texts, buffers too small for one
// record, the end of an enumeration, filters and refusals; the network kept
// in the spooler's store, the same for every process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "SpoolerTestSupport.h"

namespace {

// The fixture adds no network by itself. A test that needs the small one calls SetUpNetwork first,
// and one that doesn't starts from the state with no network.
class Network : public PrivateSpooler
{
protected:
    // A small network: one domain, two servers, print and disk shares.
    void SetUpNetwork()
    {
        // Builds one row of the tree. The first argument is the index of the parent row in the
        // same array, or -1 for the top. A null comment stays null, which is not the same as an
        // empty one.
        auto resource = [](LONG parent, DWORD type, DWORD display, DWORD usage, const char* name,
                           const char* comment) {
            return PLATFORM_NETWORK_RESOURCE{
                parent, {RESOURCE_GLOBALNET, type, display, usage, nullptr, Writable(name), Writable(comment),
                         Writable("Test Network")}, 0};
        };
        // Rows refer to each other by position: OFFICE is row 0, ALPHA row 1 and BETA row 4, so
        // the two BETA printers carry parent 4. A row put in above BETA shifts these numbers, and
        // the parents must be changed with it. The empty comment on Colour and the null one on
        // Labels are different cases on purpose, as the first takes a byte in a packed record.
        const PLATFORM_NETWORK_RESOURCE tree[] = {
            resource(-1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER, "OFFICE", nullptr),
            resource(0, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, "\\\\ALPHA", "First"),
            resource(1, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, "\\\\ALPHA\\Laser",
                     "Laser on the second floor"),
            resource(1, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, "\\\\ALPHA\\Files",
                     nullptr),
            resource(0, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, "\\\\BETA", nullptr),
            resource(4, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, "\\\\BETA\\Colour",
                     ""),
            resource(4, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, "\\\\BETA\\Labels",
                     nullptr),
        };
        // A failed assertion here leaves only this helper, not the test that called it. The test
        // would run on without its network.
        ASSERT_TRUE(PlatformSetNetwork(tree, static_cast<DWORD>(std::size(tree))));
    }
};

// An enumeration closed with its holder.
class EnumerationHolder
{
public:
    // Runs when a failed ASSERT leaves the test early too, so no enumeration stays open behind it.
    // A refused open leaves the handle null and there is nothing to close.
    ~EnumerationHolder()
    {
        if (m_handle)
            WNetCloseEnum(m_handle);
    }
    // Meant for one open per holder: a second one would overwrite the first handle without closing
    // it.
    HANDLE* Out() { return &m_handle; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// The remote names of a container's resources, all read in one go.
std::vector<std::string> Names(DWORD type, LPNETRESOURCEA container)
{
    // A refused open comes back as a single entry such as "error 1222", so callers can compare
    // success and failure in the same way. A failed read after a good open gives an empty list,
    // just like an empty container.
    std::vector<std::string> names;
    EnumerationHolder listing;
    DWORD opened = WNetOpenEnumA(RESOURCE_GLOBALNET, type, 0, container, listing.Out());
    if (opened != NO_ERROR) {
        names.push_back("error " + std::to_string(opened));
        return names;
    }
    std::vector<BYTE> buffer(65536);
    // The count 0xFFFFFFFF asks for as many records as fit, and the size is in bytes and must
    // match the buffer. One read is made, so a container that needs more than 65536 bytes would
    // come back cut short.
    DWORD count = 0xFFFFFFFF, size = 65536;
    // The name pointers lead into the buffer, so each text is copied into a string before the
    // buffer goes.
    if (WNetEnumResourceA(listing.Get(), &count, buffer.data(), &size) == NO_ERROR)
        for (DWORD index = 0; index < count; ++index)
            names.push_back(reinterpret_cast<const NETRESOURCEA*>(buffer.data())[index].lpRemoteName);
    return names;
}

// Fills in just what is needed to open a container by name and leaves the rest zero. The usage
// says container even when the name is that of a share, so the refusal of a share has to come from
// the tree and not from this field. The name is kept as a pointer and must outlive the resource.
NETRESOURCEA Container(const char* name)
{
    NETRESOURCEA resource = {};
    resource.dwScope = RESOURCE_GLOBALNET;
    resource.dwUsage = RESOURCEUSAGE_CONTAINER;
    resource.lpRemoteName = Writable(name);
    return resource;
}

TEST_F(Network, WithoutANetworkThereIsNothingToOpen)
{
    // Starts as something other than null, so that the last check can tell that the failed open
    // cleared it.
    HANDLE listing = reinterpret_cast<HANDLE>(1);
    ArmLastError();
    EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, &listing),
              static_cast<DWORD>(ERROR_NO_NETWORK));
    // The error is both returned and left as the last error, and callers may look at either.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_NETWORK));
    EXPECT_EQ(listing, nullptr);
}

TEST_F(Network, TheNetworkIsKeptInTheSpoolersStoreForEveryProcess)
{
    // Set up by another process, and seen here without reading anew.
    EXPECT_EQ(Names(RESOURCETYPE_ANY, nullptr), std::vector<std::string>{"error " + std::to_string(ERROR_NO_NETWORK)});
    // The parent has already asked once and found no network, so an answer remembered from then
    // would show below. The child works on its own copy of the memory; its network can reach the
    // parent only through the store.
    pid_t child = fork();
    if (child == 0) {
        SetUpNetwork();
        // Failures recorded in the child are lost to the parent, so they travel as the exit
        // status. _exit ends the child at once, before it could go on to run the remaining tests a
        // second time.
        _exit(HasFailure() ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Waiting comes before the first look at the network, as the child may not have stored it yet.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so that is asked first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    NETRESOURCEA alpha = Container("\\\\ALPHA");
    const std::vector<std::string> shares{"\\\\ALPHA\\Laser", "\\\\ALPHA\\Files"};
    EXPECT_EQ(Names(RESOURCETYPE_ANY, &alpha), shares);

    // As a new process finds it; and a printer connection is made to it.
    Reload();
    EXPECT_EQ(Names(RESOURCETYPE_ANY, &alpha), shares);
    // The name is given in another case than the tree has it. The connection is then listed under
    // the network's own spelling.
    EXPECT_TRUE(AddPrinterConnectionA(Writable("\\\\alpha\\LASER")));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_CONNECTIONS), std::vector<std::string>{"\\\\ALPHA\\Laser"});

    // Emptying the spooler takes the network with it.
    ASSERT_TRUE(PlatformSpoolerReset());
    EXPECT_EQ(Names(RESOURCETYPE_ANY, nullptr), std::vector<std::string>{"error " + std::to_string(ERROR_NO_NETWORK)});
}

TEST_F(Network, EachContainerListsWhatItHoldsOfTheTypeAsked)
{
    SetUpNetwork();
    // The server is asked for in lower case and still has to be found as \\ALPHA.
    NETRESOURCEA office = Container("OFFICE"), alpha = Container("\\\\alpha"), beta = Container("\\\\BETA");
    struct Case
    {
        const char* Name;
        DWORD Type;
        LPNETRESOURCEA Container;
        std::vector<std::string> Expected;
    };
    // The type filters shares but lets containers through: OFFICE has the type ANY and is still
    // listed when printers are asked for. Listings go one level deep, so the domain gives its two
    // servers and none of their shares.
    const Case cases[] = {
        {"the top", RESOURCETYPE_PRINT, nullptr, {"OFFICE"}},
        {"a domain: containers whatever the type", RESOURCETYPE_PRINT, &office, {"\\\\ALPHA", "\\\\BETA"}},
        {"a server, print only", RESOURCETYPE_PRINT, &alpha, {"\\\\ALPHA\\Laser"}},
        {"a server, disk only", RESOURCETYPE_DISK, &alpha, {"\\\\ALPHA\\Files"}},
        {"a server, anything", RESOURCETYPE_ANY, &alpha, {"\\\\ALPHA\\Laser", "\\\\ALPHA\\Files"}},
        {"another server", RESOURCETYPE_PRINT, &beta, {"\\\\BETA\\Colour", "\\\\BETA\\Labels"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Names(test.Type, test.Container), test.Expected) << test.Name;
}

TEST_F(Network, RecordsComeFirstAndTheirTextsAfterThem)
{
    SetUpNetwork();
    NETRESOURCEA alpha = Container("\\\\ALPHA");
    EnumerationHolder listing;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &alpha, listing.Out()), NO_ERROR);
    PoisonedBuffer buffer(4096);
    DWORD count = 0xFFFFFFFF, size = 4096;
    ASSERT_EQ(WNetEnumResourceA(listing.Get(), &count, buffer.Data(), &size), NO_ERROR);
    ASSERT_EQ(count, 2u);
    const auto* records = reinterpret_cast<const NETRESOURCEA*>(buffer.Data());
    // Two records fill the start of the buffer as an array, so no text may begin before this
    // point.
    const char* textsBegin = buffer.Data() + 2 * sizeof(NETRESOURCEA);
    // Adds up the most the call may have written: the two records, then each text with its ending
    // zero. For this server the texts come to 14 + 26 + 13 for Laser and 14 + 13 for Files, 80
    // bytes in all.
    size_t used = 2 * sizeof(NETRESOURCEA);
    for (DWORD index = 0; index < count; ++index) {
        EXPECT_EQ(records[index].dwScope, static_cast<DWORD>(RESOURCE_GLOBALNET));
        EXPECT_EQ(records[index].dwDisplayType, static_cast<DWORD>(RESOURCEDISPLAYTYPE_SHARE));
        EXPECT_EQ(records[index].dwUsage, static_cast<DWORD>(RESOURCEUSAGE_CONNECTABLE));
        EXPECT_EQ(records[index].lpLocalName, nullptr);
        // A null text takes no room and is left out of the sum, as with the comment of Files.
        for (const char* text : {records[index].lpRemoteName, records[index].lpComment, records[index].lpProvider})
            if (text) {
                EXPECT_GE(text, textsBegin);
                used += std::strlen(text) + 1;
            }
    }
    EXPECT_EQ(records[0].dwType, static_cast<DWORD>(RESOURCETYPE_PRINT));
    EXPECT_STREQ(records[0].lpRemoteName, "\\\\ALPHA\\Laser");
    EXPECT_STREQ(records[0].lpComment, "Laser on the second floor");
    EXPECT_STREQ(records[0].lpProvider, "Test Network");
    EXPECT_EQ(records[1].dwType, static_cast<DWORD>(RESOURCETYPE_DISK));
    EXPECT_EQ(records[1].lpComment, nullptr);
    EXPECT_TRUE(buffer.UntouchedFrom(used));
    // A successful read leaves the size as it was passed in; it does not report the bytes used.
    EXPECT_EQ(size, 4096u);

    count = 0xFFFFFFFF;
    // The first read took both shares, so the end is reported by a call of its own, with a count
    // of zero.
    EXPECT_EQ(WNetEnumResourceA(listing.Get(), &count, buffer.Data(), &size), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(count, 0u);
}

TEST_F(Network, ABufferTooSmallForOneRecordAsksForMore)
{
    SetUpNetwork();
    NETRESOURCEA beta = Container("\\\\BETA");
    EnumerationHolder listing;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &beta, listing.Out()), NO_ERROR);
    // sizeof on a literal counts its ending zero, so the texts need 14 + 1 + 13 = 28 bytes after
    // the record. The empty comment is stored as a text of one byte.
    const DWORD first = sizeof(NETRESOURCEA) + sizeof("\\\\BETA\\Colour") + sizeof("") + sizeof("Test Network");

    PoisonedBuffer buffer(first);
    // One byte less than the first record needs. The refused call must report the full need in
    // size, hand out nothing and leave the buffer alone.
    DWORD count = 0xFFFFFFFF, size = first - 1;
    EXPECT_EQ(WNetEnumResourceA(listing.Get(), &count, buffer.Data(), &size), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, first);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(buffer.UntouchedFrom(0));

    // Room for exactly one: one comes, then the next, then the end.
    struct Step
    {
        DWORD Wanted;
        DWORD Size;
        DWORD Result;
        const char* Name;
    };
    // The refused read above must not have moved the enumeration on, so Colour still comes first.
    // That step asks for everything but has room for one record, and getting fewer than asked
    // still counts as success. Labels follows, then the end.
    const Step steps[] = {
        {0xFFFFFFFF, first, NO_ERROR, "\\\\BETA\\Colour"},
        {1, 4096, NO_ERROR, "\\\\BETA\\Labels"},
        {1, 4096, ERROR_NO_MORE_ITEMS, nullptr},
    };
    std::vector<char> room(4096);
    for (const Step& step : steps) {
        // The call writes to both values, so each step works on copies.
        DWORD wanted = step.Wanted, roomSize = step.Size;
        EXPECT_EQ(WNetEnumResourceA(listing.Get(), &wanted, room.data(), &roomSize), step.Result);
        // A step without a name expects no record, so the buffer is not looked at.
        if (step.Name) {
            EXPECT_EQ(wanted, 1u);
            EXPECT_STREQ(reinterpret_cast<const NETRESOURCEA*>(room.data())->lpRemoteName, step.Name);
        }
    }
}

TEST_F(Network, WrongArgumentsAreRefused)
{
    SetUpNetwork();
    NETRESOURCEA unknown = Container("\\\\GAMMA"), share = Container("\\\\ALPHA\\Laser");
    NETRESOURCEA nameless = Container(nullptr);
    struct Case
    {
        const char* Name;
        DWORD Scope, Type, Usage;
        LPNETRESOURCEA Resource;
        DWORD Error;
    };
    // Each case has one thing wrong. The last three pass no resource, which would open the top of
    // the network, so the refusal can come only from the scope, type or usage.
    const Case cases[] = {
        {"an unknown container", RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &unknown, ERROR_BAD_NETPATH},
        {"a share as a container", RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &share, ERROR_NOT_CONTAINER},
        {"a container without a name", RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &nameless, ERROR_INVALID_PARAMETER},
        {"an unknown scope", 9, RESOURCETYPE_ANY, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"an unknown type", RESOURCE_GLOBALNET, 7, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"an unknown usage", RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0x100, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& test : cases) {
        // Set to null anew for each case, so a handle left by one case can't be taken for the
        // result of the next.
        HANDLE listing = nullptr;
        EXPECT_EQ(WNetOpenEnumA(test.Scope, test.Type, test.Usage, test.Resource, &listing), test.Error)
            << test.Name;
        EXPECT_EQ(listing, nullptr) << test.Name;
    }

    // A value that no open returned. Reading and closing must both refuse it.
    HANDLE bogus = reinterpret_cast<HANDLE>(0x99);
    DWORD count = 1, size = 100;
    char room[100];
    EXPECT_EQ(WNetEnumResourceA(bogus, &count, room, &size), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WNetCloseEnum(bogus), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The connected scope is served, and empty: connections are the spooler's.
    EnumerationHolder connected;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_PRINT, 0, nullptr, connected.Out()), NO_ERROR);
    count = 0xFFFFFFFF;
    EXPECT_EQ(WNetEnumResourceA(connected.Get(), &count, room, &size), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(Network, OpenEnumerationsAreCountedAndTheTreeIsChecked)
{
    SetUpNetwork();
    // Plain handles and not holders, because the count is checked again after both are closed
    // within the test.
    HANDLE first = nullptr, second = nullptr;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, &first), NO_ERROR);
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, &second), NO_ERROR);
    // Two opens of the same container are two enumerations, each to be closed on its own.
    EXPECT_EQ(PlatformOpenNetworkEnumerations(), 2u);
    // An open enumeration keeps what it listed when the network changes.
    ASSERT_TRUE(PlatformSetNetwork(nullptr, 0));
    char room[256];
    DWORD count = 0xFFFFFFFF, size = sizeof room;
    EXPECT_EQ(WNetEnumResourceA(first, &count, room, &size), NO_ERROR);
    // The one record is OFFICE, listed at the open, although the network is gone by now.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(WNetCloseEnum(first), NO_ERROR);
    EXPECT_EQ(WNetCloseEnum(second), NO_ERROR);
    EXPECT_EQ(PlatformOpenNetworkEnumerations(), 0u);

    // Row 0 is a share at the top and row 1 is placed under it. Only a container may hold other
    // rows, so the tree is refused as a whole.
    PLATFORM_NETWORK_RESOURCE bad[2] = {};
    bad[0].Parent = -1;
    bad[0].Resource.dwUsage = RESOURCEUSAGE_CONNECTABLE;
    bad[1].Parent = 0;   // inside a share
    ArmLastError();
    EXPECT_FALSE(PlatformSetNetwork(bad, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A row that is its own parent could never be reached from the top.
    bad[1].Parent = 1;   // inside itself
    EXPECT_FALSE(PlatformSetNetwork(bad, 2));
}

TEST_F(Network, ArmedFailuresReachTheNetworkCalls)
{
    SetUpNetwork();
    // The armed failure is used up by the first open. The next one, made inside Names, goes
    // through and finds the network unchanged.
    PlatformSpoolerFailCall("WNetOpenEnumA", 1, ERROR_NO_NETWORK);
    HANDLE listing = nullptr;
    EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, &listing),
              static_cast<DWORD>(ERROR_NO_NETWORK));
    EXPECT_EQ(Names(RESOURCETYPE_PRINT, nullptr), std::vector<std::string>{"OFFICE"});
}

} // namespace

namespace {

// The demo network holds nested containers and one server that answers
// its first read late; the demo state brings it along.
TEST_F(Network, TheDemoNetworkHasASlowServer)
{
    ASSERT_TRUE(PlatformSpoolerCreateDemo());
    EXPECT_EQ(Names(RESOURCETYPE_PRINT, nullptr), std::vector<std::string>{"Demo Network"});
    // WORKGROUP is not among the top entries, yet it can be opened by its name alone, without
    // walking down to it.
    NETRESOURCEA workgroup = Container("WORKGROUP"), archive = Container("\\\\ARCHIVE");
    EXPECT_EQ(Names(RESOURCETYPE_PRINT, &workgroup),
              (std::vector<std::string>{"\\\\PRINTSERVER", "\\\\ARCHIVE", "\\\\FILESERVER"}));

    EnumerationHolder listing;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &archive, listing.Out()), NO_ERROR);
    std::vector<BYTE> buffer(4096);
    DWORD count = 0xFFFFFFFF, size = 4096;
    // The clock starts after the open, so the delay measured is that of the read. Only a lower
    // limit is checked, which a slow machine can't break, and the test takes two seconds or more.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(WNetEnumResourceA(listing.Get(), &count, buffer.data(), &size), NO_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<const NETRESOURCEA*>(buffer.data())->lpRemoteName, "\\\\ARCHIVE\\Old Laser");
}

// A container with more records than one buffer holds is read on, call
// after call, until there are no more.
TEST_F(Network, AContainerIsReadOnUntilNoMoreItems)
{
    std::vector<std::string> names;
    std::vector<PLATFORM_NETWORK_RESOURCE> tree;
    tree.push_back({-1, {RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER,
                         nullptr, Writable("\\\\BIG"), nullptr, nullptr}, 0});
    // All names are made before any pointer to them is taken in the next loop. Adding to the
    // vector can move its strings, and pointers taken earlier would then lead nowhere.
    for (int index = 0; index < 3000; ++index)
        names.push_back("\\\\BIG\\Printer " + std::to_string(index));
    for (const std::string& name : names)
        tree.push_back({0, {RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE,
                            RESOURCEUSAGE_CONNECTABLE, nullptr, Writable(name.c_str()), nullptr, nullptr}, 0});
    ASSERT_TRUE(PlatformSetNetwork(tree.data(), static_cast<DWORD>(tree.size())));

    NETRESOURCEA big = Container("\\\\BIG");
    EnumerationHolder listing;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &big, listing.Out()), NO_ERROR);
    // Too small for the 3000 records by design: at 32 bytes each, with 4-byte pointers, they
    // already need 96000 bytes before any text.
    std::vector<BYTE> buffer(65536);
    std::vector<std::string> read;
    int calls = 0;
    for (;;) {
        // Both values are set again for each call, since the call before has written to them.
        DWORD count = 0xFFFFFFFF, size = 65536;
        const DWORD result = WNetEnumResourceA(listing.Get(), &count, buffer.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // Any other error ends the test here instead of keeping the loop going for ever.
        ASSERT_EQ(result, NO_ERROR);
        ++calls;
        for (DWORD index = 0; index < count; ++index)
            read.push_back(reinterpret_cast<const NETRESOURCEA*>(buffer.data())[index].lpRemoteName);
    }
    EXPECT_GT(calls, 1);
    // The order is compared as well, so a record lost or given twice where one buffer ends and the
    // next begins would show.
    EXPECT_EQ(read, names);
}

} // namespace
