#include "converter/Sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/sched.h>
#include <linux/sockios.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Landlock's ruleset as the kernel's ABI 6 knows it; the headers this is built against may
// stop at the first field. The kernel takes the size of the part its version knows.
struct RulesetAttributes {
    __u64 handledAccessFs;
    __u64 handledAccessNet;
    __u64 scoped;
};
constexpr __u64 kScopeAbstractUnixSocket = 1ULL << 0;
constexpr __u64 kScopeSignal = 1ULL << 1;

std::size_t RulesetSize(long abi) {
    if (abi >= 6) {
        return sizeof(RulesetAttributes);
    }
    return abi >= 4 ? offsetof(RulesetAttributes, scoped)
                    : offsetof(RulesetAttributes, handledAccessNet);
}

// Landlock's rights on files, as far as the kernel's version knows them.
__u64 HandledFileRights(long abi) {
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

// Reads of the source's folder tree and of the system's files; nothing written anywhere. From
// ABI 6 on, signals only within the child and no abstract UNIX socket outside it. Empty when
// all of it holds.
std::string RestrictFiles(const std::vector<std::string>& sourceFolders) {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        return "the sandbox is weaker on this kernel, which lacks Landlock: only GDAL's own "
               "reads are bounded to the raster's folder";
    }
    RulesetAttributes attributes{};
    attributes.handledAccessFs = HandledFileRights(abi);
    attributes.scoped = abi >= 6 ? kScopeSignal | kScopeAbstractUnixSocket : 0;
    const int ruleset =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, RulesetSize(abi), 0));
    if (ruleset < 0) {
        return std::string("Landlock refused a ruleset: ") + std::strerror(errno);
    }
    constexpr __u64 kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    bool added = true;
    for (const std::string& folder : sourceFolders) {
        added = AllowBeneath(ruleset, folder.c_str(), kRead) && added;
    }
    for (const char* system : SystemFolders) {
        added = AllowBeneath(ruleset, system, kRead | LANDLOCK_ACCESS_FS_EXECUTE) && added;
    }
    // Its own entries under /proc, which the C library and the sanitizers read (its maps).
    added = AllowBeneath(ruleset, "/proc/self", kRead) && added;
    const bool enforced = added && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    const int error = errno;
    ::close(ruleset);
    return enforced ? std::string() : std::string("Landlock: ") + std::strerror(error);
}

// When a rule applies to its call.
enum class When {
    Always,
    NotOwnProcess,  // the argument is not the child's own process id
    NoneOfBits,     // the argument has none of `value`'s bits
    Is,             // the argument's low 32 bits (an int or a command) equal `value`
};

struct SeccompRule {
    const char* call;
    int error;  // the call fails with it
    When when;
    unsigned argument;
    std::uint64_t value;
};

// Under AddressSanitizer, LeakSanitizer stops the world at exit from a task that clone makes
// with CLONE_VM | CLONE_UNTRACED and no CLONE_THREAD; refused, every exit of the child would
// end in a sanitizer's fatal error. A sanitized build lets that one shape through.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kCloneAllowed = CLONE_THREAD | CLONE_UNTRACED;
#else
constexpr std::uint64_t kCloneAllowed = CLONE_THREAD;
#endif

// Every call not named here is allowed; a call of another architecture, or an x32 call, ends
// the process. Each row says why.
constexpr SeccompRule kSeccompRules[] = {
    // No connection of any kind: no host, no local service, no descriptor passed in or out.
    {"socket", EACCES, When::Always, 0, 0},
    {"socketpair", EACCES, When::Always, 0, 0},
    // io_uring's rings would open sockets and files beside this filter.
    {"io_uring_setup", EACCES, When::Always, 0, 0},
    // Signals only to itself: glibc's raise and abort send with tgkill (and kill) to the
    // child's own pid; nothing in GDAL signals another process.
    {"kill", EPERM, When::NotOwnProcess, 0, 0},
    {"tgkill", EPERM, When::NotOwnProcess, 0, 0},
    {"rt_sigqueueinfo", EPERM, When::NotOwnProcess, 0, 0},
    {"rt_tgsigqueueinfo", EPERM, When::NotOwnProcess, 0, 0},
    {"tkill", EPERM, When::Always, 0, 0},  // names a thread of any process: glibc uses tgkill
    {"pidfd_open", EPERM, When::Always, 0, 0},
    {"pidfd_send_signal", EPERM, When::Always, 0, 0},
    // A file's owner is sent SIGIO (which ends a process) and SIGURG: any process could be.
    {"fcntl", EPERM, When::Is, 1, F_SETOWN},
    {"fcntl", EPERM, When::Is, 1, F_SETOWN_EX},
    {"ioctl", EPERM, When::Is, 1, FIOSETOWN},
    // No process: threads only (GDAL's workers). glibc makes threads with clone3, whose flags
    // lie in memory that the filter cannot read: ENOSYS sends glibc back to clone.
    {"fork", EPERM, When::Always, 0, 0},
    {"vfork", EPERM, When::Always, 0, 0},
    {"clone", EPERM, When::NoneOfBits, 0, kCloneAllowed},
    {"clone3", ENOSYS, When::Always, 0, 0},
    {"execve", EPERM, When::Always, 0, 0},
    {"execveat", EPERM, When::Always, 0, 0},
};

scmp_arg_cmp Condition(const SeccompRule& rule) {
    switch (rule.when) {
        case When::NotOwnProcess:
            // All 64 bits: a pid with other upper bits is not the child's own either.
            return SCMP_CMP64(rule.argument, SCMP_CMP_NE, static_cast<std::uint64_t>(::getpid()));
        case When::NoneOfBits:
            return SCMP_CMP64(rule.argument, SCMP_CMP_MASKED_EQ, rule.value, 0);
        case When::Is:
        case When::Always:
            break;
    }
    // The kernel reads a command of 32 bits whatever the upper bits hold.
    return SCMP_CMP64(rule.argument, SCMP_CMP_MASKED_EQ, 0xffffffffULL, rule.value);
}

// Empty when every rule is in place, else the first that is not.
std::string AddRules(scmp_filter_ctx filter) {
    for (const SeccompRule& rule : kSeccompRules) {
        const int call = seccomp_syscall_resolve_name(rule.call);
        if (call < 0) {
            continue;  // not a call of this architecture (fork and vfork on AArch64)
        }
        const scmp_arg_cmp condition = Condition(rule);
        const int added =
            rule.when == When::Always
                ? seccomp_rule_add(filter, SCMP_ACT_ERRNO(rule.error), call, 0)
                : seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(rule.error), call, 1, &condition);
        if (added != 0) {
            return std::string(rule.call) + ": " + std::strerror(-added);
        }
    }
    return {};
}

// Empty when the filter holds, else what failed.
std::string FilterCalls() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return "no seccomp filter could be made";
    }
    // A foreign architecture's call (and on x86-64 an x32 call) ends the process.
    std::string failed =
        seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0
            ? AddRules(filter)
            : std::string("foreign architectures");
    // Every thread that runs already takes the filter too.
    if (failed.empty() && seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) != 0) {
        failed = "every thread";
    }
    if (const int loaded = failed.empty() ? seccomp_load(filter) : 0; loaded != 0) {
        failed = std::string("loading: ") + std::strerror(-loaded);
    }
    seccomp_release(filter);
    return failed.empty() ? failed : "seccomp filter: " + failed;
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

SandboxState EnterSandbox(const std::vector<std::string>& sourceFolders) {
    SandboxState state;
    // Without this the kernel takes neither a filter nor a ruleset from an unprivileged process.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        state.gaps.emplace_back(std::string("no new privileges: ") + std::strerror(errno));
    }
    if (!BoundMemory()) {
        state.gaps.emplace_back(std::string("memory bound: ") + std::strerror(errno));
    }
    const std::string files = RestrictFiles(sourceFolders);
    state.kernelBoundsFiles = files.empty();
    if (!files.empty()) {
        state.gaps.push_back(files);
    }
    if (const std::string calls = FilterCalls(); !calls.empty()) {
        state.gaps.push_back(calls);
    }
    return state;
}

}  // namespace converter
