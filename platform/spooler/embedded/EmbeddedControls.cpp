// The embedded spooler's controls of SpoolerControl.h: set-up and inspection
// hooks for tests, the demo and people, each one request of the spooler.

#include "EmbeddedSpooler.h"

#include "SpoolerStateDump.h"

// The store as text, for people and tests.
DWORD EmbeddedSpooler::FormatState(std::string& text)
{
    // The printers come from m_state, but their jobs are not kept there: the callback reads each
    // queue from the store by printer id when the formatter asks for it.
    return Read([&] {
        text = FormatSpoolState(m_state, [this](const SpoolPrinter& printer) {
            std::vector<SpoolJob> jobs;
            m_store.ReadQueue(printer.Id, jobs);
            return jobs;
        });
        return ERROR_SUCCESS;
    });
}

// The transaction's body adds nothing, so the result is just what Start::Empty begins with;
// CreateDemo starts the same way and then fills it.
DWORD EmbeddedSpooler::Reset()
{
    return Transact(Start::Empty, [] { return ERROR_SUCCESS; });
}

void EmbeddedSpooler::CrashDuringNextSave()
{
    // Takes the mutex itself instead of going through Transact: this only arms the store, and the
    // commit that is to crash is a later call's.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_store.CrashDuringNextCommit();
}

// --- The exports -----------------------------------------------------------------

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDirectory(LPCSTR directory)
{
    return FinishCall(TheEmbeddedSpooler().SetDirectory(directory));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerReset(void)
{
    return FinishCall(TheEmbeddedSpooler().Reset());
}

WINBASEAPI BOOL WINAPI PlatformSpoolerCreateDemo(void)
{
    return FinishCall(TheEmbeddedSpooler().CreateDemo());
}

WINBASEAPI BOOL WINAPI PlatformSpoolerAddPrinters(const PRINTER_INFO_2A* printers, DWORD count)
{
    return FinishCall(TheEmbeddedSpooler().AddPrinters(printers, count));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobs(LPCSTR printer, const JOB_INFO_2A* jobs, DWORD count, LPDWORD ids)
{
    // The nullptr stands where PlatformSpoolerAddJobWithDocument passes its bytes: these jobs
    // bring no document contents.
    return FinishCall(TheEmbeddedSpooler().AddJobs(printer, jobs, count, nullptr, ids));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobWithDocument(LPCSTR printer, const JOB_INFO_2A* job,
                                                         LPCVOID document, DWORD documentSize, LPDWORD id)
{
    // A null document is accepted with size 0, which gives an empty document; null with size 10 is
    // refused before the spooler is asked.
    if (job == nullptr || (document == nullptr && documentSize != 0))
        return FinishCall(ERROR_INVALID_PARAMETER);
    // With a count of 1, the job and this pair each serve as an array of one. The pair holds only
    // the caller's pointer, so the bytes must stay valid during the call.
    std::pair<const void*, DWORD> bytes{document, documentSize};
    return FinishCall(TheEmbeddedSpooler().AddJobs(printer, job, 1, &bytes, id));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerReadDocument(DWORD jobId, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return FinishCall(TheEmbeddedSpooler().ReadDocument(jobId, buffer, size, needed));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDefaultPrinter(LPCSTR name)
{
    return FinishCall(TheEmbeddedSpooler().SetDefault(name));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetPrinterAccess(LPCSTR name, ACCESS_MASK granted)
{
    return FinishCall(TheEmbeddedSpooler().SetPrinterAccess(name, granted));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDrainRate(DWORD bytesPerSecond)
{
    return FinishCall(TheEmbeddedSpooler().SetDrainRate(bytesPerSecond));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerHoldDevices(BOOL hold)
{
    // A BOOL may be any nonzero number; HoldDevices compares a plain bool with the stored one to
    // see whether anything changes.
    return FinishCall(TheEmbeddedSpooler().HoldDevices(hold != FALSE));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDrivers(const LPCSTR* names, DWORD count)
{
    return FinishCall(TheEmbeddedSpooler().SetNames(EmbeddedSpooler::NameList::Drivers, names, count));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetPrintProcessors(const LPCSTR* names, DWORD count)
{
    return FinishCall(TheEmbeddedSpooler().SetNames(EmbeddedSpooler::NameList::PrintProcessors, names, count));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetPorts(const LPCSTR* names, DWORD count)
{
    return FinishCall(TheEmbeddedSpooler().SetNames(EmbeddedSpooler::NameList::Ports, names, count));
}

WINBASEAPI void WINAPI PlatformSpoolerCrashDuringNextSave(void)
{
    TheEmbeddedSpooler().CrashDuringNextSave();
}

WINBASEAPI BOOL WINAPI PlatformSpoolerFormatState(LPSTR buffer, DWORD size, LPDWORD needed)
{
    // Checked first, because both a size query and a buffer that is too small are answered through
    // it.
    if (needed == nullptr)
        return FinishCall(RPC_X_NULL_REF_POINTER);
    std::string text;
    // When the state cannot be read, *needed keeps the value the caller had in it.
    if (DWORD error = TheEmbeddedSpooler().FormatState(text))
        return FinishCall(error);
    // The text and its terminating zero.
    *needed = static_cast<DWORD>(std::min<size_t>(text.size() + 1, 0xFFFFFFFFu));
    // A text of 99 characters needs 100 bytes: size 99 fails with *needed at 100, size 100
    // succeeds. The comparison uses the full length, not the capped *needed, so a text too long
    // for a DWORD is never copied.
    if (buffer == nullptr || size < text.size() + 1)
        return FinishCall(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return TRUE;
}
