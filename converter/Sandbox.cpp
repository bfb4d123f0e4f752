#include "converter/Sandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>

// Rights of later kernels than the headers this is built against may know.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif

namespace converter {
namespace {

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the child's socket filter knows x86-64 and AArch64 only"
#endif

// Landlock's rights on files, as far as the kernel's version knows them.
__u64 HandledFileRights(int abi) {
    __u64 rights =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    }
    if (abi >= 5) {
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    }
    return rights;
}

bool AllowBeneath(int ruleset, const char* path, __u64 rights) {
    const int folder = ::open(path, O_PATH | O_CLOEXEC);
    if (folder < 0) {
        return errno == ENOENT;  // a system folder this machine does not have
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = folder;
    const long added =
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    ::close(folder);
    return added == 0;
}

// Reads of the source's folder tree and of the system's files; nothing written anywhere.
std::string RestrictFiles(const std::vector<std::string>& sourceFolders) {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        return "Landlock is not available: reads are bounded by the raster's own file list";
    }
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = HandledFileRights(static_cast<int>(abi));
    const int ruleset =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        return std::string("Landlock refused a ruleset: ") + std::strerror(errno);
    }
    constexpr __u64 kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    bool added = true;
    for (const std::string& folder : sourceFolders) {
        added = AllowBeneath(ruleset, folder.c_str(), kRead) && added;
    }
    for (const char* system : {"/usr", "/lib", "/lib64"}) {
        added = AllowBeneath(ruleset, system, kRead | LANDLOCK_ACCESS_FS_EXECUTE) && added;
    }
    // Its own entries under /proc, which the C library and the sanitizers read (its maps).
    added = AllowBeneath(ruleset, "/proc/self", kRead) && added;
    const bool enforced = added && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    const int error = errno;
    ::close(ruleset);
    return enforced ? std::string() : std::string("Landlock: ") + std::strerror(error);
}

// Every socket() fails with EACCES; so do io_uring's rings, which could open sockets
// beside the filter.
bool RefuseSockets() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
        // The x32 calls carry this bit: none are made here.
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

long long MappedBytes() {
    std::ifstream status("/proc/self/statm");
    long long pages = 0;
    status >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

bool BoundMemory() {
    const auto bound = static_cast<rlim_t>(MappedBytes() + SandboxMemoryBytes);
    const rlimit limit{bound, bound};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace

bool InsideFolder(const std::string& file, const std::string& folder) {
    if (folder == "/") {
        return !file.empty() && file[0] == '/';
    }
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

std::vector<std::string> EnterSandbox(const std::vector<std::string>& sourceFolders) {
    std::vector<std::string> missing;
    // Without this the kernel takes neither a filter nor a ruleset from an unprivileged process.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        missing.emplace_back(std::string("no new privileges: ") + std::strerror(errno));
    }
    if (!BoundMemory()) {
        missing.emplace_back(std::string("memory bound: ") + std::strerror(errno));
    }
    if (const std::string files = RestrictFiles(sourceFolders); !files.empty()) {
        missing.push_back(files);
    }
    if (!RefuseSockets()) {
        missing.emplace_back(std::string("socket filter: ") + std::strerror(errno));
    }
    return missing;
}

}  // namespace converter
