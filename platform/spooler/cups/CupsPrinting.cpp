// The CUPS back-end's documents (CupsSpooler.h): each one raw job,
// created at StartDocPrinterA and streamed to the server in one
// Send-Document over a connection of its own, so that WritePrinter (which
// comes without the layer's lock) touches nothing shared. A document that
// fails or is never ended is cancelled.
#include "CupsControl.h"
#include "CupsSpooler.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

namespace Cups {

namespace {

std::atomic<DWORD> g_openDocuments{0};

// Bytes a document collects before they go to the server as one piece of
// the body: libcups sends each piece it is given as a chunk of its own
// (small ones through a buffer of a few kilobytes), so a document of short
// writes would cost the server a chunk per line.
constexpr size_t DocumentBufferSize = 256 * 1024;

const char* const RawFormat = "application/vnd.cups-raw";

// One raw job being streamed: the Send-Document request is open on the
// document's own connection, and every write goes into its body.
class CupsDocument final : public SpoolerDocument
{
public:
    CupsDocument(CupsSpooler& spooler, std::string printerName, int jobId, std::string user, HttpHolder http)
        : m_spooler(spooler), m_printerName(std::move(printerName)), m_jobId(jobId), m_user(std::move(user)),
          m_http(std::move(http)), m_resource(PrinterResource(m_printerName)), m_buffer(new char[DocumentBufferSize])
    {
        ++g_openDocuments;
    }
    ~CupsDocument() override;
    CupsDocument(const CupsDocument&) = delete;
    CupsDocument& operator=(const CupsDocument&) = delete;

    DWORD JobId() const override { return static_cast<DWORD>(m_jobId); }
    DWORD StartPage() override { return m_error; }
    DWORD EndPage() override { return m_error; }

    // What fits goes into the buffer; a full buffer, and a piece larger
    // than the buffer, go to the server as they are.
    DWORD Write(const BYTE* bytes, DWORD count) override
    {
        if (m_error)
            return m_error;
        if (count <= DocumentBufferSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, bytes, count);
            m_used += count;
            return ERROR_SUCCESS;
        }
        if (Flush())
            return m_error;
        if (count < DocumentBufferSize) {
            std::memcpy(m_buffer.get(), bytes, count);
            m_used = count;
            return ERROR_SUCCESS;
        }
        return Send(reinterpret_cast<const char*>(bytes), count);
    }

    DWORD End() override;

private:
    DWORD Flush()
    {
        const size_t used = std::exchange(m_used, 0);
        return used ? Send(m_buffer.get(), used) : m_error;
    }
    DWORD Send(const char* bytes, size_t count)
    {
        cupsSetPasswordCB2(RefusePassword, nullptr);
        if (cupsWriteRequestData(m_http.get(), bytes, count) != HTTP_STATUS_CONTINUE)
            Fail(BodyError());
        return m_error;
    }

    // What the server said when it stopped taking the body: its answer
    // when it gave one, else that it is gone.
    DWORD BodyError()
    {
        IppHolder answer(cupsGetResponse(m_http.get(), m_resource.c_str()));
        if (!answer)
            return NoAnswerError();
        const DWORD error = StatusError(ippGetStatusCode(answer.get()));
        return error ? error : RPC_S_SERVER_UNAVAILABLE;
    }
    void Fail(DWORD error)
    {
        m_error = error;
        CloseConnection();
    }
    void CloseConnection()
    {
        if (m_http) {
            m_http.reset();
            --g_openDocuments;
        }
    }

    CupsSpooler& m_spooler;
    std::string m_printerName;
    int m_jobId;
    std::string m_user;      // the job is the user's: only they (or the server's operators) may cancel it
    HttpHolder m_http;
    std::string m_resource;
    std::unique_ptr<char[]> m_buffer;   // DocumentBufferSize bytes
    size_t m_used = 0;
    DWORD m_error = ERROR_SUCCESS;   // once a write failed, the document stays failed
    bool m_ended = false;
};

CupsDocument::~CupsDocument()
{
    // Never ended: the server drops the body it did not get whole, and the
    // job goes rather than print what it has.
    if (!m_ended) {
        CloseConnection();
        m_spooler.CancelJob(m_printerName, m_jobId, m_user);
    }
}

DWORD CupsDocument::End()
{
    m_ended = true;
    if (m_error == ERROR_SUCCESS)
        Flush();
    if (m_error == ERROR_SUCCESS && m_http) {
        cupsSetPasswordCB2(RefusePassword, nullptr);
        IppHolder answer(cupsGetResponse(m_http.get(), m_resource.c_str()));
        m_error = answer ? StatusError(ippGetStatusCode(answer.get())) : NoAnswerError();
    }
    CloseConnection();
    if (m_error)
        m_spooler.CancelJob(m_printerName, m_jobId, m_user);
    return m_error;
}

} // namespace

DWORD CupsSpooler::StartDocument(SpoolerPrinterId id, const SpoolerDocumentRequest& request,
                                 std::unique_ptr<SpoolerDocument>& document)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    if (DWORD error = ReadPrinter(id, printer))
        return error;
    if (!IsRawDatatype(request.Datatype))
        return ERROR_INVALID_DATATYPE;
    const std::string uri = PrinterUri(printer.Name, m_connection.Server().Port);
    const std::string resource = PrinterResource(printer.Name);

    ipp_t* create = NewRequest(IPP_OP_CREATE_JOB, uri, request.UserName);
    if (request.DocumentName)
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, request.DocumentName);
    DWORD error = ERROR_SUCCESS;
    IppHolder created = m_connection.Exchange(create, resource, error);
    if (error)
        return error;
    ipp_attribute_t* jobAttribute = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
    if (!jobAttribute)
        return ERROR_GEN_FAILURE;
    const int jobId = ippGetInteger(jobAttribute, 0);

    // The body streams on a connection of its own.
    HttpHolder http = m_connection.OpenAnother(error);
    if (!http) {
        CancelJob(printer.Name, jobId, request.UserName);
        return error;
    }
    IppHolder send(NewRequest(IPP_OP_SEND_DOCUMENT, uri, request.UserName));
    ippAddInteger(send.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    if (request.DocumentName)
        ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, request.DocumentName);
    ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, RawFormat);
    ippAddBoolean(send.get(), IPP_TAG_OPERATION, "last-document", 1);
    if (cupsSendRequest(http.get(), send.get(), resource.c_str(), CUPS_LENGTH_VARIABLE) != HTTP_STATUS_CONTINUE) {
        const DWORD unanswered = m_connection.Waited(false);
        error = NoAnswerError();
        if (error == RPC_S_SERVER_UNAVAILABLE)
            error = unanswered;
        http.reset();
        CancelJob(printer.Name, jobId, request.UserName);
        return error;
    }
    // The start is done; each write of the body now waits as long as any.
    UseBodyTimeouts(http.get());
    document = std::make_unique<CupsDocument>(*this, printer.Name, jobId, request.UserName, std::move(http));
    return ERROR_SUCCESS;
}

// Cancels a job whose document did not end well; what the server
// answers changes nothing for the caller, who has its error already.
void CupsSpooler::CancelJob(const std::string& printerName, int jobId, const std::string& user)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB, PrinterUri(printerName, m_connection.Server().Port), user);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    m_connection.Simple(request, "/jobs/");
}

} // namespace Cups

// PlatformCupsOpenDocuments: the documents streaming to the server now
// (CupsControl.h).
WINBASEAPI DWORD WINAPI PlatformCupsOpenDocuments(void)
{
    return Cups::g_openDocuments.load();
}
