// The fixture of the administration and configuration tests: the panel
// fixture with a registry of the test's own, no network unless the test
// sets one up, and an empty console input at the end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DialogItemNames.h"
#include "PanelFixture.h"

// A small tree for PlatformSetNetwork, written as tests read it.
struct NetworkNodeSpec
{
    LONG Parent;
    bool Container;
    DWORD Type;            // RESOURCETYPE_PRINT or _DISK for shares
    std::string RemoteName;
};

class AdminTest : public PanelTest
{
protected:
    // The language text of a message, as the host holds it.
    const std::string& Text(Msg message) { return Host().Text(MessageNumber(message)); }

    void SetUp() override
    {
        m_registry = TestScratchDirectory() + "/admin-registry.txt";
        std::filesystem::remove(m_registry);
        ASSERT_TRUE(PlatformSetRegistryFile(m_registry.c_str()));
        PlatformSetNetwork(nullptr, 0);
        FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
        PanelTest::SetUp();
    }

    void TearDown() override
    {
        PanelTest::TearDown();
        FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
        PlatformSetNetwork(nullptr, 0);
        PlatformSetRegistryFile(nullptr);
    }

    static void SetNetwork(const std::vector<NetworkNodeSpec>& nodes)
    {
        std::vector<PLATFORM_NETWORK_RESOURCE> tree;
        for (const NetworkNodeSpec& node : nodes) {
            PLATFORM_NETWORK_RESOURCE resource = {};
            resource.Parent = node.Parent;
            resource.Resource.dwScope = RESOURCE_GLOBALNET;
            resource.Resource.dwType = node.Container ? RESOURCETYPE_ANY : node.Type;
            resource.Resource.dwDisplayType = node.Container ? RESOURCEDISPLAYTYPE_SERVER : RESOURCEDISPLAYTYPE_SHARE;
            resource.Resource.dwUsage = node.Container ? RESOURCEUSAGE_CONTAINER : RESOURCEUSAGE_CONNECTABLE;
            resource.Resource.lpRemoteName = const_cast<char*>(node.RemoteName.c_str());
            resource.Resource.lpProvider = const_cast<char*>("Test Network");
            tree.push_back(resource);
        }
        ASSERT_TRUE(PlatformSetNetwork(tree.data(), static_cast<DWORD>(tree.size())));
    }

    // Key-down events as the console queues them for the plug-in.
    static void TypeKeys(const std::vector<WORD>& keys)
    {
        std::vector<INPUT_RECORD> events;
        for (WORD key : keys) {
            INPUT_RECORD event = {};
            event.EventType = KEY_EVENT;
            event.Event.KeyEvent.bKeyDown = TRUE;
            event.Event.KeyEvent.wRepeatCount = 1;
            event.Event.KeyEvent.wVirtualKeyCode = key;
            events.push_back(event);
        }
        ASSERT_TRUE(PlatformQueueConsoleInput(events.data(), static_cast<DWORD>(events.size())));
    }

    // The virtual keys of the key-down events still waiting.
    static std::vector<WORD> WaitingKeys()
    {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD count = 0;
        GetNumberOfConsoleInputEvents(input, &count);
        std::vector<INPUT_RECORD> events(count + 1);
        DWORD read = 0;
        PeekConsoleInputA(input, events.data(), count, &read);
        std::vector<WORD> keys;
        for (DWORD index = 0; index < read; ++index)
            keys.push_back(events[index].Event.KeyEvent.wVirtualKeyCode);
        return keys;
    }

    // The texts of the notices (boxes without buttons) shown so far.
    std::vector<std::vector<std::string>> Notices()
    {
        std::vector<std::vector<std::string>> notices;
        for (const MessageBoxRecord& box : Host().MessageBoxes())
            if (box.IsNotice())
                notices.push_back(box.Lines);
        return notices;
    }

    // The texts of a printer the tests look at, copied out of the
    // spooler's record; nullopt when there is no such printer.
    struct PrinterTexts
    {
        std::string Comment, Port, Driver, Processor;
    };
    static std::optional<PrinterTexts> PrinterTextsOf(const std::string& name)
    {
        return ReadPrinterRecord(name, [](const PRINTER_INFO_2A& record) {
            auto text = [](const char* value) { return std::string(value ? value : ""); };
            return PrinterTexts{text(record.pComment), text(record.pPortName), text(record.pDriverName),
                                text(record.pPrintProcessor)};
        });
    }

    // The printers and connections of the spooler, by name, local first.
    static std::vector<std::string> SpoolerPrinters()
    {
        std::vector<std::string> names;
        for (DWORD kind : {PRINTER_ENUM_LOCAL, PRINTER_ENUM_CONNECTIONS}) {
            DWORD needed = 0, returned = 0;
            EnumPrintersA(kind, nullptr, 2, nullptr, 0, &needed, &returned);
            std::vector<BYTE> buffer(needed + 1);
            if (EnumPrintersA(kind, nullptr, 2, buffer.data(), needed, &needed, &returned))
                for (DWORD index = 0; index < returned; ++index)
                    names.push_back(reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())[index].pPrinterName);
        }
        return names;
    }

    // The network printers found stay for the life of the library: with
    // the panel closed, exactly the list's one block is left in the
    // plug-in's heap, which the unload frees.
    void AcceptKeptNetworkList()
    {
        Host().CloseAllPanels();
        EXPECT_EQ(PlatformAllHeapsLiveBlocks(), Host().HeapBaseline() + 1);
        Host().ResetHeapBaseline();
    }

    static std::string SettingsPath() { return HostOptions().RootKey + "\\Quillet\\"; }

    static std::string StoredValue(const std::string& path, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "(no key)";
        char value[2048] = {};
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? std::string(value) : "(none)";
    }

private:
    std::string m_registry;
};
