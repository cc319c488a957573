// The CUPS back-end's connection to the server, its requests and answers
// (CupsConnection.h).
#include "CupsConnection.h"
#include "CupsControl.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/ErrorDetail.h"

namespace Cups {

namespace {

std::atomic<DWORD> g_connectTimeoutMs{PLATFORM_CUPS_DEFAULT_CONNECT_TIMEOUT_MS};
std::atomic<DWORD> g_ioTimeoutMs{PLATFORM_CUPS_DEFAULT_IO_TIMEOUT_MS};

// How long libcups waits before it asks whether to wait on (LimitWaits).
constexpr DWORD WaitSliceMs = 100;

// A wait that ended this close to the action's deadline used up its time.
constexpr auto DeadlineSlack = std::chrono::milliseconds(100);

// The time an action gives a server that does not answer:
// QUILLET_CUPS_DEADLINE seconds, the default for anything that is not a
// positive number (from_chars: a decimal point whatever the locale).
std::chrono::milliseconds ActionDeadline()
{
    constexpr double MaximumSeconds = 24 * 60 * 60;
    const char* text = std::getenv(PLATFORM_CUPS_DEADLINE_ENV);
    if (text && *text) {
        const char* end = text + std::strlen(text);
        double seconds = 0;
        const std::from_chars_result read = std::from_chars(text, end, seconds);
        if (read.ec == std::errc() && read.ptr == end && seconds > 0 && seconds <= MaximumSeconds)
            return std::chrono::milliseconds(static_cast<long long>(seconds * MillisecondsPerSecond + 0.5));
    }
    return std::chrono::milliseconds(PLATFORM_CUPS_DEFAULT_DEADLINE_MS);
}

// Seconds as a person reads them: "10", "1.5".
std::string SecondsText(std::chrono::steady_clock::duration duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g",
                  std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / MillisecondsPerSecond);
    return text;
}

// The timeout libcups takes for a wait, in seconds.
double WaitSeconds(DWORD milliseconds)
{
    return milliseconds / MillisecondsPerSecond;
}

// libcups keeps its choice of server once made, per thread; a changed
// CUPS_SERVER makes it choose again, as a new lp would.
ServerChoice CurrentServer()
{
    static thread_local std::optional<std::string> seen;
    const char* variable = std::getenv("CUPS_SERVER");
    std::optional<std::string> now = variable ? std::optional<std::string>(variable) : std::nullopt;
    if (now != seen) {
        cupsSetServer(nullptr);
        seen = now;
    }
    return {cupsServer(), ippPort()};
}

// An idle connection has nothing to read: something readable is the
// server closing it (a restart, its keep-alive running out).
bool ClosedByServer(http_t* http)
{
    pollfd entry = {httpGetFd(http), POLLIN, 0};
    return entry.fd < 0 || poll(&entry, 1, 0) != 0;
}

// An answer's body as ippReadIO reads it: from the connection in large
// pieces, handed out as ippReadIO asks, a few bytes at a time. A short
// count is the end of the body (or a failed read, then Failed).
struct PieceReader
{
    http_t* Http;
    std::vector<char>* Piece;
    size_t Offset = 0, Filled = 0;
    bool Failed = false;

    static ssize_t Read(void* context, ipp_uchar_t* buffer, size_t length)
    {
        auto* reader = static_cast<PieceReader*>(context);
        size_t copied = 0;
        while (copied < length) {
            if (reader->Offset == reader->Filled && !reader->Refill())
                break;
            const size_t count = std::min(length - copied, reader->Filled - reader->Offset);
            std::memcpy(buffer + copied, reader->Piece->data() + reader->Offset, count);
            reader->Offset += count;
            copied += count;
        }
        return static_cast<ssize_t>(copied);
    }

    bool Refill()
    {
        const ssize_t got = httpRead2(Http, Piece->data(), Piece->size());
        Failed = Failed || got < 0;
        Offset = 0;
        Filled = got > 0 ? static_cast<size_t>(got) : 0;
        return Filled > 0;
    }
};

} // namespace

// A password asked for is refused at once: the layer runs inside a
// program that has no place to ask one.
const char* RefusePassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

// The Win32 error of an IPP status the server answered.
DWORD StatusError(ipp_status_t status)
{
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return ERROR_SUCCESS;
    switch (status) {
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_CUPS_PKI:
    case IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED:
        return ERROR_ACCESS_DENIED;
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return ERROR_INVALID_PRINTER_NAME;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return ERROR_INVALID_DATATYPE;
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return ERROR_INVALID_PRINTER_STATE;
    case IPP_STATUS_ERROR_JOB_CANCELED:
        return ERROR_PRINT_CANCELLED;
    case IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED:
        return ERROR_NOT_SUPPORTED;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_TIMEOUT:
        return RPC_S_SERVER_UNAVAILABLE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The error of an exchange that gave no answer: refused rights stay
// refused rights, anything else means the server is not there.
DWORD NoAnswerError()
{
    const DWORD error = StatusError(cupsLastError());
    return error == ERROR_ACCESS_DENIED ? error : RPC_S_SERVER_UNAVAILABLE;
}

// A new connection to the server with the timeouts in force; null when the
// server cannot be reached.
HttpHolder Connect(const ServerChoice& server, DWORD connectLimitMs)
{
    cupsSetPasswordCB2(RefusePassword, nullptr);
    const DWORD connectMs = std::min(g_connectTimeoutMs.load(), connectLimitMs);
    HttpHolder http(httpConnect2(server.Host.c_str(), server.Port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 static_cast<int>(connectMs), nullptr));
    if (http)
        UseBodyTimeouts(http.get());
    return http;
}

void UseBodyTimeouts(http_t* http)
{
    httpSetTimeout(http, WaitSeconds(g_ioTimeoutMs.load()), nullptr, nullptr);
}

// The resource and URI of a printer on the server.
std::string PrinterResource(const std::string& name)
{
    char resource[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_RESOURCE, resource, sizeof resource, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.c_str());
    // httpAssembleURIf gives the whole URI; the resource starts at the path.
    const char* path = std::strstr(resource, "/printers/");
    return path ? path : "/printers/";
}

std::string PrinterUri(const std::string& name, int port)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port, "/printers/%s",
                     name.c_str());
    return uri;
}

// A request with the usual operation attributes: the printer it is about
// (when given) and the user it is made for.
ipp_t* NewRequest(ipp_op_t operation, const std::string& printerUri, const std::string& user)
{
    ipp_t* request = ippNewRequest(operation);
    if (!printerUri.empty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
    return request;
}

std::optional<std::string> TextOf(ipp_attribute_t* attribute)
{
    const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text ? std::optional<std::string>(text) : std::nullopt;
}

std::vector<std::string> KeywordsOf(ipp_attribute_t* attribute)
{
    std::vector<std::string> keywords;
    const int count = attribute ? ippGetCount(attribute) : 0;
    for (int index = 0; index < count; ++index)
        if (const char* keyword = ippGetString(attribute, index, nullptr))
            keywords.push_back(keyword);
    return keywords;
}

int IntegerOf(ipp_attribute_t* attribute, int fallback)
{
    return attribute ? ippGetInteger(attribute, 0) : fallback;
}

ipp_attribute_t* Named(const std::vector<ipp_attribute_t*>& attributes, const char* name)
{
    for (ipp_attribute_t* attribute : attributes)
        if (std::strcmp(ippGetName(attribute), name) == 0)
            return attribute;
    return nullptr;
}

// The shared connection to the server chosen now, opened when needed,
// its waits cut to what is left of the action's time.
http_t* CupsConnection::Open(DWORD& error)
{
    const DWORD left = TimeLeft();
    const ServerChoice server = CurrentServer();
    if (m_http && (!(server == m_server) || ClosedByServer(m_http.get())))
        m_http.reset();
    m_server = server;
    if (left == 0) {
        error = Unavailable();
        return nullptr;
    }
    if (!m_http) {
        m_http = Connect(server, left);
        if (!m_http) {
            error = Waited(false);
            return nullptr;
        }
    }
    LimitWaits(m_http.get(), left);
    error = ERROR_SUCCESS;
    return m_http.get();
}

// A connection of its own to the server of the shared one.
HttpHolder CupsConnection::OpenAnother(DWORD& error)
{
    const DWORD left = TimeLeft();
    if (left == 0) {
        error = Unavailable();
        return HttpHolder();
    }
    HttpHolder http = Connect(m_server, left);
    if (!http) {
        error = Waited(false);
        return http;
    }
    LimitWaits(http.get(), left);
    error = ERROR_SUCCESS;
    return http;
}

// LimitWaits - libcups may wait more than once for one answer (for the
// server to take the request, then for what it says), each time for the
// timeout it was given; so it is given short slices, and asks at the end
// of each whether to go on, which it may until the limit.
void CupsConnection::LimitWaits(http_t* http, DWORD limitMs)
{
    const DWORD waitMs = std::min(g_ioTimeoutMs.load(), limitMs);
    m_waitUntil = Clock::now() + std::chrono::milliseconds(waitMs);
    httpSetTimeout(http, WaitSeconds(std::min(waitMs, WaitSliceMs)), KeepWaiting, this);
}

int CupsConnection::KeepWaiting(http_t*, void* connection)
{
    return Clock::now() < static_cast<CupsConnection*>(connection)->m_waitUntil ? 1 : 0;
}

// TimeLeft - the calls of one action follow each other without a pause,
// while the user, the host's idle moments and the next action come after
// one: a pause since the server was last waited for begins a new action,
// which reads its deadline afresh. Calls that fail at once, the time being
// out, are no wait and do not hold the action open, so a caller that
// keeps trying (a monitor refresh) asks the server again after a pause.
DWORD CupsConnection::TimeLeft()
{
    const Clock::time_point now = Clock::now();
    if (!m_waited || now - m_lastWait >= std::chrono::milliseconds(PLATFORM_CUPS_ACTION_PAUSE_MS)) {
        m_quietSince = now;
        m_deadline = ActionDeadline();
        m_timeOut = false;
    }
    if (m_timeOut)
        return 0;
    const Clock::duration silent = now - m_quietSince;
    if (silent >= m_deadline) {
        m_timeOut = true;
        return 0;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - silent);
    return static_cast<DWORD>(std::max<long long>(left.count(), 1));
}

// Waited - an answer, whatever it says, shows the server at work; a
// wait without one that reached the deadline used up the action's time.
DWORD CupsConnection::Waited(bool answered)
{
    m_waited = true;
    m_lastWait = Clock::now();
    if (answered) {
        m_quietSince = m_lastWait;
        return ERROR_SUCCESS;
    }
    if (m_lastWait - m_quietSince + DeadlineSlack >= m_deadline)
        m_timeOut = true;
    return Unavailable();
}

// Unavailable - the message says which server was tried, and when the
// action's time ran out, how long it waited.
DWORD CupsConnection::Unavailable()
{
    std::string detail = "the CUPS server " + m_server.Shown();
    if (m_timeOut)
        detail += " gave no answer within " + SecondsText(m_deadline) + " s";
    SetErrorDetail(RPC_S_SERVER_UNAVAILABLE, std::move(detail));
    return RPC_S_SERVER_UNAVAILABLE;
}

// One request and its answer; error is set from the answer's status.
// A connection that failed is dropped, to be opened again next time.
IppHolder CupsConnection::Exchange(ipp_t* request, const std::string& resource, DWORD& error)
{
    http_t* http = Open(error);
    if (!http) {
        ippDelete(request);
        return IppHolder();
    }
    cupsSetPasswordCB2(RefusePassword, nullptr);
    IppHolder answer = ReadWholeAnswer(http, request, resource);
    // Anything but a plain answer (the server asking who we are, to be
    // answered from a local certificate or credentials) takes libcups'
    // own way, which knows every kind of it.
    if (!answer && httpGetState(http) != HTTP_STATE_ERROR && m_lastStatus != HTTP_STATUS_ERROR)
        answer.reset(cupsDoRequest(http, request, resource.c_str()));
    else
        ippDelete(request);
    const DWORD unanswered = Waited(answer != nullptr);
    if (!answer) {
        error = NoAnswerError();
        m_http.reset();
        if (error == RPC_S_SERVER_UNAVAILABLE)
            error = unanswered;
        return answer;
    }
    error = StatusError(ippGetStatusCode(answer.get()));
    return answer;
}

// Sends the request and reads a plain answer (HTTP 200) whole, parsing it
// from the connection in large pieces: libcups parses an answer straight
// from the socket, two system calls a field, which costs a long queue
// more than the server's own work. The body is never held whole beside
// the answer it parses into. Null, with the HTTP status in m_lastStatus,
// for anything else; the request is the caller's still.
IppHolder CupsConnection::ReadWholeAnswer(http_t* http, ipp_t* request, const std::string& resource)
{
    m_lastStatus = cupsSendRequest(http, request, resource.c_str(), ippLength(request));
    while (m_lastStatus == HTTP_STATUS_CONTINUE)
        m_lastStatus = httpUpdate(http);
    if (m_lastStatus != HTTP_STATUS_OK) {
        if (m_lastStatus != HTTP_STATUS_ERROR)
            httpFlush(http);
        return IppHolder();
    }
    PieceReader reader{http, &m_piece};
    IppHolder answer(ippNew());
    const ipp_state_t state = ippReadIO(&reader, PieceReader::Read, 1, nullptr, answer.get());
    // Whatever follows the attributes (an answer with a document) is read
    // to its end, so that the connection is ready for the next request.
    while (!reader.Failed && reader.Refill()) {
    }
    if (state != IPP_STATE_DATA || reader.Failed) {
        m_lastStatus = HTTP_STATUS_ERROR;
        return IppHolder();
    }
    return answer;
}

DWORD CupsConnection::Simple(ipp_t* request, const std::string& resource)
{
    DWORD error = ERROR_SUCCESS;
    Exchange(request, resource, error);
    return error;
}

} // namespace Cups

// PlatformCupsSetTimeouts: the timeouts of every connection opened from now
// on (CupsControl.h); 0 puts back the default.
WINBASEAPI void WINAPI PlatformCupsSetTimeouts(DWORD connectMs, DWORD ioMs)
{
    Cups::g_connectTimeoutMs.store(connectMs ? connectMs : PLATFORM_CUPS_DEFAULT_CONNECT_TIMEOUT_MS);
    Cups::g_ioTimeoutMs.store(ioMs ? ioMs : PLATFORM_CUPS_DEFAULT_IO_TIMEOUT_MS);
}
