// Files that are no regular files: a FIFO opens at once and reads as a
// Windows pipe does, sockets and devices are refused; nothing here waits
// for ever. The results are Wine's for the same FIFO and socket reached
// through its Z: drive (a FIFO: type pipe, reads of what has come, TRUE with
// 0 bytes at the end, no position; a socket: ERROR_NO_SUCH_DEVICE); the
// devices Wine would read without end are refused. Linux only: a Windows
// program cannot make a FIFO.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Conformance.h"
#include "ScratchFolder.h"

namespace {

// A file handle closed with its holder.
class FileHolder
{
public:
    explicit FileHolder(HANDLE handle) : m_handle(handle) {}
    ~FileHolder()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// A descriptor closed with its holder.
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_descriptor; }
    void Close()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor;
};

// A writer of a FIFO in a process of its own: it opens the FIFO, writes
// the first part, waits for a byte on its go pipe, writes the second part
// and exits. Stopped by its pid when the holder goes, whatever happened.
class FifoWriter
{
public:
    FifoWriter(const std::string& fifo, const std::string& first, const std::string& second)
    {
        int go[2];
        if (::pipe(go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(go[0]);
            ::close(go[1]);
            return;
        }
        if (m_pid == 0) {
            // Ends with the test program, should that be stopped midway.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(go[1]);
            const int out = ::open(fifo.c_str(), O_WRONLY);
            if (out < 0)
                ::_exit(1);
            (void)!::write(out, first.data(), first.size());
            char byte = 0;
            (void)!::read(go[0], &byte, 1);
            (void)!::write(out, second.data(), second.size());
            ::_exit(0);
        }
        ::close(go[0]);
        m_go = go[1];
    }
    ~FifoWriter()
    {
        if (m_go >= 0)
            ::close(m_go);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    // Lets the writer send its second part and end.
    void Go()
    {
        const char byte = 1;
        (void)!::write(m_go, &byte, 1);
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
};

class SpecialFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = TestScratchDirectory() + "/special-" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        // A test that fails must not wait for ever: the whole program ends.
        ::alarm(60);
    }
    void TearDown() override
    {
        ::alarm(0);
        std::filesystem::remove_all(m_folder);
    }

    std::string MakeFifo(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    std::string m_folder;
};

HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// One ReadFile into a large buffer: the bytes it gave.
std::string ReadOnce(HANDLE file, BOOL& result)
{
    char buffer[4096];
    DWORD read = 12345;
    result = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    return std::string(buffer, read);
}

TEST_F(SpecialFiles, AFifoWithoutAWriterOpensAtOnceAndIsAtItsEnd)
{
    const std::string fifo = MakeFifo("fifo");
    ArmLastError();
    FileHolder file(OpenForReading(fifo));
    ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 0u);
    BOOL result = FALSE;
    ArmLastError();
    EXPECT_EQ(ReadOnce(file.Get(), result), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(GetFileSize(file.Get(), nullptr), 0u);
    ArmLastError();
    EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST_F(SpecialFiles, AFifoReadsWhatItsWriterHasSentThenItsEnd)
{
    const std::string fifo = MakeFifo("fifo");
    FifoWriter writer(fifo, "first part\n", "second\n");
    // The writer's open waits for a reader: ours must not wait for it.
    FileHolder file(OpenForReading(fifo));
    ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
    BOOL result = FALSE;
    // Until the writer has opened it, the FIFO may read as ended: wait for it.
    std::string first;
    for (int tries = 0; first.empty() && tries < 500; ++tries) {
        first = ReadOnce(file.Get(), result);
        if (first.empty())
            ::usleep(10000);
    }
    EXPECT_EQ(first, "first part\n") << "a pipe's read ends with what has come";
    writer.Go();
    EXPECT_EQ(ReadOnce(file.Get(), result), "second\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(ReadOnce(file.Get(), result), "");
    EXPECT_TRUE(result) << "a writer gone is the end, as Wine reads a FIFO";
}

TEST_F(SpecialFiles, AFifoOpensForWritingOnlyWithAReader)
{
    const std::string fifo = MakeFifo("fifo");
    ArmLastError();
    EXPECT_EQ(CreateFileA(fifo.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));

    Descriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_GE(reader.Get(), 0);
    FileHolder file(CreateFileA(fifo.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.Get(), "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    char buffer[8] = {};
    EXPECT_EQ(::read(reader.Get(), buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(SpecialFiles, SocketsAndDevicesAreRefusedForEveryAccess)
{
    // A socket's path must fit its address (108 bytes): a short folder of its own.
    const ScratchFolder socketFolder = ScratchFolder::Unique("socket");
    ASSERT_TRUE(socketFolder.Made());
    const std::string socketPath = socketFolder.Path() + "/socket";
    Descriptor socketFile(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_GE(socketFile.Get(), 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socketFile.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case
    {
        std::string Path;
        DWORD Error;
    };
    const Case cases[] = {
        {socketPath, ERROR_NO_SUCH_DEVICE},
        {"/dev/zero", ERROR_ACCESS_DENIED},   // would never end
        {"/dev/null", ERROR_ACCESS_DENIED},
        {"/dev/tty", ERROR_ACCESS_DENIED},    // would wait for a person, or has no terminal
    };
    const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    for (const Case& test : cases) {
        struct stat status = {};
        if (::stat(test.Path.c_str(), &status) != 0)
            continue;   // a device this machine does not have
        for (DWORD access : accesses) {
            SCOPED_TRACE(test.Path + " access " + std::to_string(access));
            ArmLastError();
            EXPECT_EQ(CreateFileA(test.Path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                      INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), test.Error);
        }
    }
}

} // namespace
