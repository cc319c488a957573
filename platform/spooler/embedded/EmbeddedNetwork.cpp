// The embedded spooler's side of the network: connections to the print
// shares of the network model, and the model itself, kept in the store.

#include "EmbeddedSpooler.h"

namespace {

// "\\server\share", both parts present and without further backslashes.
bool SplitConnectionName(const std::string& name, std::string& server, std::string& share)
{
    // The shortest name that passes has 5 characters, as in "\\a\b".
    if (name.size() < 5 || name[0] != '\\' || name[1] != '\\')
        return false;
    // The search starts behind the two leading backslashes: "\\srv\laser" gives 5. A result of 2
    // means an empty server, and a backslash at the very end an empty share.
    size_t slash = name.find('\\', 2);
    if (slash == std::string::npos || slash == 2 || slash + 1 == name.size())
        return false;
    if (name.find('\\', slash + 1) != std::string::npos)
        return false;
    // The server keeps its leading backslashes: "\\srv\laser" splits into "\\srv" and "laser".
    server = name.substr(0, slash);
    share = name.substr(slash + 1);
    return true;
}

} // namespace

DWORD EmbeddedSpooler::AddConnection(const char* name)
{
    return Transact([&]() -> DWORD {
        if (DWORD error = CheckAdministrator())
            return error;
        std::string server, share;
        if (!SplitConnectionName(name, server, share))
            return ERROR_INVALID_PRINTER_NAME;
        // Adding a connection again succeeds and changes nothing.
        if (SpoolPrinter* existing = FindPrinterByName(name))
            return existing->Connection ? ERROR_SUCCESS : ERROR_PRINTER_ALREADY_EXISTS;
        std::string spelled, comment;
        if (!FindNetworkPrintShare(m_state.Network, name, spelled, comment))
            return ERROR_INVALID_PRINTER_NAME;
        // Split once more, so that server and share follow the spelling the lookup gave back and
        // not the caller's.
        SplitConnectionName(spelled, server, share);

        SpoolPrinter printer;
        printer.ServerName = server;
        printer.PrinterName = spelled;
        printer.ShareName = share;
        printer.PortName = spelled;
        printer.DriverName = FirstInstalled(NameList::Drivers);
        printer.Comment = comment;
        printer.PrintProcessor = FirstInstalled(NameList::PrintProcessors);
        printer.Datatype = "RAW";
        printer.Attributes = PRINTER_ATTRIBUTE_NETWORK;
        printer.Priority = 1;
        // This flag, not the attributes, is what ListPrinters and DeleteConnection go by to tell a
        // connection from a local printer.
        printer.Connection = true;
        // Like a printer from AddPrinter, a connection becomes the default when there is none.
        InsertPrinter(std::move(printer));
        return ERROR_SUCCESS;
    });
}

// Removes the printer within the request, whereas DeletePrinter only marks it. A local printer's
// name is refused just like an unknown one.
DWORD EmbeddedSpooler::DeleteConnection(const char* name)
{
    return Transact([&]() -> DWORD {
        if (DWORD error = CheckAdministrator())
            return error;
        SpoolPrinter* printer = FindPrinterByName(name);
        if (!printer || !printer->Connection)
            return ERROR_INVALID_PRINTER_NAME;
        // The queue of a connection is the server's; what this machine
        // had spooled for it goes with the connection.
        RemovePrinter(printer->Id);
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::ReadNetwork(NetworkModel& network)
{
    return Read([&] {
        network = m_state.Network;
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::WriteNetwork(const NetworkModel& network)
{
    return Transact([&] {
        // The whole model is replaced. Connections already added are printers of their own and
        // stay, even if the new model lacks their share.
        m_state.Network = network;
        m_store.PutNetwork(m_state);
        return ERROR_SUCCESS;
    });
}

DWORD ReadNetworkModel(NetworkModel& network)
{
    return TheEmbeddedSpooler().ReadNetwork(network);
}

DWORD WriteNetworkModel(const NetworkModel& network)
{
    return TheEmbeddedSpooler().WriteNetwork(network);
}
