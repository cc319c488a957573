// A raw printer on a loopback port, as socket:// devices (AppSocket,
// port 9100 on real printers) reach it: every connection is one job, and
// the listener keeps each job's bytes, in the order the jobs came, in
// memory and, when a folder is given, as folder/job-N.prn (N from 1).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"

class RawListener
{
public:
    // Listens on 127.0.0.1 at a port the system picks; Port() is 0 when
    // it could not.
    explicit RawListener(std::string folder = std::string());
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    int Port() const { return m_listening.Port(); }
    std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(Port()); }

    // The jobs received whole so far (their connection closed).
    std::vector<std::string> Jobs() const;
    // Bytes received so far, in jobs whole or not.
    uint64_t BytesReceived() const;
    // Waits until count jobs have come whole; false when the time ran out.
    bool WaitForJobs(size_t count, std::chrono::milliseconds timeout) const;
    // Keeps only the byte counts of the jobs from now on, for jobs too big
    // to keep (the benchmarks).
    void CountOnly(bool countOnly);
    // The byte count of every job received whole.
    std::vector<uint64_t> JobSizes() const;

private:
    void Serve();
    void Receive(int connection);

    std::string m_folder;
    LoopbackSocket m_listening;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::string> m_jobs;
    std::vector<uint64_t> m_sizes;
    uint64_t m_bytes = 0;
    bool m_countOnly = false;
};
