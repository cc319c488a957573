// The printer menu against the embedded spooler, the platform registry and
// the recording host: which entries it lists, which one it opens on, what
// it returns and what it remembers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "LanguageMessages.h"
#include "PlatformControl.h"
#include "PrinterSelection.h"
#include "RecordingHost.h"
#include "SettingsStore.h"
#include "spooler/SpoolerControl.h"

namespace {

using recording::g_state;

constexpr const char* ScratchRoot = "Software\\QuilletSelectionTest";
constexpr const char* MenuTitle = "Where to print";

std::string DefaultPath()
{
    return SettingsRoot + "DEFAULT";
}

void DeleteSettings()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(ScratchRoot) + "\\Quillet\\DEFAULT").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(ScratchRoot) + "\\Quillet").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, ScratchRoot);
}

// "Last printer" as the registry holds it; nullopt when it is not there.
std::optional<std::string> StoredLastPrinter()
{
    std::string text;
    if (!ReadSettingText(HKEY_CURRENT_USER, DefaultPath(), "Last printer", text))
        return std::nullopt;
    return text;
}

void StoreLastPrinter(const std::string& name)
{
    WriteSettingText(HKEY_CURRENT_USER, DefaultPath(), "Last printer", name);
}

// Adds printers (Windows code page) in order; a comment of commentLength
// characters makes each record that much larger.
void AddPrinters(const std::vector<std::string>& names, size_t commentLength = 0)
{
    std::string comment(commentLength, 'c');
    for (const std::string& name : names) {
        std::string printerName = name, driver = "Generic / Text Only";
        PRINTER_INFO_2A record = {};
        record.pPrinterName = &printerName[0];
        record.pDriverName = &driver[0];
        record.pComment = commentLength ? &comment[0] : nullptr;
        ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1)) << name << ": error " << GetLastError();
    }
}

std::vector<std::string> EntryTexts(const recording::MenuCall& menu)
{
    std::vector<std::string> texts;
    for (const MenuEntry& entry : menu.Entries)
        texts.push_back(recording::EntryText(entry));
    return texts;
}

// The index of the one highlighted entry; -1 for none, -2 for several.
int32_t Highlighted(const recording::MenuCall& menu)
{
    int32_t found = -1;
    for (size_t i = 0; i < menu.Entries.size(); ++i) {
        if (menu.Entries[i].IsSelected != 0)
            found = found == -1 ? static_cast<int32_t>(i) : -2;
    }
    return found;
}

class PrinterSelectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        recording::Install();
        recording::Text(Msg::PrintToMenuTitle) = MenuTitle;
        m_savedRoot = SettingsRoot;
        FormSettingsRoot(ScratchRoot);
        DeleteSettings();
        PlatformSetPlatformId(VER_PLATFORM_WIN32_NT);
        ASSERT_TRUE(PlatformSpoolerReset());
    }
    void TearDown() override
    {
        PlatformFailHeapAllocation(0);
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSetPlatformId(VER_PLATFORM_WIN32_NT);
        PlatformSpoolerReset();
        DeleteSettings();
        SettingsRoot = m_savedRoot;
        recording::Uninstall();
    }

    static std::string Choose() { return ChoosePrinter(LangString(Msg::PrintToMenuTitle)); }

private:
    std::string m_savedRoot;
};

const std::string LongPrefix(127, 'L');

struct HighlightCase
{
    const char* Name;
    std::vector<std::string> Printers;
    const char* DefaultPrinter;                 // null: none
    std::optional<std::string> LastPrinter;     // nullopt: no value
    int32_t Highlighted;
    int32_t MenuAnswer;
    std::string Result;
    std::optional<std::string> StoredAfter;
};

// The menu opens on the remembered printer (any letter case), else on the
// system's default printer, else on the first entry; only a choice is
// remembered.
TEST_F(PrinterSelectionTest, MenuOpensOnTheRememberedPrinter)
{
    const std::vector<std::string> three = {"Alpha", "Beta", "Gamma"};
    const HighlightCase cases[] = {
        {"last printer in other case", three, "Gamma", "bETA", 1, 1, "Beta", "Beta"},
        {"last printer removed", three, "Gamma", "Omega", 0, 2, "Gamma", "Gamma"},
        {"no last printer", three, "Gamma", std::nullopt, 2, 0, "Alpha", "Alpha"},
        {"neither", three, nullptr, std::nullopt, 0, 1, "Beta", "Beta"},
        {"empty last printer", three, "Beta", "", 1, 2, "Gamma", "Gamma"},
        {"escape", three, "Gamma", "Alpha", 0, -1, "", "Alpha"},
        {"escape, nothing remembered", three, "Beta", std::nullopt, 1, -1, "", std::nullopt},
        {"answer beyond the menu", three, nullptr, "Gamma", 2, 3, "", "Gamma"},
        // Names that show alike when cut to 127 characters are told apart
        // by their whole names, which are returned and remembered.
        {"equal cut names", {"Short", LongPrefix + "one", LongPrefix + "two"}, nullptr, LongPrefix + "two", 2, 1,
         LongPrefix + "one", LongPrefix + "one"},
        {"a cut name remembered", {"Short", LongPrefix + "one"}, nullptr, LongPrefix, 0, 1, LongPrefix + "one",
         LongPrefix + "one"},
    };
    for (const HighlightCase& c : cases) {
        ASSERT_TRUE(PlatformSpoolerReset());
        DeleteSettings();
        g_state.Menus.clear();
        AddPrinters(c.Printers);
        if (c.DefaultPrinter) {
            ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter(c.DefaultPrinter)) << c.Name;
        }
        if (c.LastPrinter)
            StoreLastPrinter(*c.LastPrinter);
        g_state.MenuAnswers.push_back(c.MenuAnswer);

        EXPECT_EQ(Choose(), c.Result) << c.Name;
        ASSERT_EQ(g_state.Menus.size(), 1u) << c.Name;
        EXPECT_EQ(Highlighted(g_state.Menus[0]), c.Highlighted) << c.Name;
        EXPECT_EQ(StoredLastPrinter(), c.StoredAfter) << c.Name;
        EXPECT_TRUE(g_state.Boxes.empty()) << c.Name;
    }
}

// The menu as the host receives it: the module's, centred, automatic hot
// keys, the caller's title and nothing else; plain entries in the
// spooler's order.
TEST_F(PrinterSelectionTest, MenuListsThePrintersPlainly)
{
    AddPrinters({"Gamma", "Alpha", "Beta"});
    g_state.MenuAnswers.push_back(-1);
    EXPECT_EQ(ChoosePrinter("Whose defaults"), "");
    ASSERT_EQ(g_state.Menus.size(), 1u);
    const recording::MenuCall& menu = g_state.Menus[0];
    EXPECT_EQ(menu.Module, recording::ModuleNumber);
    EXPECT_EQ(menu.X, -1);
    EXPECT_EQ(menu.Y, -1);
    EXPECT_EQ(menu.MaxHeight, 0);
    EXPECT_EQ(menu.Flags, 4u);
    EXPECT_EQ(menu.Title, "Whose defaults");
    EXPECT_FALSE(menu.HasBottom);
    EXPECT_FALSE(menu.HasHelp);
    EXPECT_FALSE(menu.HasBreakKeys);
    EXPECT_FALSE(menu.HasBreakCode);
    EXPECT_EQ(EntryTexts(menu), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    for (const MenuEntry& entry : menu.Entries) {
        EXPECT_EQ(entry.IsChecked, 0) << recording::EntryText(entry);
        EXPECT_EQ(entry.IsSeparator, 0) << recording::EntryText(entry);
    }
}

// A name longer than a menu entry is cut in the menu only: the whole name
// is returned and remembered, and opens the menu on it next time.
TEST_F(PrinterSelectionTest, LongNamesAreReturnedAndRememberedWhole)
{
    const std::string longName = std::string(120, 'L') + " and the rest of its name";
    const std::string twin = std::string(120, 'L') + " and another ending";
    AddPrinters({twin, longName});
    g_state.MenuAnswers.push_back(1);
    EXPECT_EQ(ChoosePrinter("Print to"), longName);
    ASSERT_EQ(g_state.Menus.size(), 1u);
    EXPECT_EQ(EntryTexts(g_state.Menus[0]), (std::vector<std::string>{twin.substr(0, 127), longName.substr(0, 127)}));
    EXPECT_EQ(StoredLastPrinter(), std::optional<std::string>(longName));

    g_state.MenuAnswers.push_back(-1);
    EXPECT_EQ(ChoosePrinter("Print to"), "");
    ASSERT_EQ(g_state.Menus.size(), 2u);
    EXPECT_EQ(Highlighted(g_state.Menus[1]), 1);
}

// One printer is taken without a menu and remembered, whatever was
// remembered before.
TEST_F(PrinterSelectionTest, OnePrinterIsTakenWithoutAMenu)
{
    for (const std::optional<std::string>& last : {std::optional<std::string>(), std::optional<std::string>("Gone")}) {
        DeleteSettings();
        if (last)
            StoreLastPrinter(*last);
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinters({"Solo"});
        EXPECT_EQ(Choose(), "Solo");
        EXPECT_EQ(StoredLastPrinter(), std::optional<std::string>("Solo"));
    }
    EXPECT_TRUE(g_state.Menus.empty());
    EXPECT_TRUE(g_state.Boxes.empty());
}

// Without printers a warning says so and nothing is remembered.
TEST_F(PrinterSelectionTest, NoPrinterIsAWarning)
{
    for (const std::optional<std::string>& last : {std::optional<std::string>(), std::optional<std::string>("Gone")}) {
        DeleteSettings();
        g_state.Boxes.clear();
        if (last)
            StoreLastPrinter(*last);
        EXPECT_EQ(Choose(), "");
        ASSERT_EQ(g_state.Boxes.size(), 1u);
        const recording::MessageBoxCall& box = g_state.Boxes[0];
        EXPECT_EQ(box.Flags, 1u);
        EXPECT_FALSE(box.HasHelp);
        EXPECT_EQ(box.Lines, (std::vector<std::string>{recording::UnsetText(Msg::PluginTitle),
                                                      recording::UnsetText(Msg::NoPrinterText),
                                                      recording::UnsetText(Msg::OkButton)}));
        EXPECT_EQ(box.ButtonCount, 1);
        EXPECT_EQ(StoredLastPrinter(), last);
    }
    EXPECT_TRUE(g_state.Menus.empty());
}

struct PlatformCase
{
    const char* Name;
    DWORD PlatformId;
    std::vector<std::string> Entries;   // empty: no menu
    std::string Result;
};

// Printer connections exist only on the Windows NT family; they follow the
// local printers and are remembered with their backslashes.
TEST_F(PrinterSelectionTest, ConnectionsOnlyOnWindowsNT)
{
    const PlatformCase cases[] = {
        {"NT", VER_PLATFORM_WIN32_NT, {"Local", "\\\\server\\laser"}, "\\\\server\\laser"},
        {"95 family", VER_PLATFORM_WIN32_WINDOWS, {}, "Local"},
    };
    for (const PlatformCase& c : cases) {
        ASSERT_TRUE(PlatformSpoolerReset());
        DeleteSettings();
        g_state.Menus.clear();
        AddPrinters({"\\\\server\\laser", "Local"});
        PlatformSetPlatformId(c.PlatformId);
        if (!c.Entries.empty())
            g_state.MenuAnswers.push_back(1);

        EXPECT_EQ(Choose(), c.Result) << c.Name;
        if (c.Entries.empty()) {
            EXPECT_TRUE(g_state.Menus.empty()) << c.Name;
        } else {
            ASSERT_EQ(g_state.Menus.size(), 1u) << c.Name;
            EXPECT_EQ(EntryTexts(g_state.Menus[0]), c.Entries) << c.Name;
        }
        EXPECT_EQ(StoredLastPrinter(), std::optional<std::string>(c.Result)) << c.Name;
    }
}

// Names are shown, compared, remembered and returned in the console code
// page (437 here), the spooler's in the Windows code page (1252).
TEST_F(PrinterSelectionTest, NamesAreInTheConsoleCodePage)
{
    ASSERT_TRUE(PlatformSetCodePages(437, 1252));
    AddPrinters({"Plain", "Drucker \xE4", "Imprimante \xE9"});
    StoreLastPrinter("Imprimante \x82");
    g_state.MenuAnswers.push_back(1);

    EXPECT_EQ(Choose(), "Drucker \x84");
    ASSERT_EQ(g_state.Menus.size(), 1u);
    EXPECT_EQ(EntryTexts(g_state.Menus[0]), (std::vector<std::string>{"Plain", "Drucker \x84", "Imprimante \x82"}));
    EXPECT_EQ(Highlighted(g_state.Menus[0]), 2);
    EXPECT_EQ(StoredLastPrinter(), std::optional<std::string>("Drucker \x84"));
}

// More printers than the customary enumeration buffer holds are all
// listed, the connections after them too.
TEST_F(PrinterSelectionTest, ManyPrintersAreAllListed)
{
    const std::vector<std::string> local = {"P1", "P2", "P3", "P4", "P5"};
    AddPrinters(local, 12000);
    AddPrinters({"\\\\big\\one", "\\\\big\\two"}, 30000);
    StoreLastPrinter("\\\\BIG\\two");
    g_state.MenuAnswers.push_back(4);

    EXPECT_EQ(Choose(), "P5");
    ASSERT_EQ(g_state.Menus.size(), 1u);
    EXPECT_EQ(EntryTexts(g_state.Menus[0]),
              (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "\\\\big\\one", "\\\\big\\two"}));
    EXPECT_EQ(Highlighted(g_state.Menus[0]), 6);
}

struct FailureCase
{
    const char* Name;
    DWORD PlatformId;
    DWORD FailingCall;                  // which EnumPrintersA call fails (0: none)
    std::vector<std::string> Local;
    size_t CommentLength;
    std::vector<std::string> Entries;   // of the menu; empty: none
    std::string Result;
    bool Reported;                      // the failure is reported, once
};

// A failing enumeration lists nothing and is reported with its error, once
// for the menu, and never taken for a machine without printers; the other
// one still lists its printers.
TEST_F(PrinterSelectionTest, FailedEnumerationsListNothing)
{
    const std::vector<std::string> four = {"A", "B", "C", "D"};
    const FailureCase cases[] = {
        {"local fails", VER_PLATFORM_WIN32_NT, 1, {"A", "B"}, 0, {}, "\\\\srv\\b", true},
        {"connections fail", VER_PLATFORM_WIN32_NT, 2, {"A", "B"}, 0, {"A", "B"}, "B", true},
        {"local fails, 95 family", VER_PLATFORM_WIN32_WINDOWS, 1, {"A", "B"}, 0, {}, "", true},
        // Too many for the first buffer, and the larger second try fails.
        {"larger retry fails", VER_PLATFORM_WIN32_NT, 2, four, 12000, {}, "\\\\srv\\b", true},
        {"larger retry, nothing fails", VER_PLATFORM_WIN32_NT, 0, four, 12000, {"A", "B", "C", "D", "\\\\srv\\b"},
         "B", false},
    };
    for (const FailureCase& c : cases) {
        ASSERT_TRUE(PlatformSpoolerReset());
        DeleteSettings();
        g_state.Menus.clear();
        g_state.Boxes.clear();
        AddPrinters(c.Local, c.CommentLength);
        AddPrinters({"\\\\srv\\b"});
        PlatformSetPlatformId(c.PlatformId);
        if (!c.Entries.empty())
            g_state.MenuAnswers.push_back(1);
        PlatformSpoolerFailCall("EnumPrintersA", c.FailingCall, ERROR_ACCESS_DENIED);

        EXPECT_EQ(Choose(), c.Result) << c.Name;
        if (c.Entries.empty()) {
            EXPECT_TRUE(g_state.Menus.empty()) << c.Name;
        } else {
            ASSERT_EQ(g_state.Menus.size(), 1u) << c.Name;
            EXPECT_EQ(EntryTexts(g_state.Menus[0]), c.Entries) << c.Name;
        }
        ASSERT_EQ(g_state.Boxes.size(), c.Reported ? 1u : 0u) << c.Name;
        if (c.Reported) {
            ASSERT_GE(g_state.Boxes[0].Lines.size(), 2u) << c.Name;
            EXPECT_EQ(g_state.Boxes[0].Lines[1], "Win32 Error.  Code: 5.") << c.Name;
        }
        PlatformSpoolerFailCall(nullptr, 0, 0);
    }
}

// No memory for the menu: the failure goes to the caller, the menu block
// is freed, no menu is shown and nothing is remembered.
TEST_F(PrinterSelectionTest, AllocationFailureLeavesNothing)
{
    AddPrinters({"A", "B", "C"});
    for (DWORD nth : {1u, 2u, 3u, 4u}) {
        PlatformFailHeapAllocation(nth);
        EXPECT_THROW(Choose(), SystemError) << "allocation " << nth;
        PlatformFailHeapAllocation(0);
    }
    EXPECT_TRUE(g_state.Menus.empty());
    EXPECT_EQ(StoredLastPrinter(), std::nullopt);
}

} // namespace
