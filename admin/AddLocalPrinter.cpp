// Creating a local printer: the driver and print processor lists, the
// dialog that asks for the printer, and its creation.
#include "AddLocalPrinter.h"

#include "CodePageText.h"
#include "DialogItems.h"
#include "DialogTemplates.h"
#include "Host.h"
#include "Messages.h"
#include "NetworkPrinters.h"
#include "PreparePrinter.h"
#include "TextRoutines.h"

namespace {

// Host dialog messages.
constexpr int32_t DialogClose = 1;
constexpr int32_t DialogSetItem = 12;
constexpr int32_t DialogButtonClick = 4097;

const char* const PortHistory = "QuilletPort";
const char* const NetworkButtonText = "(?)";

// The customary enumeration buffer; a longer list is read again at the
// size the spooler asks for.
constexpr DWORD EnumerationBufferSize = 8196;

// The items of the dialog that is running, for its handler, which the host
// calls without them.
DialogItems* g_runningItems = nullptr;

// Points the handler at the running dialog's items for one run.
class RunningDialogScope
{
public:
    explicit RunningDialogScope(DialogItems& items) : m_previous(g_runningItems) { g_runningItems = &items; }
    ~RunningDialogScope() { g_runningItems = m_previous; }
    RunningDialogScope(const RunningDialogScope&) = delete;
    RunningDialogScope& operator=(const RunningDialogScope&) = delete;

private:
    DialogItems* m_previous;
};

std::string ItemText(const DialogItem& item)
{
    return FieldText(item.Text, sizeof item.Text);
}

// EnumerateNames - one level-1 enumeration (drivers or print processors)
// into a cleared buffer of the customary size, then, when that is too
// small, once more at the size the spooler asked for. Fills the list with
// what was read; a failure leaves it empty.
void EnumerateNames(BOOL(WINAPI* enumerate)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD), TNameList& list)
{
    DWORD size = EnumerationBufferSize;
    BlockHolder<BYTE> buffer(size);
    DWORD needed = 0;
    DWORD returned = 0;
    BOOL read = enumerate(nullptr, nullptr, 1, buffer.Get(), size, &needed, &returned);
    if (!read && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > size) {
        ResizeBlock(buffer.Holder(), needed);
        size = needed;
        returned = 0;
        read = enumerate(nullptr, nullptr, 1, buffer.Get(), size, &needed, &returned);
    }
    if (read)
        FillNameList(list, buffer.Get(), returned);
}

// WindowsTextOrEmpty - what the spooler gets for a dialog text.
std::string WindowsTextOf(const std::string& text)
{
    return text.empty() ? std::string() : WindowsText(text.c_str());
}

} // namespace

const char* TNameList::ChosenName() const
{
    const char* chosen = nullptr;
    for (int32_t index = 0; index < m_list.ItemsNumber; ++index)
        if (m_entries[static_cast<size_t>(index)].Flags & ListEntrySelected)
            chosen = m_names[static_cast<size_t>(index)].c_str();
    return chosen;
}

// FillNameList - the first name is marked so that the combo box opens on it.
void FillNameList(TNameList& list, const BYTE* buffer, DWORD recordCount)
{
    if (recordCount == 0)
        return;
    ResizeBlock(list.m_entries.Holder(), static_cast<size_t>(recordCount) * sizeof(ListEntry));
    const auto* records = reinterpret_cast<const DRIVER_INFO_1A*>(buffer);
    list.m_names.clear();
    for (DWORD index = 0; index < recordCount; ++index) {
        const char* name = records[index].pName ? records[index].pName : "";
        list.m_names.emplace_back(name);
        CopyToField(list.m_entries[index].Text, sizeof(ListEntry::Text), ConsoleText(name));
    }
    list.m_entries[0].Flags = ListEntrySelected;
    list.m_list.ItemsNumber = static_cast<int32_t>(recordCount);
    list.m_list.Items = list.m_entries.Get();
}

// AddPrinterDialog - shown through the dialog service with a handler, sized
// and placed as every template dialog is.
bool AddPrinterDialog(TNameList& drivers, TNameList& processors, TAddPrinterInfo& info)
{
    DialogItems dialog = ExpandTemplate(AddPrinterTemplate, 0, 0);
    dialog[AddPrinterItem::Port].State = reinterpret_cast<intptr_t>(PortHistory);
    CopyToField(dialog[AddPrinterItem::Port].Text, sizeof(DialogItem::Text), info.PortName);
    CopyToField(dialog[AddPrinterItem::ChooseNetworkPort].Text, sizeof(DialogItem::Text), NetworkButtonText);
    dialog[AddPrinterItem::Driver].State = reinterpret_cast<intptr_t>(&drivers.List());
    dialog[AddPrinterItem::Processor].State = reinterpret_cast<intptr_t>(&processors.List());

    int32_t closedWith;
    {
        RunningDialogScope running(dialog);
        closedWith = HostRunDialogEx(dialog.Width(), dialog.Height(), HelpAdd, dialog.Get(), dialog.Count(),
                                     AddPrinterDialogHandler);
    }
    if (closedWith != AddPrinterItem::Add)
        return false;
    info.PrinterName = ItemText(dialog[AddPrinterItem::Name]);
    info.Comment = ItemText(dialog[AddPrinterItem::Comment]);
    info.PortName = ItemText(dialog[AddPrinterItem::Port]);
    return true;
}

// AddPrinterDialogHandler - nothing may leave a handler the host called:
// a failure of the network menu is reported here and the dialog goes on.
intptr_t HOSTAPI AddPrinterDialogHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    if (message != DialogButtonClick)
        return HostDialogDefaultHandler(dialog, message, param1, param2);
    switch (param1) {
    case AddPrinterItem::ChooseNetworkPort:
        try {
            std::string consoleName, windowsName;
            if (g_runningItems != nullptr && ChooseNetworkPrinter(consoleName, windowsName)) {
                DialogItem& port = (*g_runningItems)[AddPrinterItem::Port];
                CopyToField(port.Text, sizeof port.Text, consoleName);
                HostDialogSendMessage(dialog, DialogSetItem, AddPrinterItem::Port, reinterpret_cast<intptr_t>(&port));
            }
        } catch (...) {
            ReportException("ProcessKey");
        }
        return 0;
    case AddPrinterItem::Add:
    case AddPrinterItem::Cancel:
        HostDialogSendMessage(dialog, DialogClose, param1, 0);
        return 0;
    default:
        return HostDialogDefaultHandler(dialog, message, param1, param2);
    }
}

// AddLocalPrinter - every other field of the printer record stays empty:
// the spooler gives the new printer its defaults.
int32_t AddLocalPrinter()
{
    TAddPrinterInfo info;
    TNameList drivers;
    TNameList processors;
    EnumerateNames(EnumPrintProcessorsA, processors);
    EnumerateNames(EnumPrinterDriversA, drivers);

    if (!AddPrinterDialog(drivers, processors, info))
        return 0;

    std::string printerName = WindowsTextOf(info.PrinterName);
    std::string comment = WindowsTextOf(info.Comment);
    std::string portName = WindowsTextOf(info.PortName);
    PRINTER_INFO_2A record = {};
    record.pPrinterName = &printerName[0];
    record.pComment = &comment[0];
    record.pPortName = &portName[0];
    record.pDriverName = const_cast<char*>(drivers.ChosenName());
    record.pPrintProcessor = const_cast<char*>(processors.ChosenName());

    PrinterHandle printer;
    printer.Holder() = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&record));
    if (!printer) {
        ReportWin32Error("AddPrinter");
        return 0;
    }
    const int32_t answer = ComposeMessage(
        MessagePlain,
        {LangString(Msg::PrinterAddedTitle), LangString(Msg::PrinterAddedText), LangString(Msg::ChangeSettingsQuestion)},
        {Msg::SettingsButton, Msg::CancelButton});
    if (answer == 0)
        PrinterProperties(nullptr, printer.Get());
    return 1;
}
