/*
 * Opens a listening loopback socket and waits for connections in a way another thread can end.
 * Accept() polls the socket beside a pipe, and Wake() writes the byte that ends the waiting.
 */
#include "LoopbackSocket.h"

#include <cerrno>
#include <initializer_list>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Backlog = 16;

} // namespace

LoopbackSocket::LoopbackSocket()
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
    // Set last, so a port other than 0 means that the pipe, the socket and the listening all
    // succeeded.
    m_port = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    for (int fd : {m_socket, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

int LoopbackSocket::Accept()
{
    while (true) {
        pollfd entries[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR)
            return -1;
        // Looked at before the socket, so a connection still queued cannot hold up the end.
        if (entries[1].revents)
            return -1;
        // An interrupted poll() leaves revents at zero and comes back round through here.
        if (!(entries[0].revents & POLLIN))
            continue;
        const int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            return connection;
    }
}

void LoopbackSocket::Wake()
{
    // The byte stays unread, so every poll on the pipe sees it.
    char stop = 0;
    (void)!write(m_wake[1], &stop, 1);
}
