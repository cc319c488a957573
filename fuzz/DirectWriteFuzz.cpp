// The text writers held to the same bytes: the direct writer in its best
// build (WriteBuffer, WriteText) and in its portable build, against the
// reference writer (tests/printing/ReferenceWriter.h). Any text, in up to
// four calls of either kind, any width (1 to 15 included) and page length,
// a column at, beyond or short of the width, conversion through the Windows
// page or host tables (which map letters to line ends and tabs), detection
// that answers by the text it is given; three outputs whose hand-overs this
// program keeps (its own WritePrinter), compared whole with the counters
// and the resolved tables.
//
// Input: lines per page, characters per line, the column, the conversion,
// then per call its kind and its text.
#include <cstdio>
#include <cstring>
#include <string>

#include "CodeTables.h"
#include "DirectWrite.h"
#include "FuzzInput.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "ReferenceWriter.h"

namespace {

constexpr int MaxCalls = 4;
constexpr int Writers = 3;

// What each output handed over, by its printer handle (1 to 3).
std::string g_handedOver[Writers + 1];

// Host table 0 maps a few letters to line ends and a tab on the way to the
// console page, and shifts the high half; table 1 maps the console page's
// capitals to digits on the way to the printer. Detection answers by the
// text: its length and first byte pick table 0, 1, none (-1) or one the
// host does not have (2).
int32_t HOSTAPI FuzzCodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    if (command == CodeTableDetect) {
        const unsigned char first = size > 0 ? *static_cast<const unsigned char*>(buffer) : 0;
        return static_cast<int32_t>((static_cast<uint32_t>(size) + first) % 4) - 1;
    }
    if (command != 0 && command != 1)
        return -1;
    CodeTableRecord& record = *static_cast<CodeTableRecord*>(buffer);
    std::memset(&record, 0, sizeof record);
    for (int b = 0; b < 256; ++b) {
        record.ToOemMap[b] = static_cast<uint8_t>(b);
        record.FromOemMap[b] = static_cast<uint8_t>(b);
    }
    if (command == 0) {
        record.ToOemMap[static_cast<uint8_t>('n')] = '\n';
        record.ToOemMap[static_cast<uint8_t>('r')] = '\r';
        record.ToOemMap[static_cast<uint8_t>('t')] = '\t';
        record.ToOemMap[static_cast<uint8_t>(' ')] = '_';
        for (int b = 128; b < 256; ++b)
            record.ToOemMap[b] = static_cast<uint8_t>(b ^ 0x40);
    } else {
        for (int b = 'A'; b <= 'I'; ++b)
            record.FromOemMap[b] = static_cast<uint8_t>(b - 'A' + '1');
    }
    return 0;
}

// The tables a conversion byte picks: source and printer.
const TableIndex Tables[] = {TableOem, TableAnsi, TableDetect, 0, 1, 2, TableOemAlias};
constexpr int TableCount = sizeof Tables / sizeof Tables[0];

// Bytes as C escapes, for the report of a difference.
std::string Printable(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, byte >= 32 && byte < 127 ? "%c" : "\\x%02X", byte);
        text += escaped;
    }
    return text;
}

bool WriteCall(int writer, TPrinterData& data, const std::string& text, bool buffer, bool continues)
{
    const uint32_t count = static_cast<uint32_t>(text.size());
    switch (writer) {
    case 0:
        return buffer ? WriteBuffer(data, text.data(), count) : WriteText(data, text.data(), count, continues);
    case 1:
        return buffer ? WriteDirect(data, text.data(), count, DirectUnit::Buffer, DirectKernelKind::Portable)
                      : WriteTextWith(data, text.data(), count, continues, DirectKernelKind::Portable);
    default:
        return buffer ? ReferenceWriteBuffer(data, text.data(), count)
                      : ReferenceWriteText(data, text.data(), count, continues);
    }
}

} // namespace

// The outputs' WritePrinter: kept, never failing.
extern "C" BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    g_handedOver[reinterpret_cast<uintptr_t>(printer)].append(static_cast<const char*>(buffer), count);
    *written = count;
    return TRUE;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CreatePrivateHeap();
    HostInfo = HostInfoRecord();
    HostInfo.StructSize = 336;
    HostInfo.CodeTableQuery = FuzzCodeTableQuery;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzInput input(bytes, size);
    TPrinterData first;
    first.Options.LinesPerPage = input.Byte() % 8;
    const uint8_t width = input.Byte();
    first.Options.CharsPerLine = width < 32 ? 0 : 1 + width % 150;
    first.Column = input.Byte() % static_cast<uint32_t>(first.Options.CharsPerLine + 3);
    const uint8_t conversion = input.Byte();
    first.Options.ConvertData = conversion & 1;
    first.Options.SourceTable = Tables[(conversion >> 1) % TableCount];
    first.Options.PrinterTable = Tables[(conversion >> 4) % TableCount];

    TPrinterData data[Writers];
    for (int writer = 0; writer < Writers; ++writer) {
        data[writer].Options = first.Options;
        data[writer].Column = first.Column;
        g_handedOver[writer + 1].clear();
        data[writer].Output.Start(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(writer + 1)));
    }

    const int calls = 1 + input.Byte() % MaxCalls;
    for (int call = 0; call < calls; ++call) {
        const uint8_t kind = input.Byte();
        const std::string text = call + 1 < calls ? input.Text() : input.Rest();
        for (int writer = 0; writer < Writers; ++writer)
            FUZZ_CHECK(WriteCall(writer, data[writer], text, (kind & 1) == 0, (kind & 2) != 0));
        for (int writer = 1; writer < Writers; ++writer) {
            FUZZ_CHECK(data[writer].Column == data[0].Column);
            FUZZ_CHECK(data[writer].LineCount == data[0].LineCount);
            FUZZ_CHECK(data[writer].Options.SourceTable == data[0].Options.SourceTable);
            FUZZ_CHECK(data[writer].Options.PrinterTable == data[0].Options.PrinterTable);
        }
    }
    for (int writer = 0; writer < Writers; ++writer)
        FUZZ_CHECK(FlushOutput(data[writer]));
    for (int writer = 1; writer < Writers; ++writer) {
        const std::string& output = g_handedOver[writer + 1];
        const std::string& best = g_handedOver[1];
        if (output != best) {
            size_t at = 0;
            while (at < output.size() && at < best.size() && output[at] == best[at])
                ++at;
            std::fprintf(stderr, "writer %d: %zu bytes, the best build %zu; first difference at %zu\n", writer,
                         output.size(), best.size(), at);
            const size_t from = at < 16 ? 0 : at - 16;
            std::fprintf(stderr, "  its bytes from %zu: %s\n  the best's:        %s\n", from,
                         Printable(output.substr(from, 48)).c_str(), Printable(best.substr(from, 48)).c_str());
        }
        FUZZ_CHECK(output == best);
    }
    return 0;
}
