/*
 * Installs signal and terminate handlers that write a plain-text crash report and then let the
 * signal end the process. install() copies the setup strings into fixed global buffers, warms the
 * unwinder, gives the calling thread an alternate stack and registers onCrash for each signal in
 * kSignals. onTerminate only records a description of the exception in flight and aborts, so the
 * SIGABRT path writes that report too. onCrash lets the first crashing thread through via
 * gReporter; writeReport then opens a new file, reads /proc/self/maps into gMaps and writes the
 * header, signal, time, registers, frames, executable modules and raw stack through an Out buffer,
 * then copies the log's tail beside it.
 */
#include "report/crash_handler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

// The initial stack pointer of the main thread: above it lie argv, the environment and the
// auxiliary vector, which a raw stack must never show.
extern "C" void* __libc_stack_end;

namespace vantrel::CrashHandler {

namespace {

// Room for each path including its terminating NUL; copyText cuts a longer folder or log path, and
// PathText drops a part that would not fit.
constexpr std::size_t kPathMax = 4096;
constexpr std::size_t kHeaderMax = 8192;
// 1 MiB for /proc/self/maps; a longer map is cut there, and frames in modules past the cut are
// written without a module.
constexpr std::size_t kMapsMax = 1 << 20;
constexpr std::size_t kExceptionMax = 2048;
// At most this many bytes of stack above the stack pointer are dumped: 512 words on a 64-bit
// target.
constexpr std::uintptr_t kRawStackBytes = 4096;
constexpr int kMaxFrames = 64;
// Size of each thread's alternate signal stack, mapped by prepareThread; the handler's locals,
// such as Out's 1 KiB buffer and the 64 frame pointers, live on it.
constexpr std::size_t kAltStackSize = 64 * 1024;
// Only the last 64 KiB of the program log is copied beside the report.
constexpr off_t kLogTailBytes = 64 * 1024;
// Each of these gets onCrash; endWith restores the default action only for the one received.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Filled at start-up; read-only while a crash is reported.
char gFolder[kPathMax];
char gHeader[kHeaderMax];
char gLog[kPathMax];
// The module map, read at the crash; too big for the alternate stack.
char gMaps[kMapsMax];
// The exception that reached std::terminate, described before it aborts.
char gException[kExceptionMax];
// Stored only after gException is complete, so the handler never prints a half-written
// description.
std::atomic<bool> gHaveException{false};
// The thread that reports; 0 while none does.
std::atomic<pid_t> gReporter{0};

// Copies at most `room - 1` bytes and always terminates, so `room` must be at least 1; a null
// `from` gives an empty string. Example: room 4 and "abcdef" give "abc".
void copyText(char* to, std::size_t room, const char* from) {
    std::size_t n = from ? std::strlen(from) : 0;
    if (n >= room) n = room - 1;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}

// `value` in decimal, at least `width` digits, into `out` (room for 24); returns the length.
std::size_t decimal(char* out, unsigned long long value, int width) {
    // Digits come out least significant first and are reversed into `out`; the do-while gives "0"
    // for zero. Example: value 7, width 3 gives reversed "700", written "007", length 3. Padding
    // stops at 24 digits.
    char reversed[24];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width && n < 24)
        reversed[n++] = '0';
    std::size_t length = 0;
    while (n > 0)
        out[length++] = reversed[--n];
    return length;
}

// Output through a buffer on the handler's stack, formatted by hand.
class Out {
public:
    // Text collects in a 1 KiB buffer and reaches fd_ on each fill and in the destructor, so a
    // report section is complete in the file once its Out goes out of scope.
    explicit Out(int fd) : fd_(fd) {}
    ~Out() { flush(); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    // Flushes each time the buffer fills, so a text of any length goes out in order without
    // allocating.
    Out& put(const char* text, std::size_t length) {
        while (length > 0) {
            if (used_ == sizeof buffer_) flush();
            std::size_t n = sizeof buffer_ - used_;
            if (n > length) n = length;
            std::memcpy(buffer_ + used_, text, n);
            used_ += n;
            text += n;
            length -= n;
        }
        return *this;
    }
    Out& str(const char* text) { return put(text, std::strlen(text)); }
    Out& ch(char c) { return put(&c, 1); }
    Out& dec(unsigned long long value, int width = 0) {
        char digits[24];
        return put(digits, decimal(digits, value, width));
    }
    Out& sdec(long long value) {
        if (value < 0) {
            ch('-');
            // Negating in unsigned arithmetic also handles the smallest long long:
            // -9223372036854775808 prints as 9223372036854775808 after the '-'.
            return dec(0ULL - static_cast<unsigned long long>(value));
        }
        return dec(static_cast<unsigned long long>(value));
    }
    // Writes exactly `width` low nibbles, zero-padded, after "0x"; the default is every digit of a
    // pointer (16 on a 64-bit target) and higher digits are dropped. Example: hex(0x1f, 4) gives
    // "0x001f".
    Out& hex(std::uintptr_t value, int width = 2 * sizeof(std::uintptr_t)) {
        char digits[2 * sizeof(std::uintptr_t)];
        for (int i = width - 1; i >= 0; --i) {
            digits[i] = "0123456789abcdef"[value & 15];
            value >>= 4;
        }
        str("0x");
        return put(digits, static_cast<std::size_t>(width));
    }
    // Without leading zeros, as addr2line takes offsets.
    Out& shortHex(std::uintptr_t value) {
        // The smallest width holding every set nibble, at least 1: 0x1a30 gives 4 digits,
        // "0x1a30"; 0 gives "0x0".
        int width = 1;
        while (width < static_cast<int>(2 * sizeof value) && (value >> (4 * width)) != 0)
            ++width;
        return hex(value, width);
    }

private:
    // Stops at the first failed or empty write and drops what is left; used_ is reset either way,
    // so later output still goes out.
    void flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

    int fd_;
    char buffer_[1024];
    std::size_t used_ = 0;
};

// A path written into a fixed buffer.
class PathText {
public:
    // A part that does not fit whole is dropped rather than cut; the text stays terminated either
    // way.
    PathText& add(const char* text) {
        const std::size_t n = std::strlen(text);
        if (used_ + n < sizeof text_) {
            std::memcpy(text_ + used_, text, n);
            used_ += n;
        }
        text_[used_] = '\0';
        return *this;
    }
    const char* c_str() const { return text_; }
    // Replaces the last `n` characters.
    void chop(std::size_t n) {
        // Chopping more than is held leaves an empty path.
        used_ = n > used_ ? 0 : used_ - n;
        text_[used_] = '\0';
    }

private:
    char text_[kPathMax]{};
    std::size_t used_ = 0;
};

// A UTC date and time of day; month runs 1-12 and day 1-31.
struct CivilTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar.
CivilTime civilTime(long long epochSeconds) {
    // Floor division into days and seconds of the day: C++ truncates toward zero, so a negative
    // remainder borrows a day. Example: -1 gives day -1, second 86399.
    long long days = epochSeconds / 86400;
    long long seconds = epochSeconds % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Counts days from 0000-03-01 so that each year starts in March and a leap day is its last
    // day; eras are 400-year blocks of 146097 days, floored for negative days.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Example, epochSeconds 0: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // monthIndex 10, day 1, month 1, year 369 + 1600 + 1 = 1970.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // monthIndex 0 is March; 10 and 11 are January and February, which belong to the next calendar
    // year, hence the `month <= 2` added to the year.
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
    return {year,
            month,
            day,
            static_cast<unsigned>(seconds / 3600),
            static_cast<unsigned>(seconds / 60 % 60),
            static_cast<unsigned>(seconds % 60)};
}

// Names just the signals in kSignals; any other prints as "signal".
const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// ---- the module map -----------------------------------------------------------------------

struct Mapping {
    // perms and path point into gMaps and are not terminated: perms is read within its line, path
    // only up to pathLength.
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t offset = 0;
    const char* perms = "";
    const char* path = "";
    std::size_t pathLength = 0;
};

// Bytes of gMaps filled by the last readMaps; forEachMapping reads only these.
std::size_t gMapsLength = 0;

// Reads the map at crash time, so modules loaded after install() appear. One byte is kept for the
// terminator; an unreadable file leaves an empty map, and frames then carry no module.
void readMaps() {
    gMapsLength = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (gMapsLength < kMapsMax - 1) {
        const ssize_t n = ::read(fd, gMaps + gMapsLength, kMapsMax - 1 - gMapsLength);
        if (n <= 0) break;
        gMapsLength += static_cast<std::size_t>(n);
    }
    ::close(fd);
    gMaps[gMapsLength] = '\0';
}

// Reads lowercase hex digits, leaving `p` at the first other character; no digit gives 0.
std::uintptr_t parseHex(const char*& p, const char* end) {
    std::uintptr_t value = 0;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = value * 16 + static_cast<std::uintptr_t>(digit);
        ++p;
    }
    return value;
}

// Skips the current field and the blanks after it.
void skipField(const char*& p, const char* end) {
    while (p < end && *p != ' ')
        ++p;
    while (p < end && *p == ' ')
        ++p;
}

// One line of the map: "start-end perms offset dev inode   path".
bool parseMapping(const char* line, const char* end, Mapping* m) {
    // Only a missing '-' after the start rejects a line. An anonymous mapping gets pathLength 0; a
    // path runs to the end of the line, spaces included.
    const char* p = line;
    m->start = parseHex(p, end);
    if (p >= end || *p != '-') return false;
    ++p;
    m->end = parseHex(p, end);
    while (p < end && *p == ' ')
        ++p;
    m->perms = p;
    skipField(p, end);
    m->offset = parseHex(p, end);
    while (p < end && *p == ' ')
        ++p;
    skipField(p, end);  // device
    skipField(p, end);  // inode
    m->path = p;
    m->pathLength = static_cast<std::size_t>(end - p);
    return true;
}

// Calls `each(mapping, line, lineLength)` for every line until it returns true.
template <typename Each>
bool forEachMapping(Each each) {
    // A last line without a newline still counts; `line` then steps past `last` and the loop ends.
    const char* line = gMaps;
    const char* const last = gMaps + gMapsLength;
    while (line < last) {
        const char* end = static_cast<const char*>(std::memchr(line, '\n', last - line));
        if (!end) end = last;
        Mapping m;
        if (parseMapping(line, end, &m) && each(m, line, static_cast<std::size_t>(end - line)))
            return true;
        line = end + 1;
    }
    return false;
}

// Takes the first mapping with start <= address < end.
bool findMapping(std::uintptr_t address, Mapping* found) {
    return forEachMapping([&](const Mapping& m, const char*, std::size_t) {
        if (address < m.start || address >= m.end) return false;
        *found = m;
        return true;
    });
}

// ---- the report ---------------------------------------------------------------------------

struct Context {
    // Program counter and stack pointer of the interrupted code; both stay 0 without a context or
    // on a target other than x86-64 and AArch64.
    std::uintptr_t pc = 0;
    std::uintptr_t sp = 0;
};

Context contextOf(const void* uc) {
    Context c;
    const auto* context = static_cast<const ucontext_t*>(uc);
    if (!context) return c;
#if defined(__x86_64__)
    c.pc = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    c.sp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    c.pc = static_cast<std::uintptr_t>(context->uc_mcontext.pc);
    c.sp = static_cast<std::uintptr_t>(context->uc_mcontext.sp);
#endif
    return c;
}

// Four registers per line on x86-64; AArch64 prints X0-X30 four per line, then SP, PC and PSTATE;
// other targets get only the heading.
void writeRegisters(Out& out, const void* uc) {
    out.str("Registers\n");
    const auto* context = static_cast<const ucontext_t*>(uc);
    if (!context) return;
#if defined(__x86_64__)
    static const struct {
        const char* name;
        int index;
    } kRegisters[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
        {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP},
        {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
        {"RIP", REG_RIP}, {"EFL", REG_EFL}, {"ERR", REG_ERR}, {"TRAPNO", REG_TRAPNO},
        {"CR2", REG_CR2},
    };
    int column = 0;
    for (const auto& r : kRegisters) {
        if (column > 0) out.ch(column % 4 == 0 ? '\n' : ' ');
        ++column;
        out.str(r.name).ch('=');
        out.hex(static_cast<std::uintptr_t>(context->uc_mcontext.gregs[r.index]));
    }
    out.ch('\n');
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out.ch('X').dec(static_cast<unsigned>(i)).ch('=').hex(context->uc_mcontext.regs[i]);
        out.ch((i + 1) % 4 == 0 ? '\n' : ' ');
    }
    out.str("SP=").hex(context->uc_mcontext.sp).str(" PC=").hex(context->uc_mcontext.pc);
    out.str(" PSTATE=").hex(context->uc_mcontext.pstate).ch('\n');
#endif
}

// Example: 0x7f0000001234 in a mapping starting at 0x7f0000001000 with file offset 0x2000 is
// written "path+0x2234", its offset in the file. An address in no mapping, or in an anonymous one,
// gets no module.
void writeFrame(Out& out, int number, std::uintptr_t address) {
    out.ch('#').dec(static_cast<unsigned>(number), 2).ch(' ').hex(address);
    Mapping m;
    if (findMapping(address, &m) && m.pathLength > 0) {
        out.ch(' ').put(m.path, m.pathLength).ch('+').shortHex(address - m.start + m.offset);
    }
    out.ch('\n');
}

void writeFrames(Out& out, std::uintptr_t pc) {
    out.str("Stack\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // The first frames are the handler's own; the interrupted code starts at the fault.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == pc) {
            first = i;
            break;
        }
    }
    int number = 0;
    // When the pc is not among the frames it becomes frame #00, and every collected frame follows,
    // the handler's own included.
    if (first == 0 && pc != 0) writeFrame(out, number++, pc);
    for (int i = first; i < count; ++i)
        writeFrame(out, number++, reinterpret_cast<std::uintptr_t>(frames[i]));
}

void writeModules(Out& out) {
    out.str("Modules\n");
    forEachMapping([&](const Mapping& m, const char* line, std::size_t length) {
        // perms reads like "r-xp"; its third character marks the executable mappings, which are
        // the modules.
        if (m.perms[2] == 'x') out.put(line, length).ch('\n');
        return false;
    });
}

// Reads the stack as raw words, the guard zones an address sanitizer keeps in it too.
__attribute__((no_sanitize_address)) void writeRawStack(Out& out, std::uintptr_t sp,
                                                        bool mainThread) {
    Mapping stack;
    // Reads only inside the mapping that holds sp, and only when that mapping is readable.
    if (!findMapping(sp, &stack) || stack.perms[0] != 'r') {
        out.str(kRawStackHeading).hex(sp).str(": not readable\n");
        return;
    }
    std::uintptr_t end = stack.end;
    // Caps the dump at kRawStackBytes above sp; on the main thread it also stops at
    // __libc_stack_end.
    if (end - sp > kRawStackBytes) end = sp + kRawStackBytes;
    const auto ceiling = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    if (mainThread && ceiling > sp && ceiling < end) end = ceiling;
    // Rounds sp down to a word, so each read is aligned: 0x...1003 becomes 0x...1000 on a 64-bit
    // target.
    sp &= ~static_cast<std::uintptr_t>(sizeof(std::uintptr_t) - 1);
    out.str(kRawStackHeading).hex(sp).str(" - ").hex(end).ch('\n');
    for (std::uintptr_t a = sp; a + sizeof(std::uintptr_t) <= end; a += sizeof(std::uintptr_t)) {
        const std::uintptr_t word = *reinterpret_cast<const volatile std::uintptr_t*>(a);
        out.hex(a).str(": ").hex(word).ch('\n');
    }
}

// Copies at most the last kLogTailBytes into a file named like the report but ending ".log", so
// reportPath must end in ".txt" as reportName's names do; "crash-19700101-000000-42.txt" gives
// "crash-19700101-000000-42.log". O_EXCL skips the copy if that file exists.
void copyLogTail(const char* reportPath) {
    if (gLog[0] == '\0') return;
    const int from = ::open(gLog, O_RDONLY | O_CLOEXEC);
    if (from < 0) return;
    struct stat status;
    if (::fstat(from, &status) != 0) {
        ::close(from);
        return;
    }
    // A shorter log is copied whole from its start.
    if (status.st_size > kLogTailBytes) ::lseek(from, status.st_size - kLogTailBytes, SEEK_SET);
    PathText path;
    path.add(reportPath);
    path.chop(4);  // ".txt"
    path.add(".log");
    const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(from, buffer, sizeof buffer)) > 0) {
            ssize_t done = 0;
            while (done < n) {
                const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (w <= 0) break;
                done += w;
            }
        }
        ::close(to);
    }
    ::close(from);
}

void writeReport(int signal, const siginfo_t* info, const void* uc) {
    const pid_t pid = ::getpid();
    const auto tid = static_cast<pid_t>(::syscall(SYS_gettid));
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);

    char name[64];
    reportName(name, now.tv_sec, pid);
    PathText path;
    path.add(gFolder).add(name);
    // O_EXCL never overwrites, so a second crash of the same pid in the same second, or a missing
    // folder, writes no report; 0600 keeps the file to its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The map is read after the file opens and before any output, since frames, modules and the
    // raw stack all look it up.
    readMaps();
    const Context context = contextOf(uc);
    {
        // The block ends Out's life, flushing its buffer, before fsync and close.
        Out out(fd);
        out.str("Exception\n").str(gHeader);
        out.str("Signal: ").str(signalName(signal)).str(" (").dec(static_cast<unsigned>(signal));
        out.str("), code ").sdec(info ? info->si_code : 0);
        // An si_code of 0 or below marks a signal sent by a process (kill, sigqueue, tgkill)
        // rather than the kernel; si_pid then names the sender.
        if (info && info->si_code <= 0 && info->si_pid != 0)
            out.str(", sent by process ").dec(static_cast<unsigned>(info->si_pid));
        out.ch('\n');
        out.str("Address: ").hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
        out.ch('\n');
        out.str("Process: ").dec(static_cast<unsigned>(pid)).str(", thread ");
        // The main thread's tid equals the pid; the same test tells writeRawStack to stop at
        // __libc_stack_end.
        out.dec(static_cast<unsigned>(tid)).str(tid == pid ? " (main)\n" : "\n");
        const CivilTime t = civilTime(now.tv_sec);
        out.str("Time: ").sdec(t.year).ch('-').dec(t.month, 2).ch('-').dec(t.day, 2).ch(' ');
        out.dec(t.hour, 2).ch(':').dec(t.minute, 2).ch(':').dec(t.second, 2);
        out.str(" UTC (").sdec(now.tv_sec).str(")\n");
        // Set by onTerminate before it aborts, so only a report following std::terminate carries
        // this line.
        if (gHaveException.load()) out.str("Uncaught exception: ").str(gException).ch('\n');
        writeRegisters(out, uc);
        writeFrames(out, context.pc);
        writeModules(out);
        writeRawStack(out, context.sp, tid == pid);
    }
    ::fsync(fd);
    ::close(fd);
    // The log is copied after the report is synced and closed, so a failure there cannot cost the
    // report.
    copyLogTail(path.c_str());
}

// Lets the signal end the process as it would have without the handler.
void endWith(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Pending until the handler returns: a fault then happens again under the default
    // action, and a signal sent by another process arrives once more.
    ::raise(signal);
}

void onCrash(int signal, siginfo_t* info, void* context) {
    // gReporter moves from 0 to this thread's id just once per process, so at most one report is
    // written.
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t reporter = 0;
    if (!gReporter.compare_exchange_strong(reporter, self)) {
        // A fault while reporting ends the process at once; another thread's crash waits for
        // the first report, which ends the process.
        if (reporter == self) {
            endWith(signal);
            return;
        }
        // The loop never returns, so this thread never runs its faulting instruction again.
        for (;;) {
            struct timespec second {
                1, 0
            };
            ::nanosleep(&second, nullptr);
        }
    }
    writeReport(signal, info, context);
    endWith(signal);
}

// Describes the exception in flight, then aborts: the SIGABRT handler writes the report.
[[noreturn]] void onTerminate() {
    // Null when no exception is being handled, as for a direct std::terminate call; then only the
    // abort follows.
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = -1;
        // status 0 means demangling worked; otherwise the mangled name is kept. Example:
        // "St13runtime_error" becomes "std::runtime_error".
        char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        copyText(gException, kExceptionMax, status == 0 && readable ? readable : type->name());
        std::free(readable);
        // Rethrowing the current exception is the way to reach what(); a type not derived from
        // std::exception keeps just its name.
        try {
            throw;
        } catch (const std::exception& e) {
            // The text reads "type: what", cut to kExceptionMax - 1 bytes.
            const std::size_t used = std::strlen(gException);
            copyText(gException + used, kExceptionMax - used, ": ");
            copyText(gException + used + 2, kExceptionMax - used - 2, e.what());
        } catch (...) {
        }
        gHaveException.store(true);
    }
    std::abort();
}

}  // namespace

// Example: epochSeconds 0 and pid 42 give "crash-19700101-000000-42.txt"; the time is UTC, as on
// the report's Time line.
void reportName(char* out, long long epochSeconds, long pid) {
    std::size_t used = 0;
    auto put = [&](const char* text) {
        const std::size_t n = std::strlen(text);
        std::memcpy(out + used, text, n);
        used += n;
    };
    auto number = [&](unsigned long long value, int width) {
        used += decimal(out + used, value, width);
    };
    const CivilTime t = civilTime(epochSeconds);
    put("crash-");
    number(static_cast<unsigned long long>(t.year), 4);
    number(t.month, 2);
    number(t.day, 2);
    put("-");
    number(t.hour, 2);
    number(t.minute, 2);
    number(t.second, 2);
    put("-");
    number(static_cast<unsigned long long>(pid), 1);
    put(".txt");
    out[used] = '\0';
}

// Each thread needs its own alternate stack; without one SA_ONSTACK has no effect there and the
// handler would run on an overflowed stack. If sigaltstack refuses, the mapping is released and
// the thread goes on without one.
void prepareThread() {
    void* stack = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return;
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = kAltStackSize;
    if (::sigaltstack(&alternate, nullptr) != 0) ::munmap(stack, kAltStackSize);
}

bool install(const Setup& setup) {
    // The strings are copied on every call, before the guard, so a later call changes folder,
    // header and log while the handlers stay installed.
    copyText(gFolder, kPathMax, setup.folder);
    copyText(gHeader, kHeaderMax, setup.header);
    copyText(gLog, kPathMax, setup.programLog);
    static bool installed = false;
    // A later call returns true without installing again, whatever the first call returned.
    if (installed) return true;
    installed = true;

    // The first backtrace loads the unwinder, which allocates: never in the handler.
    void* warmUp[4];
    backtrace(warmUp, 4);
    prepareThread();
    std::set_terminate(onTerminate);
    bool ok = true;
    for (int signal : kSignals) {
        struct sigaction action {};
        action.sa_sigaction = onCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        // With `ok` on the right every signal is tried even after one fails; the result is false
        // if any failed.
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    return ok;
}

}  // namespace vantrel::CrashHandler
