// The embedded spooler's devices: each printer's device brought up to the
// platform clock (the drain itself is SpoolerDrain.h), the events that say
// when a running job ends, the drain rate and holding the devices.

#include "EmbeddedSpooler.h"

#include "SpoolerDrain.h"
#include "SpoolerHistory.h"


// Brings a printer's device up to the clock. A job runs only on a
// printer with an event (SetEvent), so a halted printer without one,
// which starts nothing, is not looked at, however long its queue;
// mayRun says that the events do not tell (the state was just read).
void EmbeddedSpooler::AdvancePrinter(SpoolPrinter& printer, bool mayRun)
{
    if (m_state.DevicesHeld || (!mayRun && PrinterHalted(printer) && m_eventOf.count(printer.Id) == 0)) {
        if ((printer.Status & PRINTER_STATUS_PENDING_DELETION) && !HasLiveJobs(printer))
            m_doomed.push_back(printer.Id);
        return;
    }
    bool kept = false;   // a printed job stays, finished
    DrainResult result = DrainPrinter(
        printer, m_now, Rate(),
        [&](const SpoolJob& job) {
            const SpoolerFolder& folder = m_store.Folder();
            folder.Move(DocumentPlace::Waiting, SpoolerFolder::DocumentName(job.Id), DocumentPlace::Printed,
                        SpoolerFolder::DocumentName(job.Id));
            folder.Remove(DocumentPlace::Waiting, SpoolerFolder::SidecarName(job.Id));
            if (IsFinished(job)) {
                m_store.PutJob(printer.Id, job);
                kept = true;
            } else {
                m_store.RemoveJob(job.Id);
            }
        },
        [&](const SpoolJob& job) { m_store.PutJob(printer.Id, job); });
    if (kept) {
        PruneHistory(printer);
        result.Changed = true;
    }
    if (result.Changed)
        m_store.PutPrinter(printer);
    SetEvent(printer.Id, result.NextEvent);
    if ((printer.Status & PRINTER_STATUS_PENDING_DELETION) && !HasLiveJobs(printer))
        m_doomed.push_back(printer.Id);
}

// Advances the printers whose running job has ended by now.
void EmbeddedSpooler::AdvanceDue()
{
    while (!m_events.empty() && m_events.begin()->first <= m_now) {
        SpoolerPrinterId id = m_events.begin()->second;
        SetEvent(id, 0);
        if (SpoolPrinter* printer = FindPrinter(id))
            AdvancePrinter(*printer, true);
    }
}

void EmbeddedSpooler::SetEvent(SpoolerPrinterId id, uint64_t time)
{
    auto known = m_eventOf.find(id);
    if (known != m_eventOf.end()) {
        m_events.erase({known->second, id});
        m_eventOf.erase(known);
    }
    if (time != 0) {
        m_events.insert({time, id});
        m_eventOf[id] = time;
    }
}

DWORD EmbeddedSpooler::SetDrainRate(DWORD rate)
{
    return Transact([&]() -> DWORD {
        // Runs end at the old speed and go on at the new one from now.
        for (SpoolPrinter& printer : m_state.Printers)
            for (SpoolJob& job : printer.Jobs)
                if (job.PrintingSince != 0) {
                    StopRun(job, m_now, Rate());
                    m_store.PutJob(printer.Id, job);
                    Touch(printer);
                }
        m_state.DrainRate = rate;
        m_store.PutSettings(m_state);
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::HoldDevices(bool hold)
{
    return Transact([&]() -> DWORD {
        if (hold == m_state.DevicesHeld)
            return ERROR_SUCCESS;
        if (hold) {
            // Runs end here, the jobs keeping their status.
            for (SpoolPrinter& printer : m_state.Printers)
                for (SpoolJob& job : printer.Jobs)
                    if (job.PrintingSince != 0) {
                        FreezeRun(job, m_now, Rate());
                        m_store.PutJob(printer.Id, job);
                    }
            m_events.clear();
            m_eventOf.clear();
        }
        m_state.DevicesHeld = hold;
        for (SpoolPrinter& printer : m_state.Printers)
            Touch(printer);
        m_store.PutSettings(m_state);
        return ERROR_SUCCESS;
    });
}
