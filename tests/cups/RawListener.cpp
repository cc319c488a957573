#include "RawListener.h"

#include <cerrno>
#include <cstdio>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Backlog = 16;
constexpr size_t ReadSize = 256 * 1024;

} // namespace

RawListener::RawListener(std::string folder) : m_folder(std::move(folder))
{
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_socket, Backlog) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

RawListener::~RawListener()
{
    if (m_thread.joinable()) {
        char stop = 0;
        (void)!write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_socket, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

// One connection at a time, as a printer takes one job at a time.
void RawListener::Serve()
{
    while (true) {
        pollfd entries[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR)
            return;
        if (entries[1].revents)
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Receive(connection);
        close(connection);
    }
}

void RawListener::Receive(int connection)
{
    std::string job;
    uint64_t size = 0;
    std::vector<char> buffer(ReadSize);
    while (true) {
        pollfd entries[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR)
            return;
        if (entries[1].revents)
            return;
        ssize_t got = read(connection, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<uint64_t>(got);
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bytes += static_cast<uint64_t>(got);
        if (!m_countOnly)
            job.append(buffer.data(), static_cast<size_t>(got));
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_folder.empty() && !m_countOnly) {
        const std::string path = m_folder + "/job-" + std::to_string(m_sizes.size() + 1) + ".prn";
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(job.data(), 1, job.size(), file);
            std::fclose(file);
        }
    }
    m_jobs.push_back(std::move(job));
    m_sizes.push_back(size);
    m_arrived.notify_all();
}

std::vector<std::string> RawListener::Jobs() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_jobs;
}

uint64_t RawListener::BytesReceived() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_bytes;
}

std::vector<uint64_t> RawListener::JobSizes() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sizes;
}

bool RawListener::WaitForJobs(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_sizes.size() >= count; });
}

void RawListener::CountOnly(bool countOnly)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_countOnly = countOnly;
}
