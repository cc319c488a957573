// The network the provider (Network.cpp) lists and the spooler connects to:
// a model of it, kept in the embedded spooler's job store so that every
// process sees the same network (Linux layer only).
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <optional>
#include <string>
#include <vector>

// One resource of the network tree, as set up: its record's fields and the
// index of its container among the resources (-1: the top of the network;
// a container comes before what it holds). A container with a DelayMs
// answers the first read of what it holds that much later, as a server far
// away does, so that stopping a scan can be tried by hand.
struct NetworkResource
{
    LONG Parent = -1;
    DWORD Scope = 0, Type = 0, DisplayType = 0, Usage = 0;
    DWORD DelayMs = 0;
    std::optional<std::string> LocalName, RemoteName, Comment, Provider;

    bool IsContainer() const { return (Usage & RESOURCEUSAGE_CONTAINER) != 0; }
};

// Null: no network at all.
using NetworkModel = std::optional<std::vector<NetworkResource>>;

// The demo network: a domain with a print server, a file server and an
// archive server slow to answer (two seconds), with print and disk shares;
// the demo's printer connection is to one of them.
std::vector<NetworkResource> DemoNetwork();

// The network as the store holds it, and a new one for it.
DWORD ReadNetworkModel(NetworkModel& network);
DWORD WriteNetworkModel(const NetworkModel& network);

// Looks for a print share of the network by its remote name ("\\server\share",
// case does not matter). When it is there, gives its remote name as the
// network spells it and its comment (empty when it has none).
bool FindNetworkPrintShare(const NetworkModel& network, const char* remoteName, std::string& spelledName,
                           std::string& comment);

#endif // !_WIN32
