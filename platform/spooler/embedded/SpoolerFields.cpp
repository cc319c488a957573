/*
 * Holds the tables that tie each stored field of a printer or job to three things: its text key,
 * its member in the state and its byte offset in the level-2 record. The record copies, the store
 * and the text form loop over these rows instead of naming fields themselves, so a new row reaches
 * all of them at once. The rows are constant data and hold no values of their own.
 */
#include "SpoolerFields.h"

#ifndef _WIN32

#include <cstdint>
#include <iterator>

namespace {

// The record copies use a text row's offset without testing for SIZE_MAX, so a text row needs a
// real place in the record. Renaming a key makes the text reader skip lines written under the old
// one.
const TextField<SpoolPrinter> PrinterTextFields[] = {
    {"Server", &SpoolPrinter::ServerName, offsetof(PRINTER_INFO_2A, pServerName)},
    {"Name", &SpoolPrinter::PrinterName, offsetof(PRINTER_INFO_2A, pPrinterName)},
    {"Share", &SpoolPrinter::ShareName, offsetof(PRINTER_INFO_2A, pShareName)},
    {"Port", &SpoolPrinter::PortName, offsetof(PRINTER_INFO_2A, pPortName)},
    {"Driver", &SpoolPrinter::DriverName, offsetof(PRINTER_INFO_2A, pDriverName)},
    {"Comment", &SpoolPrinter::Comment, offsetof(PRINTER_INFO_2A, pComment)},
    {"Location", &SpoolPrinter::Location, offsetof(PRINTER_INFO_2A, pLocation)},
    {"SeparatorFile", &SpoolPrinter::SepFile, offsetof(PRINTER_INFO_2A, pSepFile)},
    {"PrintProcessor", &SpoolPrinter::PrintProcessor, offsetof(PRINTER_INFO_2A, pPrintProcessor)},
    {"Datatype", &SpoolPrinter::Datatype, offsetof(PRINTER_INFO_2A, pDatatype)},
    {"Parameters", &SpoolPrinter::Parameters, offsetof(PRINTER_INFO_2A, pParameters)},
};

// SIZE_MAX marks Id and GrantedAccess as having no place in the record, so taking a record leaves
// both as they were. cJobs, pDevMode and pSecurityDescriptor have no row, and the copies don't
// touch them.
const NumberField<SpoolPrinter> PrinterNumberFields[] = {
    {"Id", &SpoolPrinter::Id, SIZE_MAX},
    {"Attributes", &SpoolPrinter::Attributes, offsetof(PRINTER_INFO_2A, Attributes)},
    {"Priority", &SpoolPrinter::Priority, offsetof(PRINTER_INFO_2A, Priority)},
    {"DefaultPriority", &SpoolPrinter::DefaultPriority, offsetof(PRINTER_INFO_2A, DefaultPriority)},
    {"StartTime", &SpoolPrinter::StartTime, offsetof(PRINTER_INFO_2A, StartTime)},
    {"UntilTime", &SpoolPrinter::UntilTime, offsetof(PRINTER_INFO_2A, UntilTime)},
    {"Status", &SpoolPrinter::Status, offsetof(PRINTER_INFO_2A, Status)},
    {"AveragePPM", &SpoolPrinter::AveragePPM, offsetof(PRINTER_INFO_2A, AveragePPM)},
    {"GrantedAccess", &SpoolPrinter::GrantedAccess, SIZE_MAX},
};

// The text reader looks through these rows before the number rows, so a key must be unique across
// both tables: pStatus is "StatusText" because "Status" is the number.
const TextField<SpoolJob> JobTextFields[] = {
    {"Machine", &SpoolJob::MachineName, offsetof(JOB_INFO_2A, pMachineName)},
    {"User", &SpoolJob::UserName, offsetof(JOB_INFO_2A, pUserName)},
    {"Document", &SpoolJob::Document, offsetof(JOB_INFO_2A, pDocument)},
    {"NotifyName", &SpoolJob::NotifyName, offsetof(JOB_INFO_2A, pNotifyName)},
    {"Datatype", &SpoolJob::Datatype, offsetof(JOB_INFO_2A, pDatatype)},
    {"PrintProcessor", &SpoolJob::PrintProcessor, offsetof(JOB_INFO_2A, pPrintProcessor)},
    {"Parameters", &SpoolJob::Parameters, offsetof(JOB_INFO_2A, pParameters)},
    {"Driver", &SpoolJob::DriverName, offsetof(JOB_INFO_2A, pDriverName)},
    {"StatusText", &SpoolJob::StatusText, offsetof(JOB_INFO_2A, pStatus)},
};

// Id has an offset here, so taking a job record also overwrites the job's Id. Position and
// Submitted have no row.
const NumberField<SpoolJob> JobNumberFields[] = {
    {"Id", &SpoolJob::Id, offsetof(JOB_INFO_2A, JobId)},
    {"Status", &SpoolJob::Status, offsetof(JOB_INFO_2A, Status)},
    {"Priority", &SpoolJob::Priority, offsetof(JOB_INFO_2A, Priority)},
    {"StartTime", &SpoolJob::StartTime, offsetof(JOB_INFO_2A, StartTime)},
    {"UntilTime", &SpoolJob::UntilTime, offsetof(JOB_INFO_2A, UntilTime)},
    {"TotalPages", &SpoolJob::TotalPages, offsetof(JOB_INFO_2A, TotalPages)},
    {"Size", &SpoolJob::Size, offsetof(JOB_INFO_2A, Size)},
    {"PagesPrinted", &SpoolJob::PagesPrinted, offsetof(JOB_INFO_2A, PagesPrinted)},
    {"ElapsedMs", &SpoolJob::ElapsedMs, offsetof(JOB_INFO_2A, Time)},
};

} // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this file.
const FieldTable<SpoolPrinter> PrinterFields = {
    {PrinterTextFields, std::size(PrinterTextFields)},
    {PrinterNumberFields, std::size(PrinterNumberFields)},
};

const FieldTable<SpoolJob> JobFields = {
    {JobTextFields, std::size(JobTextFields)},
    {JobNumberFields, std::size(JobNumberFields)},
};

#endif // !_WIN32
