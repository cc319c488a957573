// The two ways of writing text buffers, held to the same bytes: any text,
// split into up to four buffers, any width and page length the direct way
// takes, a line already begun, into two outputs whose hand-overs this
// program keeps (its own WritePrinter), compared whole with the counters.
//
// Input: lines per page, characters per line, the column a line was left
// at, then the text in up to four buffers.
#include <string>

#include "BufferWriters.h"
#include "FuzzInput.h"
#include "MemoryBlocks.h"

namespace {

constexpr int MaxBuffers = 4;

// What each output handed over, by its printer handle (1 or 2).
std::string g_handedOver[3];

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzInput input(bytes, size);
    TPrinterData direct;
    direct.Options.LinesPerPage = input.Byte() % 8;
    const uint8_t width = input.Byte();
    direct.Options.CharsPerLine = width < 32 ? 0 : DirectMinWidth + width % 150;
    if (direct.Options.CharsPerLine != 0)
        direct.Column = input.Byte() % static_cast<uint32_t>(direct.Options.CharsPerLine);
    if (!DirectWriteApplies(direct))
        return 0;

    TPrinterData byLines;
    byLines.Options = direct.Options;
    byLines.Column = direct.Column;
    g_handedOver[1].clear();
    g_handedOver[2].clear();
    direct.Output.Start(reinterpret_cast<HANDLE>(1));
    byLines.Output.Start(reinterpret_cast<HANDLE>(2));

    const int buffers = 1 + input.Byte() % MaxBuffers;
    for (int buffer = 0; buffer < buffers; ++buffer) {
        const std::string text = buffer + 1 < buffers ? input.Text() : input.Rest();
        const uint32_t count = static_cast<uint32_t>(text.size());
        FUZZ_CHECK(WriteBufferDirect(direct, text.data(), count));
        FUZZ_CHECK(WriteBufferByLines(byLines, text.data(), count));
        FUZZ_CHECK(direct.Column == byLines.Column);
        FUZZ_CHECK(direct.LineCount == byLines.LineCount);
    }
    FUZZ_CHECK(FlushOutput(direct));
    FUZZ_CHECK(FlushOutput(byLines));
    FUZZ_CHECK(g_handedOver[1] == g_handedOver[2]);
    return 0;
}
