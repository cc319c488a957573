// The CUPS back-end's connection to the server, its requests and answers
// (CupsConnection.h).
#include "CupsConnection.h"
#include "CupsControl.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Cups {

namespace {

std::atomic<DWORD> g_connectTimeoutMs{PLATFORM_CUPS_DEFAULT_CONNECT_TIMEOUT_MS};
std::atomic<DWORD> g_ioTimeoutMs{PLATFORM_CUPS_DEFAULT_IO_TIMEOUT_MS};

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
HttpHolder Connect(const ServerChoice& server)
{
    cupsSetPasswordCB2(RefusePassword, nullptr);
    HttpHolder http(httpConnect2(server.Host.c_str(), server.Port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 static_cast<int>(g_connectTimeoutMs.load()), nullptr));
    if (http)
        httpSetTimeout(http.get(), g_ioTimeoutMs.load() / MillisecondsPerSecond, nullptr, nullptr);
    return http;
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

// The shared connection to the server chosen now, opened when needed.
http_t* CupsConnection::Open(DWORD& error)
{
    const ServerChoice server = CurrentServer();
    if (m_http && (!(server == m_server) || ClosedByServer(m_http.get())))
        m_http.reset();
    m_server = server;
    if (!m_http)
        m_http = Connect(server);
    error = m_http ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
    return m_http.get();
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
    if (!answer) {
        error = NoAnswerError();
        m_http.reset();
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
