/*
 * Relays TCP connections to a server on the loopback and can cut the server's answers after a set
 * number of bytes. Serve() runs in its own thread and starts a thread for each accepted
 * connection; there Relay() copies both directions and asks Allowance() how much of an answer may
 * pass. The byte budget is shared by all connections, so it is read and changed under m_mutex.
 */
#include "InterruptingProxy.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t RelaySize = 64 * 1024;

sockaddr_in Loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

bool SendAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the
        // process.
        ssize_t sent = send(fd, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

InterruptingProxy::InterruptingProxy(int targetPort) : m_targetPort(targetPort)
{
    if (m_listening.Port() != 0)
        m_thread = std::thread([this] { Serve(); });
}

InterruptingProxy::~InterruptingProxy()
{
    // The accepting thread is joined first: after that m_relays cannot grow, and the loop below
    // can walk it without the lock. The same wake also ends the relays.
    if (m_thread.joinable()) {
        m_listening.Wake();
        m_thread.join();
    }
    for (std::thread& relay : m_relays)
        relay.join();
}

void InterruptingProxy::CutAnswersAfter(uint64_t bytes, Cut cut)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_armed = true;
    m_left = bytes;
    m_cut = cut;
}

void InterruptingProxy::PassAll()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_armed = false;
}

uint64_t InterruptingProxy::AnswerBytes()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_passed;
}

size_t InterruptingProxy::Allowance(size_t count, bool& close)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    close = false;
    size_t allowed = count;
    if (m_armed) {
        // With 100 bytes left and 150 offered, 100 pass and the cut takes effect. With exactly 100
        // offered all pass, and the cut waits for the next byte of an answer.
        allowed = static_cast<size_t>(std::min<uint64_t>(m_left, count));
        m_left -= allowed;
        close = allowed < count && m_cut == Cut::Close;
    }
    m_passed += allowed;
    return allowed;
}

void InterruptingProxy::Serve()
{
    int client = -1;
    while ((client = m_listening.Accept()) >= 0) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_relays.emplace_back([this, client] { Relay(client); });
    }
}

// Both directions of one connection until either side closes, the proxy
// ends or the answers are cut.
void InterruptingProxy::Relay(int client)
{
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(m_targetPort);
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0)
            close(server);
        close(client);
        return;
    }
    std::vector<char> buffer(RelaySize);
    const int wake = m_listening.WakeFd();
    bool stalled = false;
    while (true) {
        // poll() skips a negative descriptor, so a stalled relay no longer looks at the server but
        // still notices the client closing or the wake.
        pollfd entries[3] = {{client, POLLIN, 0}, {stalled ? -1 : server, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(entries, 3, -1) < 0 && errno != EINTR)
            break;
        if (entries[2].revents)
            break;
        if (entries[0].revents) {
            ssize_t got = read(client, buffer.data(), buffer.size());
            // Once stalled, what the client sends is read and dropped.
            if (got <= 0 || (!stalled && !SendAll(server, buffer.data(), static_cast<size_t>(got))))
                break;
        }
        if (!stalled && entries[1].revents) {
            ssize_t got = read(server, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            bool closeNow = false;
            const size_t allowed = Allowance(static_cast<size_t>(got), closeNow);
            if (!SendAll(client, buffer.data(), allowed) || closeNow)
                break;
            stalled = allowed < static_cast<size_t>(got);
        }
    }
    close(server);
    close(client);
}
