// One open printer panel; its address is the panel handle.
#pragma once

#include <cstdint>

struct PrinterPanel
{
    char* Name;                  // owned text (DuplicateText)
    int32_t SavedViewMode;
    uint32_t Flags;
    char ShownName[260];         // the Name as the host's description last showed it
    char ShownTitle[512];        // the title the description last gave: the Name, or more
    uint32_t ListFailure;        // error of the printer enumeration last reported (ListFailureReported)
};

enum PrinterPanelFlags : uint32_t
{
    ApplyViewMode = 1,
    MonitorRefresh = 2,
    InsidePrinter = 4,
    // The printer whose queue the panel shows could not be opened, and
    // that has been reported: monitor refreshes stay silent about it
    // until it opens again.
    MissingReported = 8,
    // The job level lists only the jobs of the user the plug-in runs as;
    // taken from the printer's stored setting when the panel enters it.
    MyJobsOnly = 16,
    // The list is being read: the panel's Name is the reading title, which
    // the panel shows as it is.
    ReadingList = 32,
    // A printer enumeration failed and was reported, with ListFailure its
    // error: the reads after it stay silent about the same error until a
    // listing works, the error changes or the user asks to read again.
    ListFailureReported = 64,
    // The job level lists only the printer's finished jobs (those it
    // keeps as "keep printed documents" has it); taken from the printer's
    // stored setting when the panel enters it.
    FinishedOnly = 128,
};

// Allocates a zero-filled panel named by the plug-in title; released by
// FreePrinterPanel.
PrinterPanel* NewPrinterPanel();
void FreePrinterPanel(PrinterPanel* panel);
// Replaces the panel's Name by a copy of text.
void SetPanelName(PrinterPanel* panel, const char* text);
