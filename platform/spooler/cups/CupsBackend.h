// The CUPS back-end of the spooler layer (Linux only): the printers and
// queues of the CUPS server libcups chooses, through IPP requests.
//
// Printers are the server's destinations: its own queues as local
// printers, queues of other servers it shows as printer connections named
// "\\host\queue". Jobs are its not-completed jobs in queue order. A
// document is one raw job (application/vnd.cups-raw): Create-Job at
// StartDocPrinterA, then one Send-Document whose body streams every
// WritePrinter to the server; a document that fails or is never ended is
// cancelled. Whatever the server refuses comes back as the Win32 error
// that says so (ERROR_ACCESS_DENIED for rights), a server that does not
// answer as RPC_S_SERVER_UNAVAILABLE; nothing falls back to the embedded
// spooler.
#pragma once

#include "spooler/SpoolerBackend.h"

#ifndef _WIN32

SpoolerBackend& CupsSpoolerBackend();

#endif // !_WIN32
