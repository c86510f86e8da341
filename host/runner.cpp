/*
 * Loads the procedure module as a shared library and runs statements through it. Module::load
 * opens the library, checks the module's boundary record against this host, calls mcn_main once
 * with the kernel's control block, and follows the image-information record to the first procedure
 * record to take its eight-character name and its entry. Module::execute then gives each statement
 * to the kernel, calls that entry, and afterwards closes all tables before releasing the ending
 * signals. The free functions find the default module beside the program, spot a help flag, and
 * put into words why a --lib path or a module cannot be used.
 */
#include "runner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace zdl::host {

namespace {

// Returns the platform's handle as an opaque pointer, or null with error set; on POSIX the
// loader's own message is used when there is one.
void *open_library(const std::string &path, std::string &error)
{
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) error = "cannot load " + path;
    return reinterpret_cast<void *>(h);
#else
    // RTLD_LOCAL keeps the module's symbols to itself: a test process may hold
    // module code of its own as well.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        error = e ? e : ("cannot load " + path);
    }
    return h;
#endif
}

// Null when the library exports no such name; every caller checks for that.
void *find_symbol(void *handle, const char *name)
{
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void close_library(void *handle)
{
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// Copies the bytes out rather than casting the pointer, so a word at an offset that is not aligned
// for T is still read without undefined behaviour.
template <typename T>
T read_word(const unsigned char *base, size_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

// The program's own file. Called through PATH or a link, argv[0] names
// neither the folder the program lies in nor, for a bare name, any folder.
std::string own_file(const char *argv0)
{
#if defined(__linux__)
    // readlink writes no terminating NUL, so the length it returns bounds the string; when /proc
    // cannot be read, argv[0] is used instead.
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
#endif
    std::string self(argv0 ? argv0 : "");
    // A bare name was found through PATH and names no folder, so the result is empty and the
    // caller falls back to the current folder.
    if (self.find('/') == std::string::npos) return "";
#if !defined(_WIN32)
    char *resolved = realpath(self.c_str(), nullptr);
    // When the path cannot be resolved, argv[0] is returned as given.
    if (!resolved) return self;
    std::string real(resolved);
    std::free(resolved);
    return real;
#else
    return self;
#endif
}

}  // namespace

// For example, a file at /opt/z/bin/zandrel-run gives /opt/z/bin/libzandrel.so, and an empty
// result from own_file gives ./libzandrel.so.
std::string default_module_path(const char *argv0)
{
    std::string self = own_file(argv0);
    size_t slash = self.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    return dir + "/libzandrel.so";
}

bool help_asked(int argc, char **argv, std::initializer_list<const char *> value_flags)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
        for (const char *flag : value_flags)
            if (std::strcmp(argv[i], flag) == 0) {
                // Skips the value word, so "--log -h" is not taken as a help request.
                ++i;
                break;
            }
    }
    return false;
}

std::string library_file_problem(const std::string &path)
{
    struct stat st {};
    // stat follows links, so a link to a regular file passes; errno is read straight after stat,
    // before any other call can change it.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return "library file '" + path + "' does not exist";
        return "library file '" + path + "' cannot be used: " + std::strerror(errno);
    }
    if (S_ISREG(st.st_mode)) return "";
    const char *what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
#if defined(S_ISSOCK)
                       : S_ISSOCK(st.st_mode) ? "a socket"
#endif
                                              : "something other than a regular file";
    return "library '" + path + "' is " + what + ", not a library file";
}

std::string boundary_mismatch(const zdl_boundary &module)
{
    // Both the version and the size of the kernel record must match this host's; either one
    // differing gives the explanation below.
    if (module.version == ZDL_HOST_API_VERSION && module.kernel_size == sizeof(zdl_kernel)) return "";
    return "the module was built for boundary version " + std::to_string(module.version) + " with a kernel record of " +
           std::to_string(module.kernel_size) + " bytes; this host has version " +
           std::to_string(ZDL_HOST_API_VERSION) + " with " + std::to_string(sizeof(zdl_kernel)) +
           " bytes. Build the module and the host from the same sources.";
}

Module::~Module()
{
    // The handle is null only when opening failed, and in that case there is nothing to close.
    if (handle_) close_library(handle_);
}

std::unique_ptr<Module> Module::load(const std::string &path, Kernel &kernel, std::string &error)
{
    // Held in a unique_ptr from the start, so each failed check below returns null and the
    // destructor closes the library that was opened.
    std::unique_ptr<Module> m(new Module());
    m->handle_ = open_library(path, error);
    if (!m->handle_) return nullptr;

    auto *boundary = static_cast<const zdl_boundary *>(find_symbol(m->handle_, "zdl_module_boundary"));
    if (!boundary) {
        error = path + " does not say which boundary version it was built for (no zdl_module_boundary)";
        return nullptr;
    }
    std::string mismatch = boundary_mismatch(*boundary);
    if (!mismatch.empty()) {
        error = path + ": " + mismatch;
        return nullptr;
    }
    auto mcn_main = reinterpret_cast<zdl_mcn_main_fn>(find_symbol(m->handle_, "mcn_main"));
    if (!mcn_main) {
        error = path + " does not export mcn_main";
        return nullptr;
    }
    // The record must begin with the bytes of ZDL_IMAGE_KEY before any offset in it is followed.
    auto *info = static_cast<const unsigned char *>(mcn_main(kernel.control_block(), nullptr));
    if (!info || std::memcmp(info, ZDL_IMAGE_KEY, sizeof(ZDL_IMAGE_KEY)) != 0) {
        error = path + ": mcn_main did not return an image-information record";
        return nullptr;
    }
    // The image record leads to the procedure list, whose first word is the
    // procedure record; the name and the entry sit at fixed offsets in it.
    auto *pcns = read_word<const unsigned char *>(info, ZDL_IMAGE_PCNS_OFFSET);
    const unsigned char *pcn = pcns ? read_word<const unsigned char *>(pcns, 0) : nullptr;
    if (!pcn) {
        error = path + ": the module lists no procedure";
        return nullptr;
    }
    // The record's eight name bytes carry no terminator, so name_ gets one of its own at index 8.
    std::memcpy(m->name_, pcn + ZDL_PROC_NAME_OFFSET, 8);
    m->name_[8] = 0;
    m->entry_ = read_word<zdl_entry_fn>(pcn, ZDL_PROC_ENTRY_OFFSET);
    if (!m->entry_) {
        error = path + ": the procedure record has no entry";
        return nullptr;
    }
    return m;
}

int Module::execute(Kernel &kernel, const std::string &statement)
{
    // The order matters: the tables are closed before the ending signals are released. A procedure
    // that never exits through the kernel yields return code 0.
    kernel.begin_statement(statement);
    entry_();
    int code = kernel.exited() ? kernel.exit_code() : 0;
    kernel.tables().close_all();
    kernel.release_ending_signals();
    return code;
}

}  // namespace zdl::host
