// A CUPS server of a test's own: cupsd from the system's package, run as
// the current user (root in CI) on a free loopback port, with its
// configuration, spool, logs and socket in a temporary folder of its own,
// so that it never touches /etc/cups, /run/cups or the system's server.
//
//     PrivateCupsd cupsd;                      // started; cupsd.Running()
//     RawListener printer;                     // a raw printer to print to
//     cupsd.AddQueue("Laser", printer.DeviceUri());
//     setenv("CUPS_SERVER", cupsd.Server().c_str(), 1);   // for libcups
//     cupsd.Run({"lpstat", "-p"});             // its client programs
//
// The server's policy: anyone may use and administer its queues without a
// password (the client programs and the tests run as one user), except
// that only a job's owner (requesting-user-name) may hold, release,
// cancel or restart it, and that queues given the policy "authenticated"
// (AddQueue option -o printer-op-policy=authenticated) ask a password for
// pausing, resuming and purging them, which nobody has. Job names and
// owners are visible to everyone, as lpstat shows them. No job limit.
// Completed jobs go at once, unless the server is made with
// JobHistory::Kept: then it keeps them and their documents, as a
// system's server does by default (PreserveJobHistory, PreserveJobFiles).
//
// The holder stops the server by its pid when it goes, also when a test
// fails (SIGTERM, then SIGKILL), and removes the folder. Restart() stops
// and starts it on the same port with the same state, as a system's
// server restarts; Kill() ends it at once, as a crash would.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScratchFolder.h"

class PrivateCupsd
{
public:
    // When the server writes its state (the job cache among it) to disk:
    // at once after every change, so that it outlives a Kill(), or at
    // most every 30 s, which a benchmark filling a queue of thousands of
    // jobs needs (writing every job's change at once costs the server the
    // whole queue for each new job).
    enum class StateWrites { AtOnce, Lazily };

    // Whether completed jobs stay, with their documents (see above).
    enum class JobHistory { Dropped, Kept };

    explicit PrivateCupsd(StateWrites writes = StateWrites::AtOnce, JobHistory history = JobHistory::Dropped);
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    bool Running();
    // Why it is not running: the step that failed and the end of its log.
    const std::string& Failure() const { return m_failure; }

    int Port() const { return m_port; }
    // What CUPS_SERVER takes: "127.0.0.1:port", or the path of its socket.
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string SocketPath() const { return m_folder + "/run/cups.sock"; }
    pid_t Pid() const { return m_server.Pid(); }
    const std::string& Folder() const { return m_folder; }

    // The environment a client program of this server needs.
    Environment ClientEnvironment() const { return {"CUPS_SERVER=" + Server()}; }
    // Runs a client program (lpadmin, lpstat, lp, ...) against the server.
    ProgramResult Run(const std::vector<std::string>& command) const;

    // Adds an enabled queue accepting jobs on that device (raw: no driver),
    // with more lpadmin options when given; false (and Failure()) when
    // lpadmin refused.
    bool AddQueue(const std::string& name, const std::string& deviceUri,
                  const std::vector<std::string>& options = {});

    // Stops the server and starts it again on the same port and state;
    // false when it did not come back.
    bool Restart();
    // SIGKILL, as a crash would; Restart() brings it back.
    void Kill();
    // SIGSTOP (true) or SIGCONT (false): a server that hangs.
    void Freeze(bool frozen) { m_server.Freeze(frozen); }

    // The server's error log.
    std::string Log() const;

private:
    bool WriteConfiguration();
    bool Start();
    bool WaitUntilAnswering();

    StateWrites m_stateWrites;
    ScratchFolder m_scratch;   // removed after the server is stopped
    std::string m_folder;
    int m_port = 0;
    JobHistory m_history;
    ChildProcess m_server;
    std::string m_failure;
};
