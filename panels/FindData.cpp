// The panel's list: reading it for the host and releasing it.
#include <utility>

#include "Host.h"
#include "MemoryBlocks.h"
#include "Messages.h"
#include "PanelLists.h"

namespace {

// While a list is read the panel's Name is the reading title, shown as it
// is (ReadingList); this puts the saved Name back on every way out and
// frees the title's copy.
class ReadingTitle
{
public:
    explicit ReadingTitle(PrinterPanel* panel) : m_panel(panel), m_saved(panel->Name)
    {
        m_panel->Name = DuplicateText(LangString(Msg::ReadingTitle));
        m_panel->Flags |= ReadingList;
    }
    ~ReadingTitle()
    {
        m_panel->Flags &= ~static_cast<uint32_t>(ReadingList);
        char* title = std::exchange(m_panel->Name, m_saved);
        try {
            FreeText(title);
        } catch (...) {
        }
    }
    ReadingTitle(const ReadingTitle&) = delete;
    ReadingTitle& operator=(const ReadingTitle&) = delete;

    // The panel's own Name while the title is shown.
    const char* SavedName() const { return m_saved; }

private:
    PrinterPanel* m_panel;
    char* m_saved;
};

} // namespace

// PanelFindData - the list grows in the host's holders in place, so a
// failure halfway leaves a partial list; it is released here and the host
// gets no list with the 0, as the host does not free a list it was refused.
int32_t PanelFindData(PrinterPanel* panel, PanelItem** items, int32_t* count, int32_t operationMode)
{
    *items = nullptr;
    *count = 0;
    try {
        ReadingTitle title(panel);

        // A monitor refresh reads the list every idle moment; showing the
        // reading title each time would make the panel flicker.
        if (!(panel->Flags & MonitorRefresh)) {
            HostPanelCommand(panel, PanelRedraw, nullptr);
            if (HostLevel() >= HostLevelCodeTables)
                HostFlushScreen();
        }

        if (panel->Flags & InsidePrinter) {
            // A printer deleted under the panel is reported once; the
            // refreshes of every idle moment after it stay silent, while
            // a read the user asks for reports again.
            const bool silent = (panel->Flags & MonitorRefresh) && (panel->Flags & MissingReported);
            bool opened = true;
            const int32_t result =
                ListJobs(title.SavedName(), *items, *count, !silent, opened,
                         {(panel->Flags & MyJobsOnly) != 0, (panel->Flags & FinishedOnly) != 0});
            if (opened)
                panel->Flags &= ~static_cast<uint32_t>(MissingReported);
            else
                panel->Flags |= MissingReported;
            return result;
        }
        return ListPrinters(panel, *items, *count);
    } catch (...) {
        ReportException("GetFindData");
        PanelFreeFindData(panel, std::exchange(*items, nullptr), std::exchange(*count, 0));
        return 0;
    }
}

// PanelFreeFindData - every text an item owns was made by DuplicateText;
// column texts are never made by this program but are released the same
// way should an item carry them. A damaged heap makes a free fail; the
// rest of the list is still released and nothing reaches the host.
void PanelFreeFindData(PrinterPanel* panel, PanelItem* items, int32_t count)
{
    if (!items || count <= 0)
        return;
    for (int32_t index = 0; index < count; ++index) {
        // The record is packed: its pointers are copied out and cleared by
        // value, never bound to a reference.
        PanelItem& item = items[index];
        char** columns = item.CustomColumnData;
        char* description = item.Description;
        char* owner = item.Owner;
        const int32_t columnCount = item.CustomColumnCount;
        item.CustomColumnData = nullptr;
        item.Description = nullptr;
        item.Owner = nullptr;
        try {
            if (columnCount > 0 && columns) {
                for (int32_t column = 0; column < columnCount; ++column)
                    FreeText(columns[column]);
                FreeBlock(columns);
            }
        } catch (...) {
        }
        try {
            FreeText(description);
        } catch (...) {
        }
        try {
            FreeText(owner);
        } catch (...) {
        }
    }
    try {
        FreeBlock(items);
    } catch (...) {
    }
}
