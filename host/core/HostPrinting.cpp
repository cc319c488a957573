// The ways the stand-in host starts a print: the command line with the
// plug-in's prefix, the editor's and viewer's plug-ins menus, and what it
// does after files were copied onto the plug-in's panel.
#include "HostCore.h"

#include <cstring>
#include <strings.h>

HANDLE HostCore::RunCommandLine(const std::string& line)
{
    LogCall("command line " + line);
    const HostRegistration registration = PluginInfo();
    const std::string prefix = registration.CommandPrefix != nullptr ? registration.CommandPrefix : "";
    const bool isPlugins = !prefix.empty() && line.size() > prefix.size() && line[prefix.size()] == ':' &&
                           strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) == 0;
    if (!isPlugins)
        return INVALID_HANDLE_VALUE;
    return OpenFromCommandLine(line.substr(prefix.size() + 1));
}

HANDLE HostCore::PickInEditorMenu()
{
    constexpr int32_t FromEditor = 5;
    return OpenPlugin(FromEditor);
}

HANDLE HostCore::PickInViewerMenu()
{
    constexpr int32_t FromViewer = 6;
    return OpenPlugin(FromViewer);
}

bool HostCore::IsPanelBeingOpened(HANDLE panel) const
{
    if (panel == nullptr || panel == INVALID_HANDLE_VALUE)
        return false;
    for (const std::string& caller : m_callStack)
        if (caller == "OpenPlugin")
            return true;
    return false;
}

void HostCore::UnmarkCopiedItems(const std::vector<PanelItem>& before, const std::vector<PanelItem>& after)
{
    PanelModel& panel = ActivePanel();
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if ((before[i].Flags & PanelItemSelected) == 0 || (after[i].Flags & PanelItemSelected) != 0)
            continue;
        for (int32_t index = 0; index < panel.ItemCount(); ++index)
            if (std::strcmp(panel.Item(index).Name, before[i].Name) == 0)
                panel.Select(index, false);
    }
}
