// The embedded spooler's demo: three printers, a queue of three jobs with
// their documents, and a network of servers and shares.

#include "EmbeddedSpooler.h"

#include "spooler/SpoolerText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

DWORD EmbeddedSpooler::CreateDemo()
{
    // Starting empty keeps earlier printers and jobs from mixing with the demo's; an error from
    // AddDemoState is the transaction's result.
    return Transact(Start::Empty, [&] { return AddDemoState(); });
}

// Runs only inside CreateDemo's transaction, as it changes m_state and the store directly. The
// printers go in first, since the jobs need one of them to be queued on.
DWORD EmbeddedSpooler::AddDemoState()
{
    // The record's text members are plain char pointers, while literals are const. The cast only
    // makes them fit: nothing may write through these pointers.
    auto text = [](const char* value) { return const_cast<char*>(value); };

    // Zeroed, so that a member not set below is null or 0; the loop that inserts the printers
    // relies on this for pServerName.
    PRINTER_INFO_2A printers[3] = {};
    printers[0].pPrinterName = text("Office Laser");
    printers[0].pPortName = text("LPT1:");
    printers[0].pDriverName = text("Generic PCL Laser");
    printers[0].pComment = text("Duplex, A4 and letter");
    printers[0].pLocation = text("Second floor, room 204");
    printers[0].pPrintProcessor = text("WinPrint");
    printers[0].pDatatype = text("RAW");
    printers[0].pParameters = text("");
    // Every demo printer keeps its printed jobs, so that the history of
    // finished jobs shows from the first print on.
    printers[0].Attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    printers[0].Priority = 1;
    // The other two printers leave this at 0, for which StartDocument gives a new job priority 1.
    printers[0].DefaultPriority = 1;
    printers[0].AveragePPM = 24;

    printers[1].pPrinterName = text("Draft Printer");
    printers[1].pPortName = text("COM1:");
    printers[1].pDriverName = text("Generic / Text Only");
    printers[1].pComment = text("Paused until the new paper arrives");
    printers[1].pLocation = text("Basement");
    printers[1].pSepFile = text("");
    printers[1].pPrintProcessor = text("WinPrint");
    printers[1].pDatatype = text("RAW");
    printers[1].Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    printers[1].Priority = 1;
    // The demo's jobs are queued on this printer, and its pause keeps them waiting there to be
    // looked at.
    printers[1].Status = PRINTER_STATUS_PAUSED;
    printers[1].AveragePPM = 6;

    // The only record with a server name, which makes it the one connection. Its printer name is
    // also that of a share in DemoNetwork, so the two should change together.
    printers[2].pServerName = text("\\\\PRINTSERVER");
    printers[2].pPrinterName = text("\\\\PRINTSERVER\\Plotter");
    printers[2].pShareName = text("Plotter");
    printers[2].pPortName = text("\\\\PRINTSERVER\\Plotter");
    printers[2].pDriverName = text("Generic PostScript Printer");
    printers[2].pComment = text("Large format, A0");
    printers[2].pLocation = text("Drawing office");
    printers[2].pPrintProcessor = text("WinPrint");
    printers[2].pDatatype = text("RAW");
    printers[2].Attributes = PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    printers[2].Priority = 1;
    printers[2].AveragePPM = 2;

    for (const PRINTER_INFO_2A& record : printers) {
        SpoolPrinter printer;
        TakePrinterRecord(printer, record);
        // Set before the insert, which moves the printer away and leaves this local one no longer
        // usable.
        printer.Connection = record.pServerName != nullptr;
        InsertPrinter(std::move(printer), false);
    }
    // Refers to a printer by its name, so it has to match a pPrinterName above.
    m_state.DefaultPrinter = "Office Laser";
    m_state.Network = DemoNetwork();
    m_store.PutSettings(m_state);
    m_store.PutNetwork(m_state);

    struct DemoJob
    {
        const char* Document;
        bool OwnJob;
        DWORD Status;
        DWORD Pages;
        const char* Contents;
    };
    // The page counts are given by hand, as no EmbeddedDocument counts them here, but agree with
    // what its Pages would find: the first text has one form feed and more text after it, so 1 + 1
    // = 2; the others have no form feed, so 0 + 1 = 1.
    const DemoJob jobs[] = {
        {"Quarterly report.txt", true, 0, 2,
         "Quarterly report\r\n\r\nSales rose in every region.\r\n\fPage two: the figures.\r\n"},
        {"Letter to the editor.txt", false, 0, 1, "Dear editor,\r\n\r\nThe paper is late again.\r\n"},
        {"Inventory.csv", true, JOB_STATUS_PAUSED, 1, "item;count\r\npaper;0\r\ntoner;3\r\n"},
    };
    // Looked up once all printers are in, by the name given above; the two literals must stay the
    // same, since the result is dereferenced at once.
    SpoolPrinter& draft = *FindPrinterByName("Draft Printer");
    std::string user = SpoolerUserName();
    std::string machine = SpoolerMachineName();
    // The queue starts empty, so the keys 1, 2 and 3 put the jobs in the order of the table. Their
    // submission times cannot do that: all three take the same m_now.
    int64_t queueKey = 0;
    for (const DemoJob& demo : jobs) {
        SpoolJob job;
        // Raises the counter in memory only; the PutSettings after the loop stores it.
        job.Id = m_state.NextJobId++;
        job.MachineName = machine;
        // One job belongs to somebody else, so the queue shows both the user's own jobs and a
        // foreign one.
        job.UserName = demo.OwnJob ? user : "guest";
        job.Document = demo.Document;
        job.NotifyName = job.UserName;
        job.Datatype = "RAW";
        job.PrintProcessor = "WinPrint";
        job.Parameters = "";
        job.DriverName = draft.DriverName;
        job.Status = demo.Status;
        job.Priority = 1;
        job.TotalPages = demo.Pages;
        // Must be the number of bytes written below, without the terminating zero: DocumentFault
        // marks a job whose file is shorter than its Size. Inventory.csv has lines of 12, 9 and 9
        // bytes, so 30.
        job.Size = static_cast<DWORD>(std::strlen(demo.Contents));
        job.Submitted = SystemTimeOf(m_now);
        job.QueueKey = ++queueKey;
        // Unlike CreateDocument, which passes over an id whose file exists, this overwrites a file
        // left under the same name, so the demo's ids have no gaps.
        FileDescriptor file = m_store.Folder().OpenIn(DocumentPlace::Waiting, SpoolerFolder::DocumentName(job.Id),
                                                      O_WRONLY | O_CREAT | O_TRUNC);
        if (!file.Valid())
            return Abandon(FileError(errno));
        if (DWORD error = WriteAll(file.Get(), demo.Contents, job.Size))
            return Abandon(error);
        // Written before the job is recorded, as in StartDocument, so that a job the store loses
        // can come back from its sidecar.
        if (DWORD error = WriteSidecar(draft, job))
            return Abandon(error);
        m_store.PutJob(draft.Id, job);
    }
    // Needed a second time: the settings stored before the loop still had the NextJobId from
    // before these jobs, and would hand out their ids again.
    m_store.PutSettings(m_state);
    Touch(draft);
    return ERROR_SUCCESS;
}

// DemoNetwork - the archive server answers after two seconds, long enough
// to press Esc while its message shows.
std::vector<NetworkResource> DemoNetwork()
{
    struct Demo
    {
        LONG Parent;
        DWORD Type, DisplayType, Usage, DelayMs;
        const char* RemoteName;
        const char* Comment;
    };
    const DWORD container = RESOURCEUSAGE_CONTAINER;
    const DWORD share = RESOURCEUSAGE_CONNECTABLE;
    // Parent is the index of a row in this table, counted from 0, and -1 marks the root. The row
    // of Old Laser has 6, which is the ARCHIVE server. A row put in or taken out shifts the
    // indexes after it, and the Parent values that point there must follow.
    const Demo demo[] = {
        {-1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, container, 0, "Demo Network", nullptr},
        {0, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, container, 0, "WORKGROUP", nullptr},
        {1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, container, 0, "\\\\PRINTSERVER", "Print server"},
        {2, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\PRINTSERVER\\Plotter", "Large format, A0"},
        {2, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\PRINTSERVER\\Colour", "Colour laser"},
        {2, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\PRINTSERVER\\Drivers", "Printer drivers"},
        // The slow server comes before the last one, so that Esc while it is
        // read stops the scan at the next.
        {1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, container, 2000, "\\\\ARCHIVE", "Slow to answer"},
        {6, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\ARCHIVE\\Old Laser", "In the cellar"},
        {1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, container, 0, "\\\\FILESERVER", nullptr},
        {8, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\FILESERVER\\Archive", nullptr},
        {8, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\FILESERVER\\Labels", "Label printer"},
    };
    std::vector<NetworkResource> network;
    // Copied in table order, because the Parent indexes hold for the returned vector too.
    for (const Demo& node : demo) {
        NetworkResource resource;
        resource.Parent = node.Parent;
        resource.Scope = RESOURCE_GLOBALNET;
        resource.Type = node.Type;
        resource.DisplayType = node.DisplayType;
        resource.Usage = node.Usage;
        resource.DelayMs = node.DelayMs;
        resource.RemoteName = node.RemoteName;
        // A C++ string cannot be made from a null pointer, so a node without a comment leaves the
        // field as a new NetworkResource has it.
        if (node.Comment)
            resource.Comment = node.Comment;
        resource.Provider = "Demo Network";
        network.push_back(std::move(resource));
    }
    return network;
}
