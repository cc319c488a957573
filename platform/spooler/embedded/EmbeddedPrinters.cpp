// The embedded spooler's printers: listing, reading, commanding, adding
// and deleting them, the default printer, and their level-2 records.

#include "EmbeddedSpooler.h"

#include "spooler/SpoolerText.h"

#include <cstring>

// The sink runs inside the request with the mutex held, so it must not call back into the spooler.
// Its result becomes the answer of the call, and it runs even when no printer matches, with a
// count of 0.
DWORD EmbeddedSpooler::ListPrinters(DWORD flags, const PrinterRecordSink& sink)
{
    return Read([&] {
        // Built inside the body, because a request that meets a damaged store runs its body a
        // second time and must start from an empty list.
        std::vector<PRINTER_INFO_2A> records;
        auto add = [&](const SpoolPrinter& printer) {
            if (!(flags & PRINTER_ENUM_SHARED) || (printer.Attributes & PRINTER_ATTRIBUTE_SHARED))
                records.push_back(PrinterRecord(printer));
        };
        // The default flag overrides the local and connections flags; the shared filter in add
        // still applies. Without a default printer the list is empty.
        if (flags & PRINTER_ENUM_DEFAULT) {
            if (const SpoolPrinter* printer = DefaultPrinter())
                add(*printer);
        } else {
            records.reserve(m_state.Printers.size());
            if (flags & PRINTER_ENUM_LOCAL)
                for (const SpoolPrinter& printer : m_state.Printers)
                    if (!printer.Connection)
                        add(printer);
            // A second pass, so that connections follow the local printers when both flags are
            // given.
            if (flags & PRINTER_ENUM_CONNECTIONS)
                for (const SpoolPrinter& printer : m_state.Printers)
                    if (printer.Connection)
                        add(printer);
        }
        return sink(records.data(), records.size());
    });
}

DWORD EmbeddedSpooler::GetPrinter(SpoolerPrinterId id, const PrinterRecordSink& sink)
{
    return Read([&]() -> DWORD {
        const Located target = Locate(id);
        if (target.Error)
            return target.Error;
        PRINTER_INFO_2A record = PrinterRecord(*target.Printer);
        return sink(&record, 1);
    });
}

DWORD EmbeddedSpooler::ControlPrinter(SpoolerPrinterId id, DWORD command, DWORD status)
{
    return Transact([&]() -> DWORD {
        const Located target = Locate(id);
        if (target.Error)
            return target.Error;
        SpoolPrinter& printer = *target.Printer;
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            printer.Status |= PRINTER_STATUS_PAUSED;
            break;
        case PRINTER_CONTROL_RESUME:
            printer.Status &= ~PRINTER_STATUS_PAUSED;
            break;
        case PRINTER_CONTROL_PURGE:
            DiscardQueue(printer);
            break;
        case PRINTER_CONTROL_SET_STATUS:
            // The given status replaces the other bits, the paused one included, but a pending
            // deletion survives: 0x5 (paused, pending deletion) set to 0 leaves 0x4. Without that,
            // EndRequest would no longer remove the printer.
            printer.Status = status | (printer.Status & PRINTER_STATUS_PENDING_DELETION);
            break;
        default:
            return ERROR_INVALID_PRINTER_COMMAND;
        }
        // Stores the record and has EndRequest advance the device after the body, so the new
        // status takes effect in this same request.
        Touch(printer);
        return ERROR_SUCCESS;
    });
}

// The checks all come before the first change, because an error returned from the body does not
// undo anything: EndRequest still commits unless Abandon was called. The id counts only when the
// call succeeds, as the commit may fail after it is set.
DWORD EmbeddedSpooler::AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& id)
{
    return Transact([&]() -> DWORD {
        if (DWORD error = CheckAdministrator())
            return error;
        const char* name = info.pPrinterName;
        // A backslash is refused because names of the form "\\server\share" belong to connections.
        if (!name || !name[0] || std::strpbrk(name, ",\\"))
            return ERROR_INVALID_PRINTER_NAME;
        if (FindPrinterByName(name))
            return ERROR_PRINTER_ALREADY_EXISTS;
        if (!KnownPorts(info.pPortName))
            return ERROR_UNKNOWN_PORT;
        if (!info.pDriverName || !IsInstalled(NameList::Drivers, info.pDriverName))
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        if (!info.pPrintProcessor || !IsInstalled(NameList::PrintProcessors, info.pPrintProcessor))
            return ERROR_UNKNOWN_PRINTPROCESSOR;
        // A null or empty data type is accepted here and becomes RAW below.
        if (info.pDatatype && info.pDatatype[0] && !IsKnownDatatype(info.pDatatype))
            return ERROR_INVALID_DATATYPE;

        SpoolPrinter printer;
        TakePrinterRecord(printer, info);
        printer.ServerName.reset();
        if (!printer.Datatype || printer.Datatype->empty())
            printer.Datatype = "RAW";
        // The caller cannot make this a network printer: attributes 0x18 (network, shared) become
        // 0x48 (local, shared).
        printer.Attributes = (info.Attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
        printer.Status = 0;
        id = InsertPrinter(std::move(printer));
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::DeletePrinter(SpoolerPrinterId id)
{
    return Transact([&]() -> DWORD {
        const Located target = Locate(id);
        if (target.Error)
            return target.Error;
        // A printer with jobs goes when its queue is empty, as the jobs
        // already given to it are still printed.
        target.Printer->Status |= PRINTER_STATUS_PENDING_DELETION;
        // The removal itself is left to EndRequest, which takes out a doomed printer only while
        // this flag is set and no live job remains.
        Touch(*target.Printer);
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::GetDefaultPrinter(std::string& name, std::string& port)
{
    return Read([&]() -> DWORD {
        // Null both when no default is set and when the name kept matches no printer; name and
        // port are then left as they were.
        const SpoolPrinter* printer = DefaultPrinter();
        if (!printer)
            return ERROR_FILE_NOT_FOUND;
        name = *printer->PrinterName;
        port = printer->PortName.value_or("");
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::SetDefault(const char* name, bool administration)
{
    return Transact([&]() -> DWORD {
        if (administration)
            if (DWORD error = CheckAdministrator())
                return error;
        // A null name clears the default.
        if (name == nullptr) {
            m_state.DefaultPrinter.reset();
        } else {
            SpoolPrinter* printer = FindPrinterByName(name);
            if (!printer)
                return ERROR_INVALID_PRINTER_NAME;
            // Keeps the printer's own spelling, as the lookup also accepts names that merely fold
            // to the same one.
            m_state.DefaultPrinter = printer->PrinterName;
        }
        // The default is part of the settings and not of a printer's record, so no printer is
        // touched.
        m_store.PutSettings(m_state);
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::AddPrinters(const PRINTER_INFO_2A* records, DWORD count)
{
    if (records == nullptr && count != 0)
        return ERROR_INVALID_PARAMETER;
    return Transact([&]() -> DWORD {
        // Holds the folded names of this batch. The index knows only printers already inserted, so
        // it would miss two records of the same name.
        std::unordered_set<std::string> names;
        for (DWORD index = 0; index < count; ++index) {
            const char* name = records[index].pPrinterName;
            if (!name || !name[0])
                return ERROR_INVALID_PRINTER_NAME;
            if (FindPrinterByName(name) || !names.insert(FoldName(name)).second)
                return ERROR_PRINTER_ALREADY_EXISTS;
        }
        // Inserting starts only once every name has passed, so a bad record adds none of the
        // batch. Ports, drivers and data types are not checked as in AddPrinter.
        for (DWORD index = 0; index < count; ++index) {
            SpoolPrinter printer;
            TakePrinterRecord(printer, records[index]);
            // A name that starts with two backslashes makes a connection; a one-character name
            // compares unequal and stays local.
            printer.Connection = printer.PrinterName->compare(0, 2, "\\\\") == 0;
            InsertPrinter(std::move(printer), false);
        }
        return ERROR_SUCCESS;
    });
}

// Adds a printer with a new id; the first printer added by the spooler
// calls becomes the default when there is none.
SpoolerPrinterId EmbeddedSpooler::InsertPrinter(SpoolPrinter printer, bool mayBecomeDefault)
{
    // Callers must have made sure that the name is free: emplace below keeps an existing entry,
    // and a second printer of that name could not be found by it.
    printer.Id = m_state.NextPrinterId++;
    if (mayBecomeDefault && !DefaultPrinter())
        m_state.DefaultPrinter = printer.PrinterName;
    // Needed even when the default stays, as the id counter has moved on.
    m_store.PutSettings(m_state);
    // The size before push_back is the place the printer is about to get: with 3 printers stored,
    // index 3. Both indexes are filled first because the move empties the local copy.
    m_byName.emplace(FoldName(*printer.PrinterName), m_state.Printers.size());
    m_byId.emplace(printer.Id, m_state.Printers.size());
    // May move the whole vector, so pointers to printers found earlier are no longer valid.
    m_state.Printers.push_back(std::move(printer));
    Touch(m_state.Printers.back());
    return m_state.Printers.back().Id;
}

void EmbeddedSpooler::RemovePrinter(SpoolerPrinterId id)
{
    auto found = m_byId.find(id);
    if (found == m_byId.end())
        return;
    size_t index = found->second;
    SpoolPrinter& printer = m_state.Printers[index];
    // Has to come before the erase below, which ends the use of this reference.
    DiscardQueue(printer);
    // The default is cleared, not handed to another printer.
    if (m_state.DefaultPrinter && SameName(*m_state.DefaultPrinter, *printer.PrinterName)) {
        m_state.DefaultPrinter.reset();
        m_store.PutSettings(m_state);
    }
    SetEvent(id, 0);
    m_store.RemovePrinter(id);
    m_state.Printers.erase(m_state.Printers.begin() + static_cast<std::ptrdiff_t>(index));
    // The erase shifts the printers behind it: removing index 1 of 3 moves the last from 2 to 1,
    // while the indexes still say 2.
    RebuildIndexes();
}

PRINTER_INFO_2A EmbeddedSpooler::PrinterRecord(const SpoolPrinter& printer)
{
    PRINTER_INFO_2A record = {};
    GivePrinterRecord(printer, record);
    // Queues are not held in memory, so the count is asked of the store for each record.
    record.cJobs = m_store.QueueLength(printer.Id);
    return record;
}
