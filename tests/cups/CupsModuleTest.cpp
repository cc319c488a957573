// The CUPS back-end is a module of its own, loaded only when it is
// chosen: a host on the embedded spooler never maps libcups, and a module
// that cannot be loaded fails every call with an error that names it.
// This program does not link the module, as the host does not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PanelFixture.h"
#include "LoopbackSocket.h"
#include "spooler/cups/CupsControl.h"

namespace {

// The libraries of this process whose file name holds the text.
std::vector<std::string> MappedLibraries(const std::string& text)
{
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(text, slash) != std::string::npos &&
            std::find(found.begin(), found.end(), line.substr(slash + 1)) == found.end())
            found.push_back(line.substr(slash + 1));
    }
    return found;
}

// The whole path of the first mapped file whose name holds the text.
std::string MappedPath(const std::string& text)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(text) != std::string::npos && line.find('/') != std::string::npos)
            return line.substr(line.find('/'));
    return std::string();
}

// What the process writes to stderr while it is held, caught in a file.
class StderrCatcher
{
public:
    explicit StderrCatcher(const std::string& path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrCatcher() { Restore(); }
    StderrCatcher(const StderrCatcher&) = delete;
    StderrCatcher& operator=(const StderrCatcher&) = delete;

    std::string Text()
    {
        Restore();
        std::ifstream file(m_path);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    std::string m_path;
    int m_saved = -1;
};

// The choice of back-end and of server for one case, put back after it.
class SpoolerChoice
{
public:
    SpoolerChoice(const char* backend, const std::string& server)
    {
        setenv(PLATFORM_SPOOLER_BACKEND_ENV, backend, 1);
        setenv("CUPS_SERVER", server.c_str(), 1);
    }
    ~SpoolerChoice()
    {
        unsetenv(PLATFORM_SPOOLER_BACKEND_ENV);
        unsetenv("CUPS_SERVER");
        PlatformCupsSetModulePath(nullptr);
    }
    SpoolerChoice(const SpoolerChoice&) = delete;
    SpoolerChoice& operator=(const SpoolerChoice&) = delete;
};

// A loopback port nobody listens on: connecting to it is refused at once.
std::string ClosedServer()
{
    int port = 0;
    {
        LoopbackSocket socket;
        port = socket.Port();
    }
    return "127.0.0.1:" + std::to_string(port);
}

DWORD EnumPrintersError()
{
    DWORD needed = 0, returned = 0;
    if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned))
        return ERROR_SUCCESS;
    return GetLastError();
}

DWORD OpenPrinterError()
{
    HANDLE printer = nullptr;
    if (OpenPrinterA(const_cast<char*>("Laser"), &printer, nullptr)) {
        ClosePrinter(printer);
        return ERROR_SUCCESS;
    }
    return GetLastError();
}

class CupsModuleTest : public PanelTest
{
};

TEST_F(CupsModuleTest, HostOnTheEmbeddedSpoolerNeverMapsLibcupsUntilCupsIsChosen)
{
    AddPrinters({"Office Laser"});
    OpenPanel();
    ASSERT_EQ(ItemNames(), (std::vector<std::string>{"..", "Office Laser"}));
    EXPECT_EQ(MappedLibraries("libcups"), std::vector<std::string>());
    EXPECT_EQ(MappedLibraries("libquillet-cups"), std::vector<std::string>());
    EXPECT_EQ(MappedLibraries("libquillet-platform").size(), 1u);

    // The same process choosing CUPS loads the module, and libcups with it.
    SpoolerChoice cups(PLATFORM_SPOOLER_BACKEND_CUPS, ClosedServer());
    EXPECT_EQ(EnumPrintersError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(MappedLibraries("libquillet-cups"), std::vector<std::string>{PLATFORM_CUPS_MODULE_FILE});
    EXPECT_EQ(MappedLibraries("libcups.so").size(), 1u);
}

TEST(CupsModule, ModuleThatCannotBeLoadedFailsEveryCallAndSaysOnceWhy)
{
    const std::string folder = TestScratchDirectory();
    const std::string notElf = folder + "/not-a-library.so";
    std::ofstream text(notElf);
    for (int line = 0; line < 20; ++line)
        text << "this is text, not a library\n";
    text.close();
    // A library that loads but is no back-end: the platform library itself.
    const std::string platform = MappedPath("libquillet-platform.so");
    ASSERT_FALSE(platform.empty());

    struct Case
    {
        std::string Path;
        DWORD Error;
        std::string Reason;   // what the loader's own words hold
    };
    const Case cases[] = {
        {folder + "/missing/" PLATFORM_CUPS_MODULE_FILE, ERROR_MOD_NOT_FOUND, "No such file or directory"},
        {notElf, ERROR_MOD_NOT_FOUND, "invalid ELF header"},
        {platform, ERROR_PROC_NOT_FOUND, "QuilletSpoolerModuleBackend"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Path);
        SpoolerChoice cups(PLATFORM_SPOOLER_BACKEND_CUPS, ClosedServer());
        PlatformCupsSetModulePath(test.Path.c_str());
        StderrCatcher caught(folder + "/stderr.txt");
        EXPECT_EQ(EnumPrintersError(), test.Error);
        EXPECT_EQ(OpenPrinterError(), test.Error);
        EXPECT_EQ(EnumPrintersError(), test.Error);
        const std::string text = caught.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("the CUPS back-end " + test.Path + ": "), std::string::npos) << text;
        EXPECT_NE(text.find(test.Reason), std::string::npos) << text;
        EXPECT_EQ(MappedLibraries("libquillet-cups"), std::vector<std::string>());
    }

    // Pointed back at the module beside the platform library, the next
    // call loads it and reaches for the server.
    SpoolerChoice cups(PLATFORM_SPOOLER_BACKEND_CUPS, ClosedServer());
    PlatformCupsSetModulePath(folder.c_str());
    {
        StderrCatcher caught(folder + "/stderr.txt");
        EXPECT_EQ(EnumPrintersError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    PlatformCupsSetModulePath(nullptr);
    EXPECT_EQ(EnumPrintersError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(MappedLibraries("libquillet-cups").size(), 1u);
}

} // namespace
