// What the job store does at opening, under its lock, for what a crash, a
// lost log or a store set aside left in the folder (see SpoolerStore.h):
// ids kept above every id the folder holds, documents of no job brought
// back as jobs from their sidecars or moved to orphans/, each reported
// once; stores a killed process was making removed.

#include "SpoolerStore.h"

#include "JobSidecar.h"
#include "SpoolerStoreSql.h"
#include "spooler/SpoolerText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

const char JobIdsSql[] = "SELECT \"Id\" FROM Jobs ORDER BY \"Id\"";
const char NextJobIdSql[] = "SELECT \"NextJobId\" FROM Spooler";
const char SetNextJobIdSql[] = "UPDATE Spooler SET \"NextJobId\" = ?";
const char PrinterOfNameSql[] = "SELECT \"Id\" FROM Printers WHERE \"FoldedName\" = ?";
const char LastQueueKeySql[] = "SELECT coalesce(max(\"QueueKey\"), 0) FROM Jobs WHERE \"PrinterId\" = ?";
const char HighestIdSql[] =
    "SELECT max(coalesce((SELECT max(\"Id\") FROM Jobs), 0), coalesce((SELECT \"NextJobId\" - 1 FROM Spooler), 0))";

const char WritingJobsSql[] = "SELECT \"Id\" FROM Jobs WHERE \"Writer\" = 1";
const char EndJobSql[] = "UPDATE Jobs SET \"Status\" = ?, \"Size\" = ?, \"TotalPages\" = ?, \"StatusText\" = ?, "
                         "\"Writer\" = 0 WHERE \"Id\" = ?";

const char RecoveredText[] = "Recovered";

std::string SizeText(const struct stat& info)
{
    return std::to_string(static_cast<unsigned long long>(info.st_size)) + " bytes";
}

} // namespace

// The highest job id a store set aside knows, read from it as it is
// (its log is not needed: the documents of the jobs only the log knew are
// in the folder and counted there); 0 when none can be read.
DWORD SpoolerStore::HighestIdSetAside(const FolderContents& contents)
{
    DWORD highest = 0;
    for (const std::string& name : contents.SetAside) {
        SqliteDatabase aside;
        int64_t value = 0;
        if (aside.Open(Directory() + "/" + name, SqliteDatabase::Mode::Unchanging) == SQLITE_OK &&
            aside.Query(HighestIdSql, value) == SQLITE_OK && value > 0 && value <= 0xFFFFFFFFll)
            highest = std::max(highest, static_cast<DWORD>(value));
    }
    return highest;
}

// Jobs whose record says their writer is at work while their sidecar says
// the document ended: the end was lost with the store's log. The job is
// ended as its sidecar says.
void SpoolerStore::RecoverEnds()
{
    std::vector<DWORD> writing;
    {
        StatementUse use(m_database.Statement(WritingJobsSql));
        while (use.Step() == SQLITE_ROW)
            writing.push_back(static_cast<DWORD>(use.Integer(0)));
    }
    for (DWORD id : writing) {
        FileDescriptor sidecar = m_folder.OpenIn(DocumentPlace::Waiting, SpoolerFolder::SidecarName(id), O_RDONLY);
        std::string text, printerName;
        SpoolJob job;
        if (!sidecar.Valid() || ReadAll(sidecar.Get(), text) != ERROR_SUCCESS || !ReadSidecar(text, printerName, job) ||
            job.Id != id || job.Writer)
            continue;
        KeepFailure(StatementUse(m_database.Statement(EndJobSql))
                        .Bind(1, static_cast<int64_t>(job.Status))
                        .Bind(2, static_cast<int64_t>(job.Size))
                        .Bind(3, static_cast<int64_t>(job.TotalPages))
                        .Bind(4, std::string(RecoveredText))
                        .Bind(5, static_cast<int64_t>(id))
                        .Run());
        Report(m_folder.PathOf(DocumentPlace::Waiting, SpoolerFolder::DocumentName(id)) + ": the end of job " +
               std::to_string(id) + " was lost with the store's log; taken from its sidecar, marked \"" + RecoveredText +
               "\"");
    }
}

// Brings the store in line with the folder, in the transaction that
// checks it at opening: the next job id above every document's, the
// documents of no job recovered or moved aside.
//
// Reading the places whole costs a readdir of every document, so it is
// done only when records may be lost, which a few checks of constant cost
// tell. A record is lost with the log (removed, garbled, cut short, or not
// this store's) or with the store (set aside, removed, emptied). A lost
// store is followed by a new one, which reads the folder whole. A lost log
// takes the store back to a commit before its last, whose next job id is
// lower than the one the lost commits handed out, and every job they
// recorded has an id at or above it (ids only grow). So the places are
// read when:
// - there is no sound mark of the ids handed out, or it is of another
//   store (a new one, or one without an identity yet): the folder is not
//   known;
// - the mark is not the store's next id: the mark is written, under the
//   store's lock, before any document of an id below it is made, so a
//   store whose next id is below its mark lost commits (or a crash came
//   between a mark and its commit, which costs one reading more);
// - a document or sidecar is there at the store's next id: the folder
//   holds more than the mark says (a mark lost with a power cut, when the
//   documents were kept).
// A probe at the next id alone would not do: a print, a cancel and a
// print among the lost commits leave nothing at that id and a document
// above it.
//
// What waits for the next reading whole: a document whose job's removal
// was committed but whose file was not yet deleted when its process died
// (EndRequest deletes after the commit), and one set up by hand
// (PlatformSpoolerAddJobs) with an id below the next one whose record the
// log lost. Neither can be overwritten meanwhile: their ids are below the
// next one, and a new document never replaces a file (O_EXCL).
//
// The next job id it leaves, for the mark (MarkAtOpening); 0 when the store
// could not be read.
int64_t SpoolerStore::RecoverAtOpening(FolderContents contents)
{
    for (const std::string& name : contents.Unfinished) {
        const pid_t maker = static_cast<pid_t>(std::atol(name.c_str() + std::strlen("spooler.db.new-")));
        if (maker != ::getpid() && maker > 0 && ::kill(maker, 0) != 0 && errno == ESRCH) {
            ::unlink((Directory() + "/" + name).c_str());
            ::unlink((Directory() + "/" + name + "-journal").c_str());
        }
    }

    int64_t next = 0;
    if (m_database.Query(NextJobIdSql, next) != SQLITE_OK) {
        KeepFailure(m_database.LastResult());
        return 0;
    }
    DWORD marked = 0;
    uint64_t markedStore = 0;
    const bool markSound = m_folder.ReadMark(marked, markedStore) && m_identity != 0 &&
                           markedStore == static_cast<uint64_t>(m_identity);
    m_markFound = markSound ? marked : 0;
    if (!contents.PlacesRead &&
        (!markSound || marked != next || (next > 0 && next <= 0xFFFFFFFFll && m_folder.HoldsId(static_cast<DWORD>(next)))))
        contents = m_folder.Scan();

    int64_t wanted = next;
    if (contents.PlacesRead) {
        if (contents.HighestId != 0)
            wanted = std::max<int64_t>(wanted, static_cast<int64_t>(contents.HighestId) + 1);
        if (markSound)
            wanted = std::max<int64_t>(wanted, marked);
        if (wanted != next && wanted <= 0xFFFFFFFFll)
            KeepFailure(StatementUse(m_database.Statement(SetNextJobIdSql)).Bind(1, wanted).Run());
    }

    // Jobs the store says are being written are found through their index,
    // whatever the folder holds.
    RecoverEnds();
    if (contents.PlacesRead && !contents.Waiting.empty()) {
        std::vector<DWORD> known;
        {
            StatementUse use(m_database.Statement(JobIdsSql));
            int result;
            while ((result = use.Step()) == SQLITE_ROW)
                known.push_back(static_cast<DWORD>(use.Integer(0)));
            if (result != SQLITE_DONE) {
                KeepFailure(result);
                return 0;
            }
        }
        for (DWORD id : contents.Waiting)
            if (!std::binary_search(known.begin(), known.end(), id))
                RecoverDocument(id);
    }

    return wanted;
}

// The store is in line with the folder: the mark says so, with the
// store's identity (given to a new store after RecoverAtOpening), before
// the commit, under the lock. A commit that fails leaves a mark above the
// store's next id, read as doubt next time; a mark that cannot be written
// is tried again by the next change that hands out an id.
void SpoolerStore::MarkAtOpening(int64_t nextJobId)
{
    m_marking = true;
    m_markedNextJobId = m_markFound;
    if (nextJobId > 0 && nextJobId <= 0xFFFFFFFFll)
        MarkJobIds(static_cast<DWORD>(nextJobId));
}

// A document (or sidecar) in jobs/ that no job refers to: a job again when
// its sidecar is whole and names a printer of the store, otherwise moved
// to orphans/.
void SpoolerStore::RecoverDocument(DWORD jobId)
{
    const std::string documentName = SpoolerFolder::DocumentName(jobId);
    struct stat document = {};
    bool regular = false;
    if (FileDescriptor place = m_folder.OpenPlace(DocumentPlace::Waiting); place.Valid())
        regular = ::fstatat(place.Get(), documentName.c_str(), &document, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISREG(document.st_mode);

    std::string why;
    FileDescriptor sidecar = m_folder.OpenIn(DocumentPlace::Waiting, SpoolerFolder::SidecarName(jobId), O_RDONLY);
    std::string text, printerName;
    SpoolJob job;
    DWORD printerId = 0;
    if (!regular)
        why = "there is no document, or it is not a file";
    else if (!sidecar.Valid() || ReadAll(sidecar.Get(), text) != ERROR_SUCCESS || !ReadSidecar(text, printerName, job) ||
             job.Id != jobId)
        why = "no whole record of its job is beside it";
    else if (!FindPrinterId(printerName, printerId))
        why = "its printer \"" + printerName + "\" is not in the store";
    if (!why.empty()) {
        MoveToOrphans(jobId, why);
        return;
    }
    job.QueueKey = LastQueueKey(printerId) + 1;
    job.StatusText = RecoveredText;
    job.HasDocument = true;
    PutJob(printerId, job);
    Report(m_folder.PathOf(DocumentPlace::Waiting, documentName) + ": no job referred to it (" +
               SizeText(document) + "); recovered as job " + std::to_string(jobId) + " of " +
               job.UserName.value_or("nobody") + " on " + printerName + ", marked \"" + RecoveredText + "\"");
}

// Moves a job's document and sidecar from jobs/ to orphans/, under a free
// name there, each reported (before it moves: a crash between the two says
// it twice rather than never).
void SpoolerStore::MoveToOrphans(DWORD jobId, const std::string& why)
{
    for (const std::string& name : {SpoolerFolder::DocumentName(jobId), SpoolerFolder::SidecarName(jobId)}) {
        FileDescriptor place = m_folder.OpenPlace(DocumentPlace::Waiting);
        struct stat info;
        if (!place.Valid() || ::fstatat(place.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FileDescriptor orphans = m_folder.OpenPlace(DocumentPlace::Orphans, true);
        if (!orphans.Valid()) {
            Report(m_folder.PathOf(DocumentPlace::Waiting, name) + ": no job refers to it (" + SizeText(info) +
                       "; " + why + "); it cannot be moved to orphans/ (" + std::strerror(errno) + ")");
            continue;
        }
        std::string target = name;
        struct stat taken;
        for (int number = 2; ::fstatat(orphans.Get(), target.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0; ++number)
            target = name + "." + std::to_string(number);
        Report(m_folder.PathOf(DocumentPlace::Waiting, name) + ": no job refers to it (" + SizeText(info) + "; " +
                   why + "); moved to " + m_folder.PathOf(DocumentPlace::Orphans, target));
        ::renameat(place.Get(), name.c_str(), orphans.Get(), target.c_str());
    }
}

bool SpoolerStore::FindPrinterId(const std::string& name, DWORD& printerId)
{
    StatementUse use(m_database.Statement(PrinterOfNameSql));
    if (use.Bind(1, FoldName(name)).Step() != SQLITE_ROW)
        return false;
    printerId = static_cast<DWORD>(use.Integer(0));
    return true;
}

int64_t SpoolerStore::LastQueueKey(DWORD printerId)
{
    StatementUse use(m_database.Statement(LastQueueKeySql));
    return use.Bind(1, static_cast<int64_t>(printerId)).Step() == SQLITE_ROW ? use.Integer(0) : 0;
}
