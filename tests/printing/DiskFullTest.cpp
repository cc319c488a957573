// Printing onto a full disk, through the command-line host in a process of
// its own: on a small file system the test mounts (a tmpfs, when it runs
// as root and mounting works) and under a file-size limit (setrlimit
// RLIMIT_FSIZE, which would end the host with SIGXFSZ if it did not ignore
// it). A small print, which the spooler holds in memory until the
// document ends, and a large one, whose writes meet the full disk midway,
// are both reported with ERROR_DISK_FULL; the host lives on, and the job
// is kept as an error with the bytes it got, not left spooling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandOutput.h"
#include "ScratchFolder.h"
#include "Win32.h"

namespace {

// The spooler holds the first 256 KB of a document in memory.
constexpr size_t SmallPrint = 128 * 1024;
constexpr size_t LargePrint = 2 * 1024 * 1024;
constexpr size_t FileSystemSize = 1024 * 1024;
constexpr size_t RoomLeft = 64 * 1024;
constexpr int FileSizeLimitBlocks = 64;   // of 1024 bytes, as ulimit -f counts

enum class Limit
{
    SmallFileSystem,
    FileSizeLimit,
};

std::string RunShell(const std::string& script)
{
    return CommandOutput("sh -c '" + script + "' 2>&1");
}

// Whether this process may mount a tmpfs in a mount namespace of its own.
bool CanMountSmallFileSystem(const std::string& folder)
{
    const std::string mountPoint = folder + "/probe";
    std::filesystem::create_directories(mountPoint);
    const std::string output = RunShell("unshare -m sh -c \"mount -t tmpfs -o size=64k tmpfs " + mountPoint +
                                        " && echo mounted\"");
    std::filesystem::remove(mountPoint);
    return output.find("mounted") != std::string::npos;
}

// Text lines of 99 characters up to about size bytes.
std::string TextOf(size_t size)
{
    std::string text;
    for (size_t line = 0; text.size() < size; ++line)
        text += std::string(98, static_cast<char>('a' + line % 26)) + "\n";
    return text;
}

// The status word the job store holds for the job of a document.
long JobStatus(const std::string& dump, const std::string& document)
{
    const size_t job = dump.find("Document=" + document + "\n");
    if (job == std::string::npos)
        return -1;
    const size_t status = dump.find("\nStatus=", job);
    return status == std::string::npos ? -1 : std::strtol(dump.c_str() + status + 8, nullptr, 10);
}

// Runs one print in a shell: the spooler's state made by the host's demo,
// then the disk filled (or the file size limited) and one file copied
// onto the demo's draft printer, then the store shown once there is room.
std::string PrintOntoFullDisk(const std::string& folder, Limit limit, const std::string& file)
{
    const std::string host = QUILLET_HOST_PROGRAM;
    std::string script = "cd " + folder + " && export QUILLET_REGISTRY=" + folder + "/registry.txt QUILLET_TEMP=" +
                         folder + " && ";
    std::string print = host + " --open --goto \"Draft Printer\" --key Enter --press Print --copy " + file;
    if (limit == Limit::SmallFileSystem) {
        script += "mkdir -p small && mount -t tmpfs -o size=" + std::to_string(FileSystemSize) +
                  " tmpfs small && export QUILLET_SPOOLER_DIR=" + folder + "/small/spooler && " + host +
                  " --demo >/dev/null && avail=$(df -B1 --output=avail small | tail -1) && "
                  "head -c $((avail - " +
                  std::to_string(RoomLeft) + ")) /dev/zero >small/filler; " + print +
                  "; echo \"host exit $?\"; rm -f small/filler; " + host + " --dump-spooler";
        return RunShell("unshare -m sh -c '\"'\"'" + script + "'\"'\"'");
    }
    script += "export QUILLET_SPOOLER_DIR=" + folder + "/spooler && " + host + " --demo >/dev/null && (ulimit -f " +
              std::to_string(FileSizeLimitBlocks) + "; " + print + "); echo \"host exit $?\"; " + host +
              " --dump-spooler";
    return RunShell(script);
}

TEST(DiskFullTest, ASmallAndALargePrintOntoAFullDiskAreReportedAndKeptAsErrors)
{
    const std::string root = TestScratchDirectory() + "/disk-full";
    std::filesystem::create_directories(root);
    const bool canMount = CanMountSmallFileSystem(root);
    if (!canMount)
        std::printf("[ note     ] no tmpfs can be mounted here: the file-size limit alone stands for a full disk\n");

    struct Case
    {
        Limit Kind;
        const char* Name;
        size_t Size;
    };
    const Case cases[] = {
        {Limit::SmallFileSystem, "small print, small file system", SmallPrint},
        {Limit::SmallFileSystem, "large print, small file system", LargePrint},
        {Limit::FileSizeLimit, "small print, file-size limit", SmallPrint},
        {Limit::FileSizeLimit, "large print, file-size limit", LargePrint},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Kind == Limit::SmallFileSystem && !canMount)
            continue;
        const std::string folder = root + "/" + std::to_string(index++);
        std::filesystem::create_directories(folder);
        const std::string file = "print.txt";
        std::ofstream(folder + "/" + file, std::ios::binary) << TextOf(c.Size);

        const std::string output = PrintOntoFullDisk(folder, c.Kind, file);

        // The host ends by itself (an exit status above 128 is a signal's).
        const size_t exit = output.find("host exit ");
        ASSERT_NE(exit, std::string::npos) << output;
        EXPECT_LT(std::strtol(output.c_str() + exit + 10, nullptr, 10), 128) << output;
        EXPECT_NE(output.find("[warning] WritePrinter failed\n    Win32 Error.  Code: 112.\n"), std::string::npos)
            << output;
        const long status = JobStatus(output, file);
        ASSERT_GE(status, 0) << "no job for the print\n" << output;
        EXPECT_EQ(status & JOB_STATUS_SPOOLING, 0) << output;
        EXPECT_NE(status & JOB_STATUS_ERROR, 0) << output;
    }
    std::filesystem::remove_all(root);
}

} // namespace
