// zandrel-milp-mps: executes one procedure statement as zandrel-run does and
// writes every MILP the module hands to the solver into an MPS file, through
// the module's own MPS writer, so that another solver can be run on exactly
// the problem the module solves. A benchmark tool: neither the runner nor
// the statement has such a switch.
//
//   zandrel-milp-mps --mps DIR [--solve] [--lib NAME=PATH]... [--module PATH] STATEMENT
//
// The n-th problem loaded goes to DIR/milp-n.mps (n from 1), every problem
// of the run in both modes. Without --solve the solves are skipped (each
// MILP reports a search stopped without a plan, which the module logs and
// goes on from), so a large unit is written in the time its model takes to
// build. The last line on standard error is "return code N" with the
// procedure's return code.
//
// The run plans on copies of its libraries, made in a temporary folder and
// removed when it ends, with or without --solve: a run without its solves
// writes an empty plan, and one whose problems are loaded whole (below) need
// not be the runner's plan, so neither may replace the plan a library holds.
// An interrupt, TERM or HUP removes them too (each copy is as large as its
// library) and then ends the tool by that signal.
//
// Each problem is written beside its name, under the hidden name
// DIR/.milp-n.mps.part, and renamed to milp-n.mps only once it is whole: a
// full disk or a failed write removes it, so that no solver ever reads half
// a problem as a problem. An interrupt, TERM or HUP removes it too.
//
// No name in DIR is opened for writing unless the tool has just made the
// file: each temporary file is made new (O_EXCL, O_NOFOLLOW) once whatever
// held its name is removed as a name. A link put there never has the tool
// write into a file elsewhere (in a DIR that others may write, anyone could
// otherwise have it overwrite any file of its user's), and a FIFO never
// holds it in an open.
//
// DIR must exist and be empty or hold only an earlier run's files, which
// DIR/.milp-mps-files lists (each name once its problem is whole, just
// before the rename); those are replaced, and so is a .milp-n.mps.part or
// .milp-mps-files.part that a run killed outright left beside them. The
// lock file DIR/.milp-mps-lock (below) is the tool's own too.
// Anything else in DIR stops the tool before it changes anything: a
// mistyped folder is never emptied, and no earlier problem is left beside
// the new ones as if it were one of them.
//
// The list names exactly the problem files DIR holds, whatever fails: a
// stop by INT, TERM or HUP (which waits while the list and the files
// change), a file that cannot be removed, a list that cannot be replaced,
// a full disk, a second run. Every change keeps that true:
//  - Before the first earlier file is removed, a second name of the
//    earlier list is made beside it, renamed over it and removed, which
//    needs no free block: earlier problems that fill the disk to its last
//    block are replaced all the same, for their removal makes the room the
//    new list needs. Only once that worked, and so the list that replaces
//    it is sure to go in its place too, are the earlier files removed; a
//    list that cannot be replaced (immutable, a mount point) leaves DIR as
//    it was, and the run writes nothing into it. On a file system without
//    hard links a copy of the list, written beside it, stands in for the
//    second name.
//  - The earlier run's files are all removed before the list that replaces
//    theirs is written (whole, beside its name, and renamed over it); one
//    that cannot be removed stays, named by that list if it was a problem,
//    and the run then writes none of its own beside it.
//  - Each problem of the run adds its name to the list, a line appended
//    (to the file the run made, still open, not by the list's name) and
//    put on disk before the rename, and taken off again should the rename
//    fail: the list is not written whole again for every problem, which
//    for a run of 30,000 problems would be 30,000 lists.
//  - Every rename is put on disk with its folder.
// A list that is not a regular file (a FIFO, a folder, a socket, a device,
// or a link to one) is never opened: it stops the tool with DIR as it was.
// Reading a FIFO would wait forever for a writer, and a device may read as
// an empty list or never end.
//
// One run at a time writes into DIR: each holds a lock (flock, which goes
// with the process, also when it is killed) on the file DIR/.milp-mps-lock,
// open for writing, as a lock on an NFS mount needs; and a second run into
// the same DIR is refused before it changes anything. Two runs would
// otherwise replace each other's problems and list some twice. The file
// goes when the run ends, and only while the run holds its lock: a run
// stopped before it took the lock may have made or opened the file that
// another run then locked, and with that file gone a third run would make
// a new one and write beside the holder. One a run leaves (killed, or
// stopped before it took the lock) is taken by the next. A link, a FIFO or
// anything but a regular file of one link at its name stops the tool with
// DIR as it was.
//
// DIR is changed only once the run loads its first problem, when the
// statement has parsed and the library has been read: a run that loads
// none and ends with a return code of 1000 or more (a statement that does
// not parse, a library the module cannot read) leaves the earlier run's
// files as they were. One that loads none and ends below 1000 replaces
// them with an empty list. A statement that names no library (LIB=
// forgotten) stops the tool before the run: it would load nothing, end
// with 0 and replace the earlier problems with nothing.
//
// INT, TERM and HUP are blocked in every thread from the start and taken
// by a thread of the tool's own, which hands the signal on to the main
// thread (as USR1). The main thread, stopped wherever it was, removes the
// copies, the part and the lock file (once it holds its lock) and ends
// the tool by the signal taken; it holds it back while it publishes a
// problem and while the list changes. A handler for them would not do:
// a library that puts its own handler for INT in place for a while (as the
// LP solver under CBC did for each LP until the host turned that off)
// would take an interrupt landing there without ending the tool.
// A signal the caller ignores (nohup's HUP, INT in a background job) stays
// ignored.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entry/zandrelg.h"
#include "host/host.h"
#include "lvq_mps.h"
#include "parser.h"
#include "runner.h"
#include "shown.h"
#include "solver_cbc.h"

namespace {

namespace fs = std::filesystem;

using zdl::tools::kind_of;
using zdl::tools::shown;

std::string mps_dir;
std::vector<std::string> earlier;  // the earlier run's files, until this run replaces them
std::string earlier_list;          // the earlier run's list as read, when DIR holds one
bool has_earlier_list = false;
int dir_lock = -1;                 // DIR/.milp-mps-lock, open and locked while the tool lives
int list_fd = -1;                  // DIR/.milp-mps-files as this run made it, for its appends
bool replaced = false;             // whether they are gone and the list is this run's
std::string replace_fault;         // why they could not be replaced
off_t list_bytes = 0;              // the length of DIR/.milp-mps-files as this run left it
std::string sync_fault;            // why a rename may not be on disk, the first time one was not
bool solve_too = false;
int problems = 0;
int unwritten = 0;
zdl_milp_api wrapped{};

constexpr const char kListName[] = ".milp-mps-files";
constexpr const char kListPart[] = ".milp-mps-files.part";
constexpr const char kLockName[] = ".milp-mps-lock";

const char kUsage[] =
    "usage: zandrel-milp-mps --mps DIR [--solve] [--lib NAME=PATH]... [--module PATH] STATEMENT\n"
    "Runs STATEMENT as zandrel-run does and writes the n-th MILP the module loads to DIR/milp-n.mps.\n"
    "       STATEMENT is the procedure statement text, or - to read it from standard input\n"
    "  --mps DIR        an existing folder, empty or holding only an earlier run's files (listed in\n"
    "                   DIR/.milp-mps-files, a regular file), which are replaced once the run loads its\n"
    "                   first problem (or ends below 1000 without one); any other file there stops the\n"
    "                   tool, and so does another run still writing into DIR (it holds the lock file\n"
    "                   DIR/.milp-mps-lock while it runs)\n"
    "  --solve          solve each problem too (without it every search is skipped and has no plan)\n"
    "  --lib NAME=PATH  maps the library name NAME to an existing SQLite file; the run plans on a\n"
    "                   temporary copy of it, so the library itself is never written, --solve or not;\n"
    "                   the copy is removed when the tool ends, also by INT, TERM or HUP\n"
    "  --module PATH    the module to load (default: the libzandrel.so beside this program)\n"
    "Each problem is written as DIR/.milp-n.mps.part and renamed to DIR/milp-n.mps only when whole;\n"
    "one that cannot be written whole (a full disk) is removed and not listed.\n"
    "exit status: 0 the run ended with 0, 1 with warnings (1-999), 2 with 1000 or more,\n"
    "             3 a usage error, a --mps folder it may not write into (or another run writes into),\n"
    "               a statement that names no library (LIB=) or a library it cannot copy (nothing ran\n"
    "               and nothing was changed),\n"
    "             4 the run ended but a problem, or the list, could not be written to DIR (or put on\n"
    "               disk), or an earlier problem could not be removed (the list names those left)\n";

int usage(const std::string &problem)
{
    std::cerr << "zandrel-milp-mps: " << shown(problem) << "\n" << kUsage;
    return 3;
}

// A line of the tool's own on standard error. DIR and the names in it are
// the caller's text: their control bytes are written out, so that an ESC
// or a carriage return in them can neither redraw the terminal nor hide
// the start of the line.
void say(const std::string &message)
{
    std::cerr << "zandrel-milp-mps: " << shown(message) << "\n";
}

int refuse(const std::string &problem)
{
    say(problem);
    return 3;
}

// A name this tool gives a problem in DIR. Only such names may be listed:
// a line naming another place ("../x") never makes the tool remove a file
// outside DIR.
bool is_problem_name(const std::string &name)
{
    static const std::regex written_name("milp-[1-9][0-9]*\\.mps");
    return std::regex_match(name, written_name);
}

// The bytes of the list at `path` into `text`. Empty when read, else why
// not. Its kind is judged before it is opened, and it is opened without
// waiting, so that a FIFO put there between the two never holds the tool.
std::string read_list(const std::string &path, std::string &text)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "cannot read '" + path + "': " + std::strerror(errno);
    const std::string not_regular = "' is not a regular file (";
    const std::string unchanged = "), not a list this tool wrote; nothing was changed";
    if (!S_ISREG(st.st_mode)) return "'" + path + not_regular + kind_of(st.st_mode) + unchanged;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot read '" + path + "': " + std::strerror(errno);
    std::string why;
    if (fstat(fd, &st) != 0)
        why = "cannot read '" + path + "': " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "'" + path + not_regular + kind_of(st.st_mode) + unchanged;
    char buffer[1 << 16];
    while (why.empty()) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = "cannot read '" + path + "': " + std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return why;
}

// The signal by which the signal thread has the main thread remove the
// files and end the tool (take_signals); no library of the run touches it.
constexpr int kEnding = SIGUSR1;

// Holds an INT, TERM or HUP back in this thread while it lives (as the
// signal thread hands it on, kEnding); one that comes meanwhile is taken
// when it ends.
class HoldSignals {
public:
    HoldSignals()
    {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, kEnding);
        pthread_sigmask(SIG_BLOCK, &ending, &was_);
    }
    ~HoldSignals() { pthread_sigmask(SIG_SETMASK, &was_, nullptr); }
    HoldSignals(const HoldSignals &) = delete;
    HoldSignals &operator=(const HoldSignals &) = delete;

private:
    sigset_t was_;
};

// The lock file, DIR/.milp-mps-lock: its path, noted for the signal
// handler, whether this run made it, whether it holds its lock, and whether
// the run has begun to change DIR. It goes when the run ends if the run
// holds it and made it or changed DIR, so that DIR keeps only the list and
// its problems, and a run that changed nothing leaves DIR as it found it,
// an earlier run's lock file included.
char lock_path[4096];
volatile std::sig_atomic_t lock_noted = 0;
volatile std::sig_atomic_t lock_made = 0;
volatile std::sig_atomic_t lock_held = 0;
volatile std::sig_atomic_t dir_touched = 0;

// Removes the lock file while it is still held, and only while the name is
// still the file locked: a run that opened it meanwhile then finds its lock
// on a file no longer in DIR and tries again (lock_mps_dir). A file this
// run made or opened but has not locked yet may be another run's lock
// already (it opened the file in between and took the lock first): removed,
// it would let a third run make a new one and write into DIR beside that
// run. It stays, and the next run takes it. Safe in a signal handler:
// lstat, fstat and unlink are all it calls.
void remove_lock_file()
{
    if (!lock_noted || !lock_held || !(lock_made || dir_touched)) return;
    struct stat held {}, named {};
    if (fstat(dir_lock, &held) == 0 && lstat(lock_path, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        unlink(lock_path);
    lock_noted = 0;
}

// Why no file can be made in DIR, for `err` as the system gave it: a
// read-only mount and a folder of someone else's are named as such, for
// "Permission denied" alone does not say which of the two to change.
std::string cannot_write_in(const std::string &dir, int err)
{
    if (err == EROFS)
        return "the --mps folder '" + dir +
               "' is read-only (its file system is mounted read-only); nothing was changed";
    if (err == EACCES) return "the --mps folder '" + dir + "' is not writable by this user; nothing was changed";
    return "cannot write in the --mps folder '" + dir + "': " + std::strerror(err) + "; nothing was changed";
}

// Holds DIR for this run until the tool ends: empty when it does, else why
// not. The lock is on a regular file of the tool's own in DIR, open for
// writing (though nothing is ever written to it): a lock on the folder
// itself needs no file, but an NFS client emulates flock with a byte-range
// lock, which a file open only for reading cannot take, and a folder is
// never open for writing. The system lets the lock go when the tool ends
// however it ends, a kill included; the file a killed run leaves is taken
// by the next.
//
// The name is a regular file of one link, or it is refused: it is opened
// for writing without following a link and without waiting (a FIFO would
// hold the open), and what was opened is judged again, so that no link,
// hard link, FIFO or device put there is ever written through or locked.
std::string lock_mps_dir(const std::string &dir)
{
    const std::string path = dir + "/" + kLockName;
    if (path.size() >= sizeof lock_path) return "the --mps folder's path is too long";
    std::memcpy(lock_path, path.c_str(), path.size() + 1);
    // Lets go of the file opened. One this run made and is refusing goes
    // too, but only once this run holds its lock (remove_lock_file): another
    // run may have opened it meanwhile and hold it. What the refusal then
    // says DIR holds.
    auto drop = [](bool remove) -> std::string {
        HoldSignals hold;
        if (remove && lock_made && !lock_held && flock(dir_lock, LOCK_EX | LOCK_NB) == 0) lock_held = 1;
        if (remove) remove_lock_file();
        const bool left = lock_noted && lock_made;
        lock_noted = 0;
        lock_made = 0;
        lock_held = 0;
        close(dir_lock);
        dir_lock = -1;
        return left ? "; nothing was changed but for the lock file it made, which the next run takes"
                    : "; nothing was changed";
    };
    const auto foreign = [&](const std::string &kind) {
        return "'" + path + "' is " + kind + ", not the lock file this tool makes";
    };
    // A run that removed the file it held, while this one opened it, leaves
    // this one a lock on a file no longer in DIR: it tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return foreign(kind_of(st.st_mode)) + "; nothing was changed";
        {
            // The signals wait until a file made here is noted as made.
            HoldSignals hold;
            dir_lock = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
            lock_made = dir_lock >= 0;
            if (dir_lock < 0 && (errno == EACCES || errno == EROFS)) return cannot_write_in(dir, errno);
            if (dir_lock < 0 && errno == EEXIST)
                dir_lock = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (dir_lock < 0 && errno == ENOENT) continue;
            if (dir_lock < 0 && errno == ELOOP) return foreign("a symbolic link") + "; nothing was changed";
            if (dir_lock < 0 && errno == EROFS) return cannot_write_in(dir, errno);
            if (dir_lock < 0)
                return "cannot open the lock file '" + path + "': " + std::strerror(errno) + "; nothing was changed";
            lock_noted = 1;
        }
        std::string why;
        if (fstat(dir_lock, &st) != 0) {
            why = std::strerror(errno);
            return "cannot read the lock file '" + path + "': " + why + drop(true);
        }
        if (!S_ISREG(st.st_mode))
            why = kind_of(st.st_mode);
        else if (st.st_nlink != 1)
            why = "a file of " + std::to_string(st.st_nlink) + " links";
        if (!why.empty()) return foreign(why) + drop(true);
        int err = 0;
        while (flock(dir_lock, LOCK_EX | LOCK_NB) != 0 && (err = errno) == EINTR) err = 0;
        if (err == EWOULDBLOCK) {
            // A file this run made is another run's now that it holds it.
            drop(false);
            return "another zandrel-milp-mps run is writing into '" + dir +
                   "'; nothing was changed (let it end, then run again)";
        }
        if (err != 0) return "cannot lock '" + path + "': " + std::strerror(err) + drop(true);
        lock_held = 1;
        struct stat named {};
        if (fstat(dir_lock, &st) == 0 && lstat(path.c_str(), &named) == 0 && st.st_dev == named.st_dev &&
            st.st_ino == named.st_ino)
            return "";
        drop(false);
    }
    return "cannot lock '" + path + "': it keeps being replaced; nothing was changed";
}

// Why DIR may not take this run's files, or empty when it may; the earlier
// run's files go into `earlier`. Changes nothing: they are removed only
// once the run has loaded its first problem (replace_earlier). DIR is
// locked first, so that what is read here stays as it is for the run.
std::string check_mps_dir(const std::string &dir)
{
    std::error_code ec;
    fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st)) return "--mps folder '" + dir + "' does not exist; make it first";
    if (!fs::is_directory(st)) return "--mps '" + dir + "' is not a folder";
    if (access(dir.c_str(), W_OK | X_OK) != 0) return cannot_write_in(dir, errno);
    std::string locked = lock_mps_dir(dir);
    if (!locked.empty()) return locked;
    bool has_list = false;
    std::vector<std::string> others;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == kListName)
            has_list = true;
        else if (name != kLockName)  // the run's own lock file, judged as it was locked
            others.push_back(name);
    }
    if (ec) return "cannot read the --mps folder '" + dir + "': " + ec.message();
    if (!has_list) {
        if (others.empty()) return "";
        return "--mps folder '" + dir + "' holds files that are not an earlier run of this tool; name a new or empty folder";
    }
    // A problem half-written when a run was killed outright (KILL, a crash)
    // is no listed file but the tool's own all the same.
    static const std::regex part_name("\\.milp-[1-9][0-9]*\\.mps\\.part");
    std::set<std::string> names;
    std::string why = read_list((fs::path(dir) / kListName).string(), earlier_list);
    if (!why.empty()) return why;
    has_earlier_list = true;
    std::istringstream list(earlier_list);
    for (std::string line; std::getline(list, line);) {
        if (!is_problem_name(line))
            return "'" + (fs::path(dir) / kListName).string() + "' lists '" + line +
                   "', not a file this tool writes; nothing was changed";
        names.insert(line);
    }
    for (const std::string &name : others) {
        fs::file_status entry = fs::symlink_status(fs::path(dir) / name, ec);
        if (!(names.count(name) || std::regex_match(name, part_name) || name == kListPart) ||
            fs::is_directory(entry))
            return "'" + (fs::path(dir) / name).string() +
                   "' is not part of an earlier run of this tool; nothing was changed";
        earlier.push_back(name);
    }
    return "";
}

// Every path the copies may leave: each copy and the files the database
// engine makes beside it, then their folder. A signal handler may only
// unlink names it already holds, so each is written out before the file it
// names can exist, and counted only once it is whole.
constexpr int kMaxCopyPaths = 4 * 64 + 1;
char copy_paths[kMaxCopyPaths][4096];
volatile std::sig_atomic_t copy_path_count = 0;
volatile std::sig_atomic_t copy_dir_made = 0;  // copy_paths[0] is the folder

bool note_copy_path(const std::string &path)
{
    if (copy_path_count >= kMaxCopyPaths || path.size() >= sizeof copy_paths[0]) return false;
    std::memcpy(copy_paths[copy_path_count], path.c_str(), path.size() + 1);
    copy_path_count = copy_path_count + 1;
    return true;
}

// The problem being written, under its hidden name: noted before the file
// can exist, so that a signal never leaves half a problem in DIR.
char part_path[4096];
volatile std::sig_atomic_t part_noted = 0;

// The thread that writes the problems and holds the signals back while it
// publishes one: the signal thread hands each INT, TERM or HUP on to it.
pthread_t main_thread;

// INT, TERM and HUP, but for one the caller ignores, which stays ignored
// (nohup's HUP, INT in a background job). Blocked in every thread and
// taken by the signal thread alone (take_signals).
sigset_t taken;

// The signal the signal thread took, for the main thread to end by.
volatile std::sig_atomic_t ending_signal = 0;

// Runs in the main thread, stopped wherever it was but in a held section.
void remove_copies_and_end(int)
{
    const int sig = ending_signal;
    if (part_noted) unlink(part_path);
    remove_lock_file();
    for (int i = copy_path_count - 1; i >= 1; --i) unlink(copy_paths[i]);
    if (copy_dir_made) rmdir(copy_paths[0]);
    // A library may have put its own handler for INT in place, which
    // would not end the tool: the default is put back until the signal
    // ends it.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    for (;;) {
        std::signal(sig, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(sig);
    }
}

// The signal thread: takes the first INT, TERM or HUP and hands it on to
// the main thread, which removes the files and ends the tool by it. Its
// handler is put in place only now, so that a kEnding sent from outside
// before then ends the tool as it always did.
void *take_signals(void *)
{
    int sig = 0;
    while (sigwait(&taken, &sig) != 0) {
    }
    ending_signal = sig;
    struct sigaction end {};
    end.sa_handler = remove_copies_and_end;
    sigemptyset(&end.sa_mask);
    sigaction(kEnding, &end, nullptr);
    pthread_kill(main_thread, kEnding);
    return nullptr;
}

// Blocks INT, TERM and HUP (those not ignored) and starts the signal
// thread. Called before any other thread exists, so that every thread the
// host, the solver or anything else starts inherits the block: no handler
// ever takes them, neither this tool's nor one a library puts in place.
// False when the thread cannot start (nothing is blocked then).
bool start_signal_thread()
{
    main_thread = pthread_self();
    sigemptyset(&taken);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction was {};
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaddset(&taken, sig);
    }
    sigset_t was;
    pthread_sigmask(SIG_BLOCK, &taken, &was);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, take_signals, nullptr) != 0) {
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
        return false;
    }
    pthread_detach(thread);
    return true;
}

// The run's copies of its libraries, removed with the folder that holds them.
class LibraryCopies {
public:
    ~LibraryCopies()
    {
        if (dir_.empty()) return;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The copy of the library at `from`, or empty with `error` set.
    std::string copy(const std::string &from, std::string &error)
    {
        if (dir_.empty()) {
            std::error_code ec;
            std::string tmpl = (fs::temp_directory_path(ec) / "zandrel-milp-mps.XXXXXX").string();
            if (ec || !note_copy_path(tmpl)) {
                error = "cannot make a temporary folder for the library copies";
                return "";
            }
            // The signals that remove the folder wait until it is noted as made.
            {
                HoldSignals hold;
                if (mkdtemp(copy_paths[0])) copy_dir_made = 1;
            }
            if (!copy_dir_made) {
                error = "cannot make a temporary folder for the library copies";
                return "";
            }
            dir_ = copy_paths[0];
        }
        std::string to = (fs::path(dir_) / ("lib-" + std::to_string(++count_) + ".db")).string();
        for (const char *side : {"-journal", "-wal", "-shm", ""})
            if (!note_copy_path(to + side)) {
                error = "too many libraries to copy";
                return "";
            }
        // SQLite's backup reads one consistent state of the library, also
        // while another connection writes to it.
        sqlite3 *source = nullptr, *target = nullptr;
        int rc = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
            if (backup) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
                sqlite3_backup_finish(backup);
            } else {
                rc = sqlite3_errcode(target);
            }
        }
        if (rc != SQLITE_OK) error = "cannot copy library '" + from + "': " + sqlite3_errstr(rc);
        sqlite3_close(source);
        sqlite3_close(target);
        return rc == SQLITE_OK ? to : "";
    }

private:
    std::string dir_;
    int count_ = 0;
};

// Writes the whole of `text` to fd. Empty when done, else why not.
std::string write_all(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? std::strerror(errno) : "nothing was written";
        done += static_cast<size_t>(n);
    }
    return "";
}

// Puts DIR's names on disk after a rename in it: until then a crash of the
// machine may undo the rename. The rename itself stands; a failure is
// noted for the tool's message and exit status.
void sync_dir()
{
    int fd = open(mps_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && fsync(fd) == 0) {
        close(fd);
        return;
    }
    if (sync_fault.empty()) sync_fault = "cannot put the names in '" + mps_dir + "' on disk: " + std::strerror(errno);
    if (fd >= 0) close(fd);
}

// A file of this tool's own at `path`, made new for writing: its
// descriptor, or -1 with `why` set. Whatever holds the name is a leftover
// of a run killed outright, or someone else's: it is removed as a name,
// never opened (through a link the tool would write into a file anywhere,
// through a hard link into another name's bytes, and the open of a FIFO
// waits forever), and the file is made with O_EXCL and O_NOFOLLOW, so that
// a name put there in between is refused, not written through.
int make_fresh(const std::string &path, int flags, std::string &why)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        why = std::string("cannot remove the one there: ") + std::strerror(errno);
        return -1;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
    if (fd < 0) why = std::strerror(errno);
    return fd;
}

// Makes `text` the list DIR/.milp-mps-files: written whole beside it, as a
// file made new, put on disk and renamed over it. Empty when done, else why
// not (the list is then as it was). The file stays open for the problems'
// lines (list_add): the list's name is never opened for writing, for it may
// be anything by then. A signal waits until the list is renamed or gone.
std::string write_list(const std::string &text)
{
    HoldSignals hold;
    const std::string part = mps_dir + "/" + kListPart, path = mps_dir + "/" + kListName;
    const std::string cannot = std::string("cannot write ") + kListPart;
    std::string made;
    // Each line goes to the end, also after a line cut off by a full disk
    // was taken off again.
    int fd = make_fresh(part, O_APPEND, made);
    if (fd < 0) return cannot + ": " + made;
    std::string why = write_all(fd, text);
    if (!why.empty()) why = cannot + ": " + why;
    if (why.empty() && fsync(fd) != 0) why = cannot + " to disk: " + std::strerror(errno);
    if (why.empty() && std::rename(part.c_str(), path.c_str()) != 0)
        why = std::string("cannot rename ") + kListPart + " to " + kListName + ": " + std::strerror(errno);
    if (!why.empty()) {
        close(fd);
        unlink(part.c_str());
        return why;
    }
    if (list_fd >= 0) close(list_fd);
    list_fd = fd;
    list_bytes = static_cast<off_t>(text.size());
    sync_dir();
    return "";
}

// Shows that the list can be replaced, before anything is removed, and
// without a byte of room: the earlier problems may fill the disk to its
// last block, and the removals then make the room the new list needs. A
// second name for the earlier list is made beside it (link, which never
// follows a name nor takes one that is there), renamed over it and
// removed. The link is refused to an immutable or append-only list and
// across a mount point; the removal of the second name asks of DIR what
// replacing the list asks (that a name of that file may go from it: DIR
// not append-only, a sticky folder's rule of owners), for both names are
// one file. The rename of a name over another of the same file changes
// nothing, so it alone would prove nothing. A file system without hard
// links takes a copy of the list instead, which needs room.
std::string prove_list_replaceable()
{
    const std::string part = mps_dir + "/" + kListPart, path = mps_dir + "/" + kListName;
    if (unlink(part.c_str()) != 0 && errno != ENOENT)
        return std::string("cannot remove the earlier ") + kListPart + ": " + std::strerror(errno);
    if (link(path.c_str(), part.c_str()) != 0) {
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP || errno == EMLINK || errno == ENOSYS)
            return write_list(earlier_list);
        return std::string("cannot link ") + kListName + " to " + kListPart + ": " + std::strerror(errno);
    }
    std::string why;
    if (std::rename(part.c_str(), path.c_str()) != 0)
        why = std::string("cannot rename ") + kListPart + " to " + kListName + ": " + std::strerror(errno);
    if (unlink(part.c_str()) != 0 && errno != ENOENT && why.empty())
        why = std::string("cannot remove ") + kListPart + ", a second name of " + kListName + ": " +
              std::strerror(errno);
    return why;
}

// Removes the earlier run's files and writes the list of what is left:
// done once, when this run loads its first problem, or ends below 1000
// without one. The signals wait until it is done, so that a stop never
// leaves the earlier list naming files that are gone. Empty when done, else
// why not: a file that could not be removed stays, the list names it if it
// is a problem, and DIR is left to the next run to replace.
std::string replace_earlier()
{
    if (replaced) return "";
    if (!replace_fault.empty()) return replace_fault;
    HoldSignals hold;
    dir_touched = 1;
    // Nothing goes until the list is known to be replaceable
    // (prove_list_replaceable). The list that follows is never longer than
    // the earlier one (it names some of the same files), and the removals
    // free room for it.
    if (has_earlier_list && !earlier.empty()) {
        std::string why = prove_list_replaceable();
        if (!why.empty()) {
            replace_fault = "cannot replace '" + mps_dir + "/" + kListName + "' (" + why +
                            "); the earlier run's files are as they were";
            return replace_fault;
        }
    }
    std::vector<std::string> left;
    for (const std::string &name : earlier) {
        std::error_code ec;
        fs::remove(fs::path(mps_dir) / name, ec);
        if (!ec) continue;
        if (replace_fault.empty())
            replace_fault =
                "cannot remove the earlier run's '" + (fs::path(mps_dir) / name).string() + "': " + ec.message();
        if (is_problem_name(name)) left.push_back(name);
    }
    std::string text;
    for (const std::string &name : left) text += name + "\n";
    std::string why = write_list(text);
    if (!why.empty()) {
        // After the proof above only a fault of the disk itself gets here.
        // The earlier list then stays, naming files that are gone, as after
        // a kill: the next run takes such a list all the same.
        replace_fault += (replace_fault.empty() ? "" : "; ") + why;
    }
    replaced = replace_fault.empty();
    return replace_fault;
}

// Adds `name` to the end of the list, on disk, through the file this run
// made it. Empty when done, else why not (the list is then as it was: a
// line cut short by a full disk goes).
std::string list_add(const std::string &name)
{
    const std::string cannot = std::string("cannot add it to ") + kListName + ": ";
    std::string why = write_all(list_fd, name + "\n");
    if (why.empty() && fsync(list_fd) != 0) why = std::strerror(errno);
    if (!why.empty() && ftruncate(list_fd, list_bytes) != 0)
        why += std::string(" (nor take the line off again: ") + std::strerror(errno) + ")";
    return why.empty() ? "" : cannot + why;
}

// Makes the whole problem at `part`, open as `fd`, the problem at `path`:
// on disk, listed, then renamed. Empty when done, else why not (the list is
// then as it was). The signals that remove the part wait until it is both
// listed and renamed, so that a listed name never stands for a file left
// missing.
std::string publish(int fd, const std::string &part, const std::string &path, const std::string &name)
{
    if (fsync(fd) != 0) return std::string("cannot write it to disk: ") + std::strerror(errno);
    HoldSignals hold;
    std::string why = list_add(name);
    if (!why.empty()) return why;
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        why = "cannot rename " + part + " to it: " + std::strerror(errno);
        // The list goes back to the problems that are there. Should that
        // fail too, it names one that is not, as after a kill: the next run
        // takes such a list all the same.
        if (ftruncate(list_fd, list_bytes) != 0)
            why += std::string(" (nor take it off the list: ") + std::strerror(errno) + ")";
        return why;
    }
    list_bytes += static_cast<off_t>(name.size() + 1);
    part_noted = 0;
    sync_dir();
    return "";
}

// The module's problem is row-major; the writer takes it column-major.
int write_problem(int32_t n_cols, int32_t n_rows, const double *obj, const char *col_type, const double *col_lower,
                  const double *col_upper, const char *row_type, const double *rhs, const double *range,
                  const int32_t *row_starts, const int32_t *row_lengths, const int32_t *col_indices,
                  const double *values, const char *const *col_names, const char *const *row_names)
{
    std::vector<int> starts(static_cast<size_t>(n_cols) + 1, 0);
    for (int i = 0; i < n_rows; ++i)
        for (int e = row_starts[i]; e < row_starts[i] + row_lengths[i]; ++e) ++starts[col_indices[e] + 1];
    for (int j = 0; j < n_cols; ++j) starts[j + 1] += starts[j];
    std::vector<int> fill(starts.begin(), starts.end() - 1), rows(static_cast<size_t>(starts[n_cols]));
    std::vector<double> vals(rows.size());
    for (int i = 0; i < n_rows; ++i)
        for (int e = row_starts[i]; e < row_starts[i] + row_lengths[i]; ++e) {
            int at = fill[col_indices[e]]++;
            rows[at] = i;
            vals[at] = values[e];
        }
    int ranged = 0;
    std::vector<double> ranges(static_cast<size_t>(n_rows), 0.0);
    for (int i = 0; i < n_rows; ++i)
        if (row_type[i] == 'R') {
            ++ranged;
            ranges[i] = range ? range[i] : 0.0;
        }
    std::string name = "milp-" + std::to_string(++problems) + ".mps";
    std::string path = mps_dir + "/" + name, part = mps_dir + "/." + name + ".part";
    // Nothing of this run goes beside the earlier run's files.
    std::string why = replace_earlier();
    if (why.empty() && part.size() >= sizeof part_path) why = "the path is too long";
    int fd = -1;
    if (why.empty()) {
        std::memcpy(part_path, part.c_str(), part.size() + 1);
        part_noted = 1;
        fd = make_fresh(part, 0, why);
    }
    if (fd >= 0) {
        // The writer opens a path; this one is the file just made, whatever
        // is put at its name meanwhile.
        const std::string made = "/proc/self/fd/" + std::to_string(fd);
        // A problem loaded without names (the candidate-pack MILPs) gets
        // names made by the writer, which takes their memory from an
        // environment.
        int status = 0;
        LVQ_env *env = LVQ_createEnvironment(&status);
        errno = 0;
        int rc = writeMps(made.c_str(), nullptr, n_rows, ranged, n_cols, vals.data(), rows.data(), starts.data(),
                          nullptr, obj, rhs, ranges.data(), col_lower, col_upper, row_type, col_type, row_names,
                          col_names, row_names && col_names ? n_rows : 0, env, nullptr, 0);
        // The write that failed set errno last (the writer stops writing at
        // its first failure).
        if (rc != 0) why = errno ? std::strerror(errno) : "the writer failed (" + std::to_string(rc) + ")";
        LVQ_freeEnvironment(&env);
        if (rc == 0) why = publish(fd, part, path, name);
        if (!why.empty()) unlink(part.c_str());
        close(fd);
    }
    part_noted = 0;
    if (!why.empty()) {
        ++unwritten;
        std::cerr << shown("could not write " + path + " (" + std::to_string(n_rows) + " rows, " +
                           std::to_string(n_cols) + " columns): " + why)
                  << "\n";
        return 1;
    }
    std::cerr << shown("wrote " + path + " (" + std::to_string(n_rows) + " rows, " + std::to_string(n_cols) +
                       " columns)")
              << "\n";
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (zdl::host::help_asked(argc, argv, {"--mps", "--lib", "--module"})) {
        std::cout << kUsage;
        return 0;
    }
    if (!start_signal_thread()) return refuse("cannot start the thread that takes INT, TERM and HUP");
    // Declared before the kernel, so that the copies go only after the
    // kernel's store has closed them.
    LibraryCopies copies;
    zdl::host::Kernel kernel;
    std::string module_path = zdl::host::default_module_path(argv[0]);
    std::string statement;
    bool have_statement = false, statement_from_stdin = false;
    std::vector<std::pair<std::string, std::string>> libraries;  // name, path
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mps" && i + 1 < argc) {
            mps_dir = argv[++i];
        } else if (arg == "--solve") {
            solve_too = true;
        } else if (arg == "--lib" && i + 1 < argc) {
            std::string spec = argv[++i];
            size_t eq = spec.find('=');
            if (eq == std::string::npos || !kernel.tables().map_library(spec.substr(0, eq), spec.substr(eq + 1)))
                return usage("--lib needs NAME=PATH");
            std::string path = spec.substr(eq + 1);
            std::string problem = zdl::host::library_file_problem(path);
            if (!problem.empty()) return usage(problem);
            libraries.emplace_back(spec.substr(0, eq), path);
        } else if (arg == "--module" && i + 1 < argc) {
            module_path = argv[++i];
        } else if (arg == "--mps" || arg == "--lib" || arg == "--module") {
            return usage(arg + " needs a value");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Never the statement: a mistyped option would otherwise be run
            // as one, and the real statement reported as the stray argument.
            return usage("unknown option '" + arg + "'");
        } else if (!have_statement) {
            statement_from_stdin = arg == "-";
            if (!statement_from_stdin) statement = arg;
            have_statement = true;
        } else {
            return usage("unexpected argument '" + arg + "'");
        }
    }
    if (mps_dir.empty() || !have_statement) return usage("--mps DIR and a statement are needed");
    // The lock file goes when the tool ends, however main ends.
    struct LockFileGoes {
        ~LockFileGoes() { remove_lock_file(); }
    } lock_file_goes;
    std::string why = check_mps_dir(mps_dir);
    if (!why.empty()) return refuse(why);
    if (statement_from_stdin)
        statement.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    // Read by the module's own grammar, as the run will read it. One that
    // does not parse is left to the run, which says why (and changes
    // nothing).
    zdl_grammar grammar{};
    zandrelg_fill(&grammar);
    const zdl::host::ParseResult parsed = zdl::host::parse_statement(grammar, statement);
    if (parsed.options.error == 0 && parsed.options.has_statement && !parsed.options.slot[ZANDREL_SLOT_LIB].given)
        return refuse("the statement names no library (LIB=NAME): the run would load no problem; '" + mps_dir +
                      "' is as it was");

    // The writer is this program's own copy of the module code; it reaches
    // the host's file service through the same kernel the loaded module uses.
    Exported_HQHandle = kernel.record();
    wrapped = *zdl::host::solver_milp_api();
    wrapped.load_problem = [](zdl_milp *m, int32_t n_cols, int32_t n_rows, int64_t n_elements, int32_t sense,
                              const double *obj, const char *col_type, const double *col_lower,
                              const double *col_upper, const char *row_type, const double *rhs, const double *range,
                              const int32_t *row_starts, const int32_t *row_lengths, const int32_t *col_indices,
                              const double *values, const char *const *col_names, const char *const *row_names,
                              int32_t name_width) -> int32_t {
        if (m && n_cols > 0 && n_rows >= 0 && obj && col_type && col_lower && col_upper && row_type && rhs &&
            row_starts && row_lengths && col_indices && values)
            write_problem(n_cols, n_rows, obj, col_type, col_lower, col_upper, row_type, rhs, range, row_starts,
                          row_lengths, col_indices, values, col_names, row_names);
        return zdl::host::solver_milp_api()->load_problem(m, n_cols, n_rows, n_elements, sense, obj, col_type,
                                                          col_lower, col_upper, row_type, rhs, range, row_starts,
                                                          row_lengths, col_indices, values, col_names, row_names,
                                                          name_width);
    };
    // A problem changed in place between solves (the candidate-pack MILPs of
    // one shape) would pass by the writer: without these the module loads
    // each one whole.
    wrapped.set_col_bounds = nullptr;
    wrapped.set_obj_coefficients = nullptr;
    wrapped.set_rhs = nullptr;
    if (!solve_too) {
        // Each search stops before it starts and has no plan. A status the
        // module takes as fatal would end the run at its first problem; this
        // one it takes as a search stopped on request, and it goes on to load
        // the next.
        wrapped.solve = [](zdl_milp *) -> int32_t { return 0; };
        wrapped.get_int_info = [](zdl_milp *m, int32_t id, int32_t *value) -> int32_t {
            if (id == ZDL_MILP_INFO_STATUS && value) {
                *value = ZDL_MILP_STOPPED;
                return 0;
            }
            return zdl::host::solver_milp_api()->get_int_info(m, id, value);
        };
    }
    kernel.set_milp_api(&wrapped);

    std::string error;
    auto module = zdl::host::Module::load(module_path, kernel, error);
    if (!module) return usage("cannot load module: " + error);

    for (const auto &[name, path] : libraries) {
        std::string copy = copies.copy(path, error);
        if (copy.empty()) return refuse(error);
        kernel.tables().map_library(name, copy);
    }
    int code = module->execute(kernel, statement);
    std::cout.flush();
    std::string list_fault;
    if (problems == 0 && code >= 1000) {
        say("the run loaded no problem; '" + mps_dir + "' is as it was");
    } else if (problems == 0) {
        list_fault = replace_earlier();
        if (!list_fault.empty()) say(list_fault);
    }
    if (unwritten > 0)
        say(std::to_string(unwritten) + " of " + std::to_string(problems) + " problems could not be written to '" +
            mps_dir + "'");
    if (!sync_fault.empty()) say(sync_fault);
    std::cerr << "return code " << code << std::endl;
    if (unwritten > 0 || !list_fault.empty() || !sync_fault.empty()) return 4;
    return code >= 1000 ? 2 : (code > 0 ? 1 : 0);
}
