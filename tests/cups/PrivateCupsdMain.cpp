// private-cupsd - starts a private CUPS server (PrivateCupsd.h) with raw
// queues, each on a raw printer of its own that keeps every job's bytes
// in a file, and prints how to reach them, one NAME=value a line:
//
//     CUPS_SERVER=127.0.0.1:PORT     for libcups and lp/lpstat/lpadmin
//     CUPSD_PID=PID                  the server
//     CUPSD_FOLDER=PATH              its configuration, spool and logs
//     QUEUE=NAME DEVICE=socket://127.0.0.1:PORT JOBS=PATH
//                                    one line per queue; job N is PATH/job-N.prn
//     READY=PID                      the last line: this program's pid
//
// then runs until it is sent SIGTERM or SIGINT or its standard input
// closes, and stops the server by its pid and removes its folders.
//
// Usage: private-cupsd [--queue NAME]... [--default NAME] [--keep-history] [--no-stdin] [--lazy-state]
//   --queue NAME    a raw queue (repeatable; none: one queue "Raw")
//   --default NAME  make that queue the server's default
//   --keep-history  keep completed jobs and their documents
//   --no-stdin      do not end when standard input closes (for `&` in scripts)
//   --lazy-state    write the server's state every 30 s, not after every
//                   change (for filling a queue with thousands of jobs)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "PrivateCupsd.h"
#include "RawListener.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

struct Queue
{
    std::string Name;
    std::string Folder;
    std::unique_ptr<RawListener> Printer;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> names;
    std::string defaultQueue;
    bool watchStdin = true;
    PrivateCupsd::JobHistory history = PrivateCupsd::JobHistory::Dropped;
    PrivateCupsd::StateWrites stateWrites = PrivateCupsd::StateWrites::AtOnce;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--queue") == 0 && index + 1 < argc) {
            names.push_back(argv[++index]);
        } else if (std::strcmp(argv[index], "--default") == 0 && index + 1 < argc) {
            defaultQueue = argv[++index];
        } else if (std::strcmp(argv[index], "--no-stdin") == 0) {
            watchStdin = false;
        } else if (std::strcmp(argv[index], "--keep-history") == 0) {
            history = PrivateCupsd::JobHistory::Kept;
        } else if (std::strcmp(argv[index], "--lazy-state") == 0) {
            stateWrites = PrivateCupsd::StateWrites::Lazily;
        } else {
            std::fprintf(stderr, "usage: private-cupsd [--queue NAME]... [--default NAME] [--keep-history] [--no-stdin] "
                                 "[--lazy-state]\n");
            return 2;
        }
    }
    if (names.empty())
        names.push_back("Raw");

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    PrivateCupsd cupsd(stateWrites, history);
    if (!cupsd.Running()) {
        std::fprintf(stderr, "private-cupsd: %s\n", cupsd.Failure().c_str());
        return 1;
    }
    std::vector<Queue> queues;
    for (const std::string& name : names) {
        Queue queue{name, cupsd.Folder() + "/jobs-" + name, nullptr};
        std::filesystem::create_directories(queue.Folder);
        queue.Printer = std::make_unique<RawListener>(queue.Folder);
        if (queue.Printer->Port() == 0 || !cupsd.AddQueue(name, queue.Printer->DeviceUri())) {
            std::fprintf(stderr, "private-cupsd: queue %s: %s\n", name.c_str(), cupsd.Failure().c_str());
            return 1;
        }
        queues.push_back(std::move(queue));
    }
    if (!defaultQueue.empty() && cupsd.Run({"lpadmin", "-d", defaultQueue}).ExitCode != 0) {
        std::fprintf(stderr, "private-cupsd: cannot make %s the default\n", defaultQueue.c_str());
        return 1;
    }

    std::printf("CUPS_SERVER=%s\nCUPSD_PID=%d\nCUPSD_FOLDER=%s\n", cupsd.Server().c_str(),
                static_cast<int>(cupsd.Pid()), cupsd.Folder().c_str());
    for (const Queue& queue : queues)
        std::printf("QUEUE=%s DEVICE=%s JOBS=%s\n", queue.Name.c_str(), queue.Printer->DeviceUri().c_str(),
                    queue.Folder.c_str());
    std::printf("READY=%d\n", static_cast<int>(getpid()));
    std::fflush(stdout);

    while (!g_stop) {
        pollfd input = {watchStdin ? STDIN_FILENO : -1, POLLIN, 0};
        int ready = poll(&input, 1, 200);
        if (ready > 0) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
        if (!cupsd.Running()) {
            std::fprintf(stderr, "private-cupsd: the server ended: %s\n", cupsd.Log().c_str());
            return 1;
        }
    }
    return 0;
}
