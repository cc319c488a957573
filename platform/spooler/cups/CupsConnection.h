// The CUPS back-end's way to the server (Linux layer only): holders of
// the libcups objects, the connection every request but a document's body
// shares, and the requests and answers that go over it.
//
// The shared connection is kept open between calls and opened again when
// the server or CUPS_SERVER changed or the server closed it. Every
// connection has the timeouts of PlatformCupsSetTimeouts, and no request
// ever asks for a password: a server that wants one has refused.
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <cups/cups.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Cups {

struct IppDelete
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppHolder = std::unique_ptr<ipp_t, IppDelete>;

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpHolder = std::unique_ptr<http_t, HttpClose>;

struct DestsFree
{
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestHolder = std::unique_ptr<cups_dest_t, DestsFree>;

// For timeouts in milliseconds where libcups counts seconds.
constexpr double MillisecondsPerSecond = 1000.0;

// What one read of an answer takes at most.
constexpr size_t AnswerPieceSize = 64 * 1024;

// A password asked for is refused at once: the layer runs inside a
// program that has no place to ask one. Set before every exchange.
const char* RefusePassword(const char*, http_t*, const char*, const char*, void*);

// The Win32 error of an IPP status the server answered.
DWORD StatusError(ipp_status_t status);

// The error of an exchange that gave no answer.
DWORD NoAnswerError();

// The server libcups chooses now: CUPS_SERVER, client.conf, the default.
struct ServerChoice
{
    std::string Host;
    int Port = 0;

    bool operator==(const ServerChoice& other) const { return Host == other.Host && Port == other.Port; }
    std::string Key() const { return Host + ":" + std::to_string(Port); }
    // As a person names it: host:port, or the path of a local socket.
    std::string Shown() const { return !Host.empty() && Host[0] == '/' ? Host : Key(); }
};

// A new connection to the server with the timeouts in force, the wait to
// connect cut to connectLimitMs when that is shorter; null when the server
// cannot be reached.
constexpr DWORD NoConnectLimit = 0xFFFFFFFF;
HttpHolder Connect(const ServerChoice& server, DWORD connectLimitMs = NoConnectLimit);

// Gives a document's connection, once its body has started, the timeouts
// in force for each wait instead of what was left of the action's time.
void UseBodyTimeouts(http_t* http);

// The resource and URI of a printer on the server.
std::string PrinterResource(const std::string& name);
std::string PrinterUri(const std::string& name, int port);

// A request with the usual operation attributes: the printer it is about
// (when given) and the user it is made for.
ipp_t* NewRequest(ipp_op_t operation, const std::string& printerUri, const std::string& user);

// Asks for the attributes named.
template <size_t N>
void AskFor(ipp_t* request, const char* const (&names)[N])
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(N),
                  nullptr, names);
}

// What one attribute of an answer holds, and the attribute of that name
// among those of one object.
std::optional<std::string> TextOf(ipp_attribute_t* attribute);
std::vector<std::string> KeywordsOf(ipp_attribute_t* attribute);
int IntegerOf(ipp_attribute_t* attribute, int fallback = 0);
ipp_attribute_t* Named(const std::vector<ipp_attribute_t*>& attributes, const char* name);

// Visits each object of one group in an answer (printers of
// CUPS-Get-Printers, jobs of Get-Jobs): visit gets the answer and the
// attributes of one object, first to before end.
template <class Visit>
void ForEachObject(ipp_t* answer, ipp_tag_t group, Visit visit)
{
    ipp_attribute_t* attribute = ippFirstAttribute(answer);
    while (attribute) {
        while (attribute && ippGetGroupTag(attribute) != group)
            attribute = ippNextAttribute(answer);
        if (!attribute)
            break;
        std::vector<ipp_attribute_t*> attributes;
        while (attribute && ippGetGroupTag(attribute) == group && ippGetName(attribute)) {
            attributes.push_back(attribute);
            attribute = ippNextAttribute(answer);
        }
        visit(attributes);
    }
}

// ForEachObject for an answer whose objects are taken, not looked at: each
// object's attributes, and whatever comes before them, leave the answer
// once visited, so that what visit builds of a long answer replaces it
// instead of growing beside it. The answer holds nothing of the group
// afterwards.
template <class Visit>
void TakeEachObject(ipp_t* answer, ipp_tag_t group, Visit visit)
{
    std::vector<ipp_attribute_t*> attributes;
    for (;;) {
        // Each attribute deleted is the first one, which costs nothing to find.
        ipp_attribute_t* attribute = ippFirstAttribute(answer);
        while (attribute && (ippGetGroupTag(attribute) != group || !ippGetName(attribute))) {
            ippDeleteAttribute(answer, attribute);
            attribute = ippFirstAttribute(answer);
        }
        if (!attribute)
            return;
        attributes.clear();
        while (attribute && ippGetGroupTag(attribute) == group && ippGetName(attribute)) {
            attributes.push_back(attribute);
            attribute = ippNextAttribute(answer);
        }
        visit(attributes);
        for (ipp_attribute_t* taken : attributes)
            ippDeleteAttribute(answer, taken);
    }
}

// The connection that every request but a document's body goes over, and
// the deadline of the action its requests belong to (CupsControl.h).
class CupsConnection
{
public:
    // The shared connection to the server chosen now, opened when needed,
    // its waits cut to what is left of the action's time; null, with
    // RPC_S_SERVER_UNAVAILABLE, when the server cannot be reached or the
    // action's time is out. A caller that then waits for the server on it
    // itself says how that ended (Waited).
    http_t* Open(DWORD& error);

    // A connection of its own to the same server (for a document's body),
    // its connection and first waits cut to the action's time as Open's.
    HttpHolder OpenAnother(DWORD& error);

    // After a wait for the server on a connection of Open or OpenAnother:
    // an answer gives the action its whole time again (ERROR_SUCCESS); none
    // is the failure RPC_S_SERVER_UNAVAILABLE, its message naming the server.
    DWORD Waited(bool answered);

    // One request (which it takes) and its answer; error is set from the
    // answer's status. A connection that failed is dropped, to be opened
    // again next time.
    IppHolder Exchange(ipp_t* request, const std::string& resource, DWORD& error);

    // Exchange for a request whose answer says nothing but its status.
    DWORD Simple(ipp_t* request, const std::string& resource);

    // Exchange for a listing of the whole server (CUPS-Get-Printers,
    // CUPS-Get-PPDs): visit gets each printer-group object of the answer.
    // A server that has none answers not-found, which lists nothing.
    template <class Visit>
    DWORD ListServer(ipp_t* request, Visit visit)
    {
        DWORD error = ERROR_SUCCESS;
        IppHolder answer = Exchange(request, "/", error);
        if (error == ERROR_INVALID_PRINTER_NAME)
            return ERROR_SUCCESS;
        if (error)
            return error;
        ForEachObject(answer.get(), IPP_TAG_PRINTER, visit);
        return ERROR_SUCCESS;
    }

    // Closes the connection, to be opened again by the next request.
    void Drop() { m_http.reset(); }

    // What it is (or was last) connected to.
    const ServerChoice& Server() const { return m_server; }

private:
    using Clock = std::chrono::steady_clock;

    IppHolder ReadWholeAnswer(http_t* http, ipp_t* request, const std::string& resource);
    // What is left of the action's time, in milliseconds; 0 once it is out.
    // A call after a pause begins a new action.
    DWORD TimeLeft();
    // The failure of a server that gave no answer, named in the message.
    DWORD Unavailable();
    // Makes every wait on http end by limitMs from now (or the io timeout,
    // when that is shorter), however often libcups waits.
    void LimitWaits(http_t* http, DWORD limitMs);
    static int KeepWaiting(http_t* http, void* connection);

    HttpHolder m_http;           // the shared connection
    http_status_t m_lastStatus = HTTP_STATUS_OK;   // of the last ReadWholeAnswer
    std::vector<char> m_piece = std::vector<char>(AnswerPieceSize);   // what one read of an answer brings
    ServerChoice m_server;       // what it is (or was last) connected to

    // The action under way.
    Clock::time_point m_lastWait;      // when a wait for the server last ended
    Clock::time_point m_quietSince;    // the action's start, or its last answer
    Clock::duration m_deadline{};      // the action's time for a server that does not answer
    bool m_waited = false;             // the server was ever waited for
    bool m_timeOut = false;            // the action's time ran out
    Clock::time_point m_waitUntil;     // the end of the waits LimitWaits allowed
};

} // namespace Cups

#endif // !_WIN32
