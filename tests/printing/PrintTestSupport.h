// What the print stream tests share: a tiny fake host (two character
// tables, detection, message boxes, a few language texts) and a fixture
// that prints into a paused printer of the embedded spooler, where every
// document is kept byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/PrivateHeapEnvironment.h"
#include "Host.h"
#include "DocumentCompare.h"
#include "ScratchFolder.h"
#include "PlatformControl.h"
#include "PrintStream.h"
#include "spooler/SpoolerControl.h"
#include "StoredDocuments.h"

namespace printtest {

constexpr int32_t FakeModuleNumber = 41;
constexpr const char* PrinterName = "Stream printer";
constexpr const char* ReportTitleFormat = "Error in %s";

// Host table 0 raises the letters a to z to capitals on the way to the
// console page; host table 1 turns the console page's A to I into the
// digits 1 to 9 on the way to the printer. Source 0 with printer 1 makes
// "abc" into "123", which only the right order of the two steps gives.
constexpr int32_t TableUpper = 0;
constexpr int32_t TableDigits = 1;

// Everything the fake host was asked, and what it answers.
struct FakeHostState
{
    int32_t DetectAnswer = -1;
    std::vector<std::string> DetectTexts;        // texts given to detection
    int32_t TableQueries = 0;                    // table queries answered
    std::vector<std::vector<std::string>> Boxes; // message boxes, all lines
};

inline FakeHostState g_host;

inline const char* HOSTAPI FakeLangString(int32_t module, int32_t message)
{
    switch (message) {
    case 1:
        return "OK";
    case 13:
        return ReportTitleFormat;
    default:
        return "";
    }
}

inline int32_t HOSTAPI FakeShowMessageBox(int32_t module, uint32_t flags, const char* helpTopic,
                                          const char* const* lines, int32_t lineCount, int32_t buttonCount)
{
    std::vector<std::string> box;
    for (int32_t i = 0; i < lineCount; ++i)
        box.emplace_back(lines[i]);
    g_host.Boxes.push_back(box);
    return 0;
}

inline int32_t HOSTAPI FakeCodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    if (command == CodeTableDetect) {
        g_host.DetectTexts.emplace_back(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return g_host.DetectAnswer;
    }
    if (command != TableUpper && command != TableDigits)
        return -1;
    ++g_host.TableQueries;
    CodeTableRecord& record = *static_cast<CodeTableRecord*>(buffer);
    std::memset(&record, 0, sizeof record);
    for (int b = 0; b < 256; ++b) {
        record.ToOemMap[b] = static_cast<uint8_t>(b);
        record.FromOemMap[b] = static_cast<uint8_t>(b);
    }
    if (command == TableUpper) {
        for (int b = 'a'; b <= 'z'; ++b)
            record.ToOemMap[b] = static_cast<uint8_t>(b - 'a' + 'A');
        std::strcpy(record.TableCaption, "Upper");
    } else {
        for (int b = 'A'; b <= 'I'; ++b)
            record.FromOemMap[b] = static_cast<uint8_t>(b - 'A' + '1');
        std::strcpy(record.TableCaption, "Digits");
    }
    return 0;
}

// A host of 336 bytes: character tables, no version query.
inline void InstallFakeHost()
{
    g_host = FakeHostState();
    HostInfo = HostInfoRecord();
    HostInfo.StructSize = 336;
    HostInfo.ModuleNumber = FakeModuleNumber;
    HostInfo.LangString = FakeLangString;
    HostInfo.ShowMessageBox = FakeShowMessageBox;
    HostInfo.CodeTableQuery = FakeCodeTableQuery;
}

inline void RemoveFakeHost()
{
    HostInfo = HostInfoRecord();
}

using printcompare::ExpectSameBytes;
using printcompare::Printable;

// Prints into a paused printer of an emptied spooler, so that every
// document stays in the queue to be read back; installs the fake host.
class SpoolerPrintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeHost();
        ASSERT_TRUE(PlatformSpoolerReset());
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(PrinterName);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>("Generic / Text Only");
        info.pPrintProcessor = const_cast<char*>("WinPrint");
        info.pDatatype = const_cast<char*>("RAW");
        info.Status = PRINTER_STATUS_PAUSED;
        ASSERT_TRUE(PlatformSpoolerAddPrinters(&info, 1)) << GetLastError();
        ASSERT_TRUE(OpenPrinterA(const_cast<char*>(PrinterName), &Data.Printer, nullptr)) << GetLastError();
    }

    void TearDown() override
    {
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSpoolerSetShortWrites(0);
        if (Data.Printer)
            ClosePrinter(Data.Printer);
        Data.Printer = nullptr;
        RemoveFakeHost();
    }

    // The stored documents of the printer's queue, in queue order; every
    // one of them must have been ended.
    std::vector<std::string> Documents()
    {
        std::vector<std::string> documents;
        std::vector<QueuedJob> jobs;
        if (!ListQueuedJobs(Data.Printer, jobs)) {
            ADD_FAILURE() << "EnumJobsA failed: " << GetLastError();
            return documents;
        }
        for (const QueuedJob& job : jobs) {
            // A document still being spooled was never ended.
            EXPECT_EQ(job.Status & JOB_STATUS_SPOOLING, 0u) << "job " << job.JobId << " is still open";
            std::string document;
            if (!ReadStoredDocument(job.JobId, document))
                ADD_FAILURE() << "no document for job " << job.JobId << ": " << GetLastError();
            documents.push_back(document);
        }
        return documents;
    }

    // The one document of the queue ("" and a failure when there is not
    // exactly one).
    std::string OnlyDocument()
    {
        const std::vector<std::string> documents = Documents();
        if (documents.size() != 1) {
            ADD_FAILURE() << documents.size() << " documents in the queue";
            return std::string();
        }
        return documents[0];
    }

    // Runs body inside one document and returns what was stored of it.
    template <typename Body>
    std::string PrintOne(Body body)
    {
        {
            PrintDocument document(Data, "test document");
            EXPECT_TRUE(document.Started()) << GetLastError();
            body();
        }
        return OnlyDocument();
    }

    TPrinterData Data;
};

} // namespace printtest
