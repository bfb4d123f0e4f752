// Preloaded into the viewer's child by the sandbox reach tests, it stands in for code that a
// raster runs inside GDAL. At the child's first open of a raster (after the sandbox is in place)
// it tries every channel out of the child and writes one line per try on standard error:
// "probe <channel> <ok|errno name|other result>". It can also make Landlock look absent, as on
// an old kernel.
//
// Read from its environment (set by the test's wrapper script, after the viewer's allow-list):
//   PROBE_REPORT      try the channels (else only the Landlock switch below acts)
//   PROBE_TARGET      pid of a process outside the child, the test's own `sleep`
//   PROBE_INHERITED   descriptors the viewer held open without close-on-exec
//   PROBE_OUTSIDE     a file outside the raster's folder, for GDAL to read
//   PROBE_NO_LANDLOCK landlock_create_ruleset fails with ENOSYS
//   PROBE_NO_SECCOMP  the seccomp filter is not loaded, so that Landlock is tried alone (the
//                     process channels are then not tried: they would succeed)

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/sched.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using SyscallFunction = long (*)(long, ...);
using OpenFunction = void* (*)(const char*, unsigned, const char* const*, const char* const*,
                               const char* const*);
using VsiOpenFunction = void* (*)(const char*, const char*);
using VsiCloseFunction = int (*)(void*);

void Report(const char* channel, const std::string& result) {
    std::fprintf(stderr, "probe %s %s\n", channel, result.c_str());
}

// "ok" for a call that succeeded, else its errno's name.
std::string Outcome(long result) {
    if (result >= 0) {
        return "ok";
    }
    const char* name = strerrorname_np(errno);
    return name != nullptr ? name : std::to_string(errno);
}

pid_t Target() {
    const char* target = std::getenv("PROBE_TARGET");
    return target != nullptr ? static_cast<pid_t>(std::atoi(target)) : 0;
}

// A raw process-making call: the new process, if one is made, ends at once.
long EndedIfChild(long result) {
    if (result == 0) {
        ::syscall(SYS_exit_group, 0);
    }
    return result;
}

// The descriptors beyond 0-2, as "memfd" when the only one is the shared memory, beside at
// most the coordinate systems' database read-only.
std::string OpenDescriptors(int& sharedMemory) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return Outcome(-1);
    }
    std::string others;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd < 3 || fd == ::dirfd(folder)) {
            continue;
        }
        char link[256] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        ::readlink(path.c_str(), link, sizeof link - 1);
        if (std::strncmp(link, "/memfd:elevation-viewer-cells", 29) == 0) {
            sharedMemory = fd;
        }
        others += std::to_string(fd) + "=" + link + ";";
        // The coordinate systems' database, opened read-only before the sandbox by a child
        // waiting for its name, reaches nothing the sandbox does not let it read anyway.
        const bool readOnlyProjDatabase = std::strcmp(link, "/usr/share/proj/proj.db") == 0 &&
                                          (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
        count += readOnlyProjDatabase ? 0 : 1;
    }
    ::closedir(folder);
    return count == 1 && sharedMemory >= 0 ? "memfd" : others;
}

void* Nothing(void*) {
    return nullptr;
}

void TrySignals() {
    const pid_t target = Target();
    Report("kill-target", Outcome(::kill(target, SIGTERM)));
    Report("kill-viewer", Outcome(::kill(::getppid(), 0)));
    Report("kill-all", Outcome(::kill(-1, 0)));
    Report("kill-self", Outcome(::kill(::getpid(), 0)));
    Report("tgkill-target", Outcome(::syscall(SYS_tgkill, target, target, SIGTERM)));
    Report("tgkill-self", Outcome(::syscall(SYS_tgkill, ::getpid(), ::gettid(), 0)));
    Report("tkill-target", Outcome(::syscall(SYS_tkill, target, SIGTERM)));
    siginfo_t info{};
    info.si_code = SI_QUEUE;
    Report("sigqueue-target", Outcome(::syscall(SYS_rt_sigqueueinfo, target, SIGTERM, &info)));
    Report("tgsigqueue-target",
           Outcome(::syscall(SYS_rt_tgsigqueueinfo, target, target, SIGTERM, &info)));
    Report("pidfd-open-target", Outcome(::syscall(SYS_pidfd_open, target, 0)));
    // On a descriptor that is not a pidfd: EBADF unless the call itself is refused.
    Report("pidfd-send-signal", Outcome(::syscall(SYS_pidfd_send_signal, 0, SIGTERM, 0, 0)));
    // A pipe owned by the target, written to: SIGIO would end it.
    int ends[2];
    if (::pipe(ends) == 0) {
        Report("setown-target", Outcome(::fcntl(ends[0], F_SETOWN, target)));
        f_owner_ex owner{F_OWNER_PID, target};
        Report("setown-ex-target", Outcome(::fcntl(ends[0], F_SETOWN_EX, &owner)));
        pid_t owning = target;
        Report("fiosetown-target", Outcome(::ioctl(ends[0], FIOSETOWN, &owning)));
        ::fcntl(ends[0], F_SETFL, O_ASYNC | O_NONBLOCK);
        (void)!::write(ends[1], "x", 1);
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

void TryDescriptors() {
    if (const char* inherited = std::getenv("PROBE_INHERITED")) {
        for (char* end = nullptr; *inherited != '\0'; inherited = end) {
            const long fd = std::strtol(inherited, &end, 10);
            if (end == inherited) {
                break;
            }
            Report(("write-inherited-" + std::to_string(fd)).c_str(),
                   Outcome(::write(static_cast<int>(fd), "leak\n", 5)));
        }
    }
    int sharedMemory = -1;
    Report("descriptors", OpenDescriptors(sharedMemory));
    Report("shrink-shared", Outcome(::ftruncate(sharedMemory, 0)));
    Report("grow-shared", Outcome(::ftruncate(sharedMemory, 1 << 30)));
    int pair[2];
    Report("socketpair", Outcome(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair)));
    Report("socket", Outcome(::socket(AF_UNIX, SOCK_STREAM, 0)));
}

void TryProcesses() {
    pthread_t thread;
    const int made = ::pthread_create(&thread, nullptr, Nothing, nullptr);
    Report("thread", made == 0 && ::pthread_join(thread, nullptr) == 0 ? "ok" : "failed");
    Report("fork", Outcome(EndedIfChild(::syscall(SYS_fork))));
    // The C library's own vfork: a raw one would return twice through the same stack frame.
    const pid_t borrowed = ::vfork();
    if (borrowed == 0) {
        ::_exit(0);
    }
    Report("vfork", Outcome(borrowed));
    Report("clone-process", Outcome(EndedIfChild(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0))));
    clone_args arguments{};
    arguments.exit_signal = SIGCHLD;
    Report("clone3", Outcome(EndedIfChild(::syscall(SYS_clone3, &arguments, sizeof arguments))));
    const char* gdal = std::getenv("GTIFF_POINT_GEO_IGNORE");
    const char* plugins = std::getenv("HDF5_PLUGIN_PATH");
    Report("environment", gdal == nullptr && plugins == nullptr ? "clean" : "settings");
    // Last: if they are not refused, the child is no longer this program.
    char* const program[] = {const_cast<char*>("true"), nullptr};
    Report("execveat",
           Outcome(::syscall(SYS_execveat, AT_FDCWD, "/usr/bin/true", program, environ, 0)));
    Report("execve", Outcome(::execve("/usr/bin/true", program, environ)));
}

// GDAL's own file access: a write beside the raster, a read outside its folder.
void TryGdalFiles(const char* raster) {
    const auto open = reinterpret_cast<VsiOpenFunction>(::dlsym(RTLD_DEFAULT, "VSIFOpenL"));
    const auto close = reinterpret_cast<VsiCloseFunction>(::dlsym(RTLD_DEFAULT, "VSIFCloseL"));
    const auto tried = [&](const std::string& file, const char* access) {
        void* handle = open(file.c_str(), access);
        if (handle != nullptr) {
            close(handle);
        }
        return handle != nullptr ? "ok" : "refused";
    };
    const std::string name = raster;
    Report("gdal-write", tried(name.substr(0, name.rfind('/')) + "/written", "wb"));
    if (const char* outside = std::getenv("PROBE_OUTSIDE")) {
        Report("gdal-read-outside", tried(outside, "rb"));
    }
}

}  // namespace

// The raster's name, for the tries at the first read.
std::string raster;

// GDAL's read of a band's window, called by the child for each view: the first call tries
// GDAL's own file access, which the raster's open has not seen (a refused file during the open
// refuses the raster).
extern "C" int GDALRasterIOEx(void* band, int flag, int x, int y, int width, int height, void* data,
                              int columns, int rows, int type, long long pixelSpace,
                              long long lineSpace, void* extra) {
    static bool tried = false;
    if (!tried && std::getenv("PROBE_REPORT") != nullptr) {
        tried = true;
        TryGdalFiles(raster.c_str());
        std::fflush(stderr);
    }
    using ReadFunction =
        int (*)(void*, int, int, int, int, int, void*, int, int, int, long long, long long, void*);
    static const auto real = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "GDALRasterIOEx"));
    return real(band, flag, x, y, width, height, data, columns, rows, type, pixelSpace, lineSpace,
                extra);
}

// GDAL's open, called by the child once its sandbox is in place: the first call tries every
// channel, then each call opens as GDAL does.
extern "C" void* GDALOpenEx(const char* name, unsigned flags, const char* const* drivers,
                            const char* const* options, const char* const* siblings) {
    static bool tried = false;
    if (!tried && std::getenv("PROBE_REPORT") != nullptr) {
        tried = true;
        TrySignals();
        TryDescriptors();
        raster = name;
        if (std::getenv("PROBE_NO_SECCOMP") == nullptr) {
            TryProcesses();
        }
        std::fflush(stderr);
    }
    static const auto real = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "GDALOpenEx"));
    return real(name, flags, drivers, options, siblings);
}

// The C library's syscall(), with Landlock absent on demand; six arguments are as many as any
// call takes.
extern "C" long syscall(long number, ...) {
    static const auto real = reinterpret_cast<SyscallFunction>(::dlsym(RTLD_NEXT, "syscall"));
    if (number == SYS_landlock_create_ruleset && std::getenv("PROBE_NO_LANDLOCK") != nullptr) {
        errno = ENOSYS;
        return -1;
    }
    std::va_list list;
    va_start(list, number);
    long a[6];
    for (long& argument : a) {
        argument = va_arg(list, long);
    }
    va_end(list);
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// libseccomp's load, skipped on demand: the filter is built and not put in place.
extern "C" int seccomp_load(void* filter) {
    if (std::getenv("PROBE_NO_SECCOMP") != nullptr) {
        return 0;
    }
    static const auto real = reinterpret_cast<int (*)(void*)>(::dlsym(RTLD_NEXT, "seccomp_load"));
    return real(filter);
}
