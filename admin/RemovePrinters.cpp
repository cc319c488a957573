// Removing the selected printers and printer connections.
#include "RemovePrinters.h"

#include <string>

#include "CodePageText.h"
#include "FormatText.h"
#include "Host.h"
#include "Messages.h"
#include "PreparePrinter.h"

namespace {

// The user data a printer item carries for a printer connection.
constexpr uint32_t ConnectionItem = 4;

} // namespace

// RemovePrinters - the question names the one printer or counts them all.
int32_t RemovePrinters(const PanelSnapshot& snapshot)
{
    const int32_t count = snapshot.SelectedCount;
    if (count <= 0 || snapshot.SelectedItems == nullptr)
        return 0;
    const PanelItem* selection = snapshot.SelectedItems;

    std::string question;
    if (count == 1)
        question = FormatText(LangString(Msg::RemovePrinterQuestion), {FieldText(selection[0].Name, sizeof selection[0].Name)});
    else
        question = FormatText(LangString(Msg::RemovePrintersQuestion), {count});
    if (ComposeMessage(MessageWarning, {LangString(Msg::RemovePrintersTitle), question.c_str()},
                       {Msg::RemoveButton, Msg::CancelButton}) != 0)
        return 0;

    for (int32_t index = 0; index < count; ++index) {
        const std::string name = FieldText(selection[index].Name, sizeof selection[index].Name);
        if (selection[index].UserData == ConnectionItem)
            DeleteConnectionByName(name.c_str());
        else
            DeletePrinterByName(name.c_str());
    }
    return 1;
}

// DeletePrinterByName - a printer opened only without full access is
// refused by the spooler, which the report then says.
void DeletePrinterByName(const char* name)
{
    PrinterHandle printer;
    if (!PreparePrinter(name, printer.Holder()))
        return;
    if (!DeletePrinter(printer.Get()))
        ReportWin32Error("DeletePrinter");
}

// DeleteConnectionByName - the panel shows the connection's name converted
// from the spooler's code page, so it goes back converted, as a local
// printer's name does when it is opened.
void DeleteConnectionByName(const char* name)
{
    std::string windowsName = WindowsText(name);
    if (!DeletePrinterConnectionA(&windowsName[0]))
        ReportWin32Error("DeletePrinter");
}
