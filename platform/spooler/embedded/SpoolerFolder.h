// The embedded spooler's state folder on disk: its places (jobs/ for the
// documents of waiting jobs and their sidecars, printed/ once printed,
// orphans/ for documents no job refers to), kept private to the user who
// owns the folder, and the documents in them opened beneath the folder
// only, never through a symbolic link, so that a link planted in jobs/
// cannot make the spooler read or write a file elsewhere.
// (Linux layer only.)
#pragma once

#include "SpoolerFiles.h"

#ifndef _WIN32

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

// The places of a state folder, each a folder of its own in it.
enum class DocumentPlace { Waiting, Printed, Orphans };

// What a folder scan finds: the ids of the documents (and sidecars) in
// each place, the names of stores set aside, and the highest id of all.
struct FolderContents
{
    std::vector<DWORD> Waiting;        // ids with a document or sidecar in jobs/, rising, each once
    std::vector<DWORD> Printed;
    std::vector<DWORD> Orphans;
    std::vector<std::string> SetAside;   // file names of stores set aside (spooler.db.damaged*)
    std::vector<std::string> Unfinished; // stores a process was making (spooler.db.new-<pid>)
    DWORD HighestId = 0;
    bool PlacesRead = true;   // false: the folder itself was read, not its places (the ids above are empty)

    // Whether a store was kept here before: documents, printed ones,
    // orphans or a store set aside.
    bool StoreWasHere() const { return !Waiting.empty() || !Printed.empty() || !Orphans.empty() || !SetAside.empty(); }
};

class SpoolerFolder
{
public:
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& Path() const { return m_path; }

    // Makes the folder and its places, 0700 whatever the umask, and makes
    // a folder of the caller's that was open to others private again
    // (the files in it too). 0, or the errno of what failed. writable says
    // whether the caller may change the folder.
    int Prepare(bool& writable);
    // Whether the folder belongs to the caller (its owner administers
    // the printers).
    bool OwnedByCaller() const;

    std::string PlaceName(DocumentPlace place) const;
    std::string PathOf(DocumentPlace place, const std::string& name) const { return PlaceName(place) + "/" + name; }
    static std::string DocumentName(DWORD jobId) { return std::to_string(jobId) + ".prn"; }
    static std::string SidecarName(DWORD jobId) { return std::to_string(jobId) + ".job"; }

    // The place itself, opened as a folder without following a link
    // (made when missing and create is set); invalid with errno set.
    FileDescriptor OpenPlace(DocumentPlace place, bool create = false) const;
    // A file of a place, opened with open(2)'s flags, never through a link
    // (ELOOP); one it creates is 0600.
    FileDescriptor OpenIn(DocumentPlace place, const std::string& name, int flags) const;
    // A file of a place moved to another (the target's name taken as
    // given); 0 or errno.
    int Move(DocumentPlace from, const std::string& name, DocumentPlace to, const std::string& target) const;
    // 0 or errno; a file that is not there is no failure.
    int Remove(DocumentPlace place, const std::string& name) const;

    // What the folder holds. Ids come from names "<id>.prn" and "<id>.job";
    // other names are left out. Without places, only the folder itself is
    // read (stores set aside or unfinished), a few entries whatever the
    // queues hold.
    FolderContents Scan(bool places = true) const;

    // Whether a document or sidecar of that id is in any place.
    bool HoldsId(DWORD jobId) const;

    // The mark of the job ids handed out (next-job-id in the folder): the
    // store's next job id, written before any document of a lower id is
    // made, and the store it is of (its identity). The store's own
    // next id lives in its log until a checkpoint, the mark beside it: a
    // store that reads a lower next id than its mark lost records with
    // the log. False when there is none, or it is not whole.
    bool ReadMark(DWORD& nextJobId, uint64_t& store) const;
    // 0 or errno.
    int WriteMark(DWORD nextJobId, uint64_t store) const;

private:
    std::string m_path;
};

// Makes a new file of a folder's, given by descriptor, 0600 whatever the
// umask.
void MakeFilePrivate(int fd);

#endif // !_WIN32
