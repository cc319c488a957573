// Reading back what the embedded spooler keeps of printed jobs (the jobs
// of a queue, the stored bytes of a job's document) and showing those bytes
// readably: for the host's "last-document" command and the print tests.
#pragma once

#include <string>
#include <vector>

#include "Win32.h"

// One job of a queue as the spooler lists it.
struct QueuedJob
{
    DWORD JobId = 0;
    DWORD Status = 0;       // JOB_STATUS_ bits
    std::string Document;   // the document name; empty when it has none
};

// The jobs of an open printer's queue, in queue order, in jobs. False, with
// the spooler's last error, when the queue cannot be listed; an empty queue
// is true with no jobs.
bool ListQueuedJobs(HANDLE printer, std::vector<QueuedJob>& jobs);

// The bytes the spooler stored of a job's document, in bytes. False, with
// the spooler's last error, when it holds no document for the job (an
// unknown job, or one whose document was never stored).
bool ReadStoredDocument(DWORD jobId, std::string& bytes);

// A document's bytes as text that can be read: CR, LF, FF and the backslash
// as \r, \n, \f and \\, every other byte below 32 or above 126 as \xHH.
// With lineBreaks each \n is followed by a real line break, so that the
// document reads line by line.
std::string EscapedBytes(const std::string& bytes, bool lineBreaks);
