// A loopback port in front of a server that passes everything through
// until told to cut the server's answers short: after so many more bytes
// it either closes the connection (a server that went away in the middle
// of an answer) or stops passing anything while keeping it open (a server
// that hangs). Clients connect to Server() instead of the server's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"

class InterruptingProxy
{
public:
    enum class Cut { Close, Stall };

    explicit InterruptingProxy(int targetPort);
    ~InterruptingProxy();
    InterruptingProxy(const InterruptingProxy&) = delete;
    InterruptingProxy& operator=(const InterruptingProxy&) = delete;

    int Port() const { return m_listening.Port(); }
    std::string Server() const { return "127.0.0.1:" + std::to_string(Port()); }

    // Passes `bytes` more bytes of answers (on any connection), then cuts.
    void CutAnswersAfter(uint64_t bytes, Cut cut);
    // Passes everything again (connections already cut stay cut).
    void PassAll();
    // Bytes of answers passed to clients so far.
    uint64_t AnswerBytes();

private:
    void Serve();
    void Relay(int client);
    // How much of count bytes may pass now; stall or close when cut.
    size_t Allowance(size_t count, bool& close);

    int m_targetPort;
    LoopbackSocket m_listening;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    bool m_armed = false;
    uint64_t m_left = 0;
    uint64_t m_passed = 0;
    Cut m_cut = Cut::Close;
};
