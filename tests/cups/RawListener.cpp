/*
 * Takes print jobs on a background thread that the constructor starts and the destructor wakes and
 * joins. Serve() accepts one connection and Receive() reads it to its end, then writes the file,
 * records the job and wakes the waiters. The job lists, the byte total and the count-only switch
 * are shared with the callers' threads under m_mutex. A job still arriving at shutdown is not
 * recorded.
 */
#include "RawListener.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr size_t ReadSize = 256 * 1024;

} // namespace

RawListener::RawListener(std::string folder) : m_folder(std::move(folder))
{
    // Started in the body, when all members exist: the thread uses m_mutex and m_arrived, which
    // are declared after m_thread.
    if (m_listening.Port() != 0)
        m_thread = std::thread([this] { Serve(); });
}

RawListener::~RawListener()
{
    if (m_thread.joinable()) {
        // The thread may be blocked in Accept() or in a poll() without timeout, so join() alone
        // could hang.
        m_listening.Wake();
        m_thread.join();
    }
}

// One connection at a time, as a printer takes one job at a time.
void RawListener::Serve()
{
    int connection = -1;
    while ((connection = m_listening.Accept()) >= 0) {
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
        pollfd entries[2] = {{connection, POLLIN, 0}, {m_listening.WakeFd(), POLLIN, 0}};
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
        // Count-only jobs are numbered too: after two of them the next file is job-3.prn.
        const std::string path = m_folder + "/job-" + std::to_string(m_sizes.size() + 1) + ".prn";
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(job.data(), 1, job.size(), file);
            std::fclose(file);
        }
    }
    // Pushed even when empty, so that Jobs() and JobSizes() keep the same indexes.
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
