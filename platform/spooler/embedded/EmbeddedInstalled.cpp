// What the embedded spooler has installed: drivers, print processors and
// ports (built-in lists until someone sets them), and the data types it
// knows.

#include "EmbeddedSpooler.h"

#include "spooler/SpoolerText.h"

#include <iterator>
#include <string_view>

namespace {

const char* const BuiltInDrivers[] = {"Generic / Text Only", "Generic PCL Laser", "Generic PostScript Printer"};
const char* const BuiltInPrintProcessors[] = {"WinPrint", "Passthrough"};
const char* const BuiltInPorts[] = {"COM1:", "COM2:", "COM3:", "COM4:", "FILE:", "LPT1:", "LPT2:", "LPT3:"};
const char* const KnownDatatypes[] = {"RAW", "RAW [FF appended]", "RAW [FF auto]", "TEXT", "NT EMF 1.008"};

struct NameSpan
{
    const char* const* Names;
    size_t Count;
};

// The names a list holds until it is set.
NameSpan BuiltIn(EmbeddedSpooler::NameList which)
{
    if (which == EmbeddedSpooler::NameList::Drivers)
        return {BuiltInDrivers, std::size(BuiltInDrivers)};
    if (which == EmbeddedSpooler::NameList::PrintProcessors)
        return {BuiltInPrintProcessors, std::size(BuiltInPrintProcessors)};
    return {BuiltInPorts, std::size(BuiltInPorts)};
}

bool InList(const char* name, NameSpan names)
{
    for (size_t index = 0; index < names.Count; ++index)
        if (SameName(name, names.Names[index]))
            return true;
    return false;
}

} // namespace

bool IsKnownDatatype(const char* datatype)
{
    return InList(datatype, {KnownDatatypes, std::size(KnownDatatypes)});
}

DWORD EmbeddedSpooler::ListDrivers(const NameListSink& sink)
{
    return Read([&] { return SinkNames(NameList::Drivers, sink); });
}

DWORD EmbeddedSpooler::ListPrintProcessors(const NameListSink& sink)
{
    return Read([&] { return SinkNames(NameList::PrintProcessors, sink); });
}

// Sets a list (names null: back to the built-in one) and stores it.
DWORD EmbeddedSpooler::SetNames(NameList which, const LPCSTR* names, DWORD count)
{
    if (names == nullptr && count != 0)
        return ERROR_INVALID_PARAMETER;
    return Transact([&]() -> DWORD {
        auto& list = Installed(which);
        if (names == nullptr) {
            list.reset();
        } else {
            list.emplace();
            for (DWORD index = 0; index < count; ++index) {
                if (names[index] == nullptr)
                    return ERROR_INVALID_PARAMETER;
                list->push_back(names[index]);
            }
        }
        if (which == NameList::Drivers)
            m_store.PutDrivers(m_state);
        else if (which == NameList::PrintProcessors)
            m_store.PutPrintProcessors(m_state);
        else
            m_store.PutPorts(m_state);
        return ERROR_SUCCESS;
    });
}

// The list as set; none (nullopt) while the built-in one holds.
std::optional<std::vector<std::string>>& EmbeddedSpooler::Installed(NameList which)
{
    return which == NameList::Drivers           ? m_state.Drivers
           : which == NameList::PrintProcessors ? m_state.PrintProcessors
                                                : m_state.Ports;
}

bool EmbeddedSpooler::IsInstalled(NameList which, const char* name)
{
    const auto& list = Installed(which);
    if (!list)
        return InList(name, BuiltIn(which));
    for (const std::string& entry : *list)
        if (SameName(name, entry))
            return true;
    return false;
}

// The first name of a list; null when it was set empty.
SpoolerText EmbeddedSpooler::FirstInstalled(NameList which)
{
    const auto& list = Installed(which);
    if (!list)
        return std::string(BuiltIn(which).Names[0]);
    return list->empty() ? SpoolerText() : SpoolerText(list->front());
}

DWORD EmbeddedSpooler::SinkNames(NameList which, const NameListSink& sink)
{
    const auto& list = Installed(which);
    if (!list)
        return sink(BuiltIn(which).Names, BuiltIn(which).Count);
    std::vector<const char*> names;
    names.reserve(list->size());
    for (const std::string& name : *list)
        names.push_back(name.c_str());
    return sink(names.data(), names.size());
}

// A printer's ports: one or more installed ports or print shares of
// the network, separated by commas (a printer pool); none is no port.
bool EmbeddedSpooler::KnownPorts(const char* ports)
{
    if (ports == nullptr)
        return false;
    std::string_view rest(ports);
    bool any = false;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string port(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!port.empty() && port.front() == ' ')
            port.erase(port.begin());
        while (!port.empty() && port.back() == ' ')
            port.pop_back();
        if (port.empty())
            continue;
        std::string spelled, comment;
        if (!IsInstalled(NameList::Ports, port.c_str()) &&
            !FindNetworkPrintShare(m_state.Network, port.c_str(), spelled, comment))
            return false;
        any = true;
    }
    return any;
}

