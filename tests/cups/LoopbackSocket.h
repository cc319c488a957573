// A listening socket on 127.0.0.1 at a port the system picks, and the pipe
// that wakes the threads serving it when their owner goes: what the raw
// printer and the proxy listen on.
#pragma once

class LoopbackSocket
{
public:
    // Port() is 0 when the socket or the pipe could not be made.
    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Port() const { return m_port; }

    // The next connection; -1 once woken (or when waiting failed).
    int Accept();
    // Ends every wait in Accept() and on WakeFd(), now and later.
    void Wake();
    // Readable once woken: a thread busy with one connection polls it
    // beside that connection.
    int WakeFd() const { return m_wake[0]; }

private:
    int m_socket = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};   // a byte here wakes every waiting thread
};
