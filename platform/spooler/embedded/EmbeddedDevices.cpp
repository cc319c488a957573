// The embedded spooler's devices: each printer's device brought up to the
// platform clock (the drain itself is SpoolerDrain.h), the events that say
// when a running job ends, the drain rate and holding the devices.

#include "EmbeddedSpooler.h"

#include "SpoolerDrain.h"
#include "SpoolerHistory.h"


namespace {

// A printer's queue as its device reads it: from the store, the finished
// jobs' documents moved to printed/, the jobs kept where their printer
// keeps printed jobs.
class StoredQueue final : public DrainQueue
{
public:
    StoredQueue(SpoolerStore& store, DWORD printerId) : m_store(store), m_printerId(printerId) {}

    bool RunningJob(SpoolJob& job) override { return m_store.RunningJob(m_printerId, job); }
    bool NextJobThatMayPrint(int64_t fromKey, SpoolJob& job) override
    {
        return m_store.NextJobThatMayPrint(m_printerId, fromKey, JobWaitingStatus, job);
    }
    void Printed(const SpoolJob& job) override
    {
        const SpoolerFolder& folder = m_store.Folder();
        folder.Move(DocumentPlace::Waiting, SpoolerFolder::DocumentName(job.Id), DocumentPlace::Printed,
                    SpoolerFolder::DocumentName(job.Id));
        folder.Remove(DocumentPlace::Waiting, SpoolerFolder::SidecarName(job.Id));
        if (IsFinished(job)) {
            m_store.PutJob(m_printerId, job);
            Kept = true;
        } else {
            m_store.RemoveJob(job.Id);
        }
    }
    void Changed(const SpoolJob& job) override { m_store.PutJob(m_printerId, job); }

    bool Kept = false;   // a printed job stayed, finished

private:
    SpoolerStore& m_store;
    DWORD m_printerId;
};

} // namespace

// Brings a printer's device up to the clock. A job runs only on a
// printer with an event (SetEvent), so a halted printer without one,
// which starts nothing, is not looked at, however long its queue;
// mayRun says that the events do not tell (the state was just read).
void EmbeddedSpooler::AdvancePrinter(SpoolPrinter& printer, bool mayRun)
{
    if (m_state.DevicesHeld || (!mayRun && PrinterHalted(printer) && m_eventOf.count(printer.Id) == 0)) {
        if (printer.Status & PRINTER_STATUS_PENDING_DELETION)
            m_doomed.push_back(printer.Id);
        return;
    }
    StoredQueue queue(m_store, printer.Id);
    DrainResult result = DrainPrinter(printer, queue, m_now, Rate());
    if (queue.Kept)
        PruneHistory(printer);
    if (result.Changed)
        m_store.PutPrinter(printer);
    SetEvent(printer.Id, result.NextEvent);
    if (printer.Status & PRINTER_STATUS_PENDING_DELETION)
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
        std::vector<std::pair<DWORD, SpoolJob>> running;
        m_store.ReadRunningJobs(running);
        for (auto& [printerId, job] : running) {
            StopRun(job, m_now, Rate());
            m_store.PutJob(printerId, job);
            if (SpoolPrinter* printer = FindPrinter(printerId))
                Touch(*printer);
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
            std::vector<std::pair<DWORD, SpoolJob>> running;
            m_store.ReadRunningJobs(running);
            for (auto& [printerId, job] : running) {
                FreezeRun(job, m_now, Rate());
                m_store.PutJob(printerId, job);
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
