// quillet-bench-cups-fill - puts COUNT held raw jobs of a few bytes on a
// CUPS queue, for benchmarks that need a long queue: Print-Job requests
// over one kept-alive connection to the server CUPS_SERVER names, each
// held (job-hold-until=indefinite) so nothing prints. It talks to libcups
// itself, not through the platform layer, so the queue fills as fast as
// the server takes jobs.
//
// Usage: quillet-bench-cups-fill QUEUE COUNT
#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

const char Document[] = "a job in a long queue\r\n";

// One held raw job; false when the server did not take it.
bool PrintOne(http_t* http, const std::string& uri, int index)
{
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const std::string title = "Document " + std::to_string(index);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "application/vnd.cups-raw");
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
    const std::string resource = uri.substr(uri.find("/printers/"));
    if (cupsSendRequest(http, request, resource.c_str(), ippLength(request) + sizeof Document - 1) != HTTP_STATUS_CONTINUE) {
        ippDelete(request);
        return false;
    }
    const bool sent = cupsWriteRequestData(http, Document, sizeof Document - 1) == HTTP_STATUS_CONTINUE;
    std::unique_ptr<ipp_t, IppDelete> answer(sent ? cupsGetResponse(http, resource.c_str()) : nullptr);
    ippDelete(request);
    return answer && ippGetStatusCode(answer.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: quillet-bench-cups-fill QUEUE COUNT\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    std::unique_ptr<http_t, HttpClose> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!http) {
        std::fprintf(stderr, "quillet-bench-cups-fill: cannot reach %s:%d\n", cupsServer(), ippPort());
        return 1;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     argv[1]);
    const auto start = std::chrono::steady_clock::now();
    for (int index = 1; index <= count; ++index)
        if (!PrintOne(http.get(), uri, index)) {
            std::fprintf(stderr, "quillet-bench-cups-fill: job %d: %s\n", index, cupsLastErrorString());
            return 1;
        }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d held jobs on %s in %.1f s\n", count, argv[1], took.count());
    return 0;
}
