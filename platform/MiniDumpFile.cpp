/*
 * Writes a minidump of the running process to an open descriptor. prepare maps one large buffer
 * and gathers the system facts ahead of time. write then reads /proc/self into that buffer,
 * derives the threads, the stack range and the modules from it, streams the parts through Out
 * while noting where each begins, and finally seeks back to fill in the header and the directory.
 * Without a successful prepare, write fails with ENOMEM. Dumps share the buffer, so a busy flag
 * admits one at a time, and a dump makes no heap allocation of its own.
 */
#include "platform/MiniDumpFile.h"

#include "platform/ModulePath.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

namespace {

// Format constants of the minidump format as Windows, Breakpad and Crashpad write it.
constexpr uint32_t kSignature = 0x504d444d; // "MDMP"
constexpr uint32_t kVersion = 0xa793;
enum StreamType : uint32_t
{
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
    kLinuxProcStatusStream = 0x47670004,
    kLinuxCmdLineStream = 0x47670006,
    kLinuxAuxvStream = 0x47670008,
    kLinuxMapsStream = 0x47670009,
};
// Must equal the number of directory entries write adds: the space for the directory is reserved
// before the first stream and the local directory array has this size. A new stream needs a higher
// count here.
constexpr uint32_t kStreamCount = 9;
// This and the sizes below count the bytes write emits field by field, not the size of a C++
// struct. A thread entry, for instance, is four 32-bit values, two 64-bit ones and four more
// 32-bit ones: 16 + 16 + 16 = 48. Changing a field in write means changing its size here.
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirectoryEntrySize = 12;
constexpr uint32_t kSystemInfoSize = 56;
constexpr uint32_t kThreadEntrySize = 48;
constexpr uint32_t kModuleEntrySize = 108;
constexpr uint32_t kMemoryDescriptorSize = 16;
constexpr uint32_t kExceptionStreamSize = 168;
constexpr uint32_t kPlatformLinux = 0x8201;
constexpr uint32_t kCvElfBuildId = 0x4270454c; // "BpEL" followed by the build id's bytes

#if defined(__x86_64__)
constexpr uint16_t kProcessorArchitecture = 9; // AMD64
constexpr uint32_t kContextSize = 1232;
constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextFull = kContextAmd64 | 0x1 | 0x2 | 0x4 | 0x8; // control, integer, segments, float
#elif defined(__aarch64__)
constexpr uint16_t kProcessorArchitecture = 12; // ARM64
constexpr uint32_t kContextSize = 912;
constexpr uint32_t kContextArm64 = 0x00400000;
constexpr uint32_t kContextFull = kContextArm64 | 0x1 | 0x2 | 0x4; // control, integer, float
#else
// A size of 0 marks a processor without a register layout; write refuses it with ENOSYS before it
// touches any buffer.
constexpr uint16_t kProcessorArchitecture = 0xffff;
constexpr uint32_t kContextSize = 0;
#endif

// Upper bound of the stack bytes kept for the crashing thread, counted from the low end, so the
// innermost frames survive when the stack is deeper.
constexpr size_t kStackCopy = 32 * 1024;
// On x86-64 a function may keep live data in the 128 bytes below the stack pointer without moving
// it, so the copy starts that much lower.
constexpr size_t kRedZone = 128;
constexpr size_t kMaxModules = 1024;
constexpr size_t kMaxThreads = 2048;
constexpr size_t kMaxBuildId = 32;
// Text beyond a capacity is cut off, not refused. For the maps this means that modules in the lost
// part are missing from the list.
constexpr size_t kMapsCapacity = 2 * 1024 * 1024;
constexpr size_t kTextCapacity = 64 * 1024;
constexpr size_t kAuxvCapacity = 8 * 1024;
constexpr size_t kDirentsCapacity = 16 * 1024;
constexpr size_t kNoteCapacity = 4 * 1024;
constexpr size_t kOutCapacity = 8 * 1024;

// One file mapped into the process. The path points into Scratch::maps, so an entry is valid only
// until the next dump reads the maps again.
struct Module
{
    uint64_t base;
    uint64_t end;
    const char* path; // inside the maps text, not terminated
    uint32_t pathLength;
    uint32_t nameUnits; // UTF-16 code units of the path
    uint8_t buildId[kMaxBuildId];
    uint32_t buildIdLength;
    bool executable;
};

// Everything the crash path needs, mapped once at set-up.
struct Scratch
{
    // The sizes of the text buffers ahead of dirents are multiples of 8 and the mapping starts on
    // a page, so directory records can be read in place as structs. Keep that alignment when
    // fields are added or moved.
    char maps[kMapsCapacity];
    char status[kTextCapacity];
    char cmdline[kTextCapacity];
    char auxv[kAuxvCapacity];
    char dirents[kDirentsCapacity];
    uint8_t note[kNoteCapacity];
    // Has two uses, one after the other: the path buffer while modules are collected, then the
    // output buffer of Out.
    uint8_t out[kOutCapacity];
    // An array cannot have zero elements, hence 8 bytes where there is no register layout.
    uint8_t context[kContextSize > 0 ? kContextSize : 8];
    // Never written: an anonymous mapping starts as zeros. Its 4096 bytes are the largest piece
    // that Out::zeros and Out::memory take from it at once.
    uint8_t zeros[4096];
    Module modules[kMaxModules];
    int threads[kMaxThreads];
    ucontext_t ownContext;
};

// Null until prepare succeeds, then kept for the life of the process. It is stored after the
// system facts and the program address, so a write that finds the buffer finds those too.
std::atomic<Scratch*> s_scratch{nullptr};
// Held by the one write in progress. A second caller gets EBUSY instead of waiting, so a crash
// inside write itself cannot deadlock on it.
std::atomic<bool> s_busy{false};
// An address inside the program's own file (its program headers), found at set-up.
std::atomic<uint64_t> s_programAddress{0};

// Filled at set-up: what uname and cpuid tell.
struct System
{
    char description[512];
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint16_t level;
    uint16_t revision;
    uint8_t processors;
    uint32_t vendor[3];
    uint32_t version;
    uint32_t features;
} s_system;

// Needs a terminated text. The /proc buffers and Module::path are not terminated and must go by
// their stored lengths.
size_t textLength(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Appends as much as fits and always leaves room for the terminator. The target must already be
// terminated, since its present length decides where writing begins.
void appendText(char* target, size_t capacity, const char* text)
{
    size_t at = textLength(target);
    for (size_t i = 0; text[i] != '\0' && at + 1 < capacity; ++i)
        target[at++] = text[i];
    target[at] = '\0';
}

// Reads decimal digits and moves text to the first character that is none. "42-a" gives 42 and
// leaves "-a"; without a leading digit the result is 0 and text does not move, which
// collectThreads uses to reject names.
uint32_t leadingNumber(const char*& text)
{
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + static_cast<uint32_t>(*text++ - '0');
    return value;
}

// Runs at set-up so that the crash path only copies finished values. What cannot be found out
// stays zero or empty, because s_system has static storage.
void prepareSystem()
{
    struct utsname names
    {
    };
    if (::uname(&names) == 0) {
        s_system.description[0] = '\0';
        appendText(s_system.description, sizeof s_system.description, names.sysname);
        appendText(s_system.description, sizeof s_system.description, " ");
        appendText(s_system.description, sizeof s_system.description, names.release);
        appendText(s_system.description, sizeof s_system.description, " ");
        appendText(s_system.description, sizeof s_system.description, names.version);
        appendText(s_system.description, sizeof s_system.description, " ");
        appendText(s_system.description, sizeof s_system.description, names.machine);
        // Takes up to three numbers separated by dots: a release "9.8.7-a" gives 9, 8 and 7. A
        // missing part becomes 0.
        const char* release = names.release;
        s_system.major = leadingNumber(release);
        if (*release == '.')
            ++release;
        s_system.minor = leadingNumber(release);
        if (*release == '.')
            ++release;
        s_system.build = leadingNumber(release);
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // The field in the dump has one byte. 300 processors are stored as 255, and the -1 of a failed
    // sysconf as 1.
    s_system.processors = static_cast<uint8_t>(processors > 255 ? 255 : (processors < 1 ? 1 : processors));
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) != 0) {
        // The register order is EBX, EDX, ECX, in which the vendor text reads correctly; it is not
        // the order of the call's arguments.
        s_system.vendor[0] = b;
        s_system.vendor[1] = d;
        s_system.vendor[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d) != 0) {
        s_system.version = a;
        s_system.features = d;
        // Splits the processor signature. For a = 0x306c3 the family is 6, the model 0xc, the
        // extended model 3 and the stepping 3, so level becomes 6, the full model 0x3c and
        // revision 0x3c03. The extended family is added only to family 0xf: 0x800f12 gives 0xf + 8
        // = 23.
        const uint32_t family = (a >> 8) & 0xf;
        const uint32_t model = (a >> 4) & 0xf;
        const uint32_t extendedModel = (a >> 16) & 0xf;
        const uint32_t extendedFamily = (a >> 20) & 0xff;
        s_system.level = static_cast<uint16_t>(family == 0xf ? family + extendedFamily : family);
        const uint32_t fullModel = (family == 0x6 || family == 0xf) ? (extendedModel << 4) + model : model;
        s_system.revision = static_cast<uint16_t>((fullModel << 8) | (a & 0xf));
    }
#endif
}

// A whole file into a buffer, as much as fits.
size_t readWhole(const char* path, char* buffer, size_t capacity)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t used = 0;
    // Files in /proc may arrive in several pieces, so reading goes on until the end, an error or a
    // full buffer. What was read before an error is kept, and no terminator is added.
    while (used < capacity) {
        const ssize_t got = ::read(fd, buffer + used, capacity - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    return used;
}

// Fills the target completely or returns false; a file that ends early counts as a failure. pread
// takes its own offset and leaves the file position alone.
bool readExactly(int fd, void* target, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, static_cast<char*>(target) + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Finds NT_GNU_BUILD_ID among the notes of one segment's bytes.
bool buildIdInNotes(const uint8_t* notes, size_t size, size_t alignment, Module& module)
{
    // Rounding mask for the padding in notes: 8-byte alignment only where the segment says so,
    // otherwise 4. With 4, a 12-byte header, a 4-byte name and a 20-byte descriptor put the
    // descriptor at 16 and the next note at 36; with 8 the next note is at 40.
    const size_t round = alignment == 8 ? 7 : 3;
    size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= size) {
        Elf64_Nhdr header;
        // Copied out because a note may start at an address not aligned for the struct.
        std::memcpy(&header, notes + at, sizeof header);
        const size_t name = at + sizeof header;
        // Lengths come from the file, so each is compared with the bytes left, not added first.
        // The loop condition ensures name <= size, and desc is tested before it is subtracted
        // because rounding can carry it past the end.
        if (header.n_namesz > size - name)
            return false;
        const size_t desc = (name + header.n_namesz + round) & ~round;
        if (desc > size || header.n_descsz > size - desc)
            return false;
        // The name length of 4 includes the terminating zero of "GNU", which is compared as well.
        // An id longer than the array in Module is passed over.
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0 &&
            header.n_descsz > 0 && header.n_descsz <= kMaxBuildId) {
            std::memcpy(module.buildId, notes + desc, header.n_descsz);
            module.buildIdLength = header.n_descsz;
            return true;
        }
        at = (desc + header.n_descsz + round) & ~round;
    }
    return false;
}

// The GNU build id of an ELF file, through its PT_NOTE segments.
void readBuildId(Module& module, char* pathBuffer, size_t pathCapacity, uint8_t* noteBuffer)
{
    module.buildIdLength = 0;
    // A path that does not fit only costs the module its build id; it still appears in the list.
    if (module.pathLength + 1 > pathCapacity)
        return;
    std::memcpy(pathBuffer, module.path, module.pathLength);
    pathBuffer[module.pathLength] = '\0';
    // O_NONBLOCK keeps the open from hanging on a FIFO that now has this name, and O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    const int fd = ::open(pathBuffer, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    Elf64_Ehdr header;
    // Only 64-bit ELF files are read. The entry size must match Elf64_Phdr because the loop below
    // steps through the table by that size.
    if (readExactly(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr)) {
        for (unsigned i = 0; i < header.e_phnum && i < 256; ++i) {
            Elf64_Phdr segment;
            if (!readExactly(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof(Elf64_Phdr))))
                break;
            if (segment.p_type != PT_NOTE)
                continue;
            // A longer segment is searched only in its first 4 KiB; a note that crosses that limit
            // fails the bounds checks in buildIdInNotes.
            const size_t size = segment.p_filesz < kNoteCapacity ? segment.p_filesz : kNoteCapacity;
            if (readExactly(fd, noteBuffer, size, static_cast<off_t>(segment.p_offset)) &&
                buildIdInNotes(noteBuffer, size, segment.p_align, module))
                break;
        }
    }
    ::close(fd);
}

// Reads lower-case hex digits, as /proc prints them, and moves at to the first other character. No
// digits give 0.
uint64_t hexNumber(const char*& at, const char* end)
{
    uint64_t value = 0;
    for (; at < end; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            break;
    }
    return value;
}

struct MapLine
{
    uint64_t start;
    uint64_t end;
    uint64_t offset;
    bool executable;
    const char* path;
    uint32_t pathLength;
};

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
bool parseMapLine(const char* line, const char* end, MapLine& out)
{
    // In "1000-3000 r-xp 00000000 08:01 42   /bin/a" the end number stops at the space before the
    // permissions. From there at[1] to at[4] are r, -, x and p, so at[3] is the execute flag and 5
    // characters lead past them.
    const char* at = line;
    out.start = hexNumber(at, end);
    if (at >= end || *at != '-')
        return false;
    ++at;
    out.end = hexNumber(at, end);
    if (end - at < 5)
        return false;
    out.executable = at[3] == 'x';
    at += 5;
    while (at < end && *at == ' ')
        ++at;
    out.offset = hexNumber(at, end);
    for (int field = 0; field < 2; ++field) { // device, inode
        while (at < end && *at == ' ')
            ++at;
        while (at < end && *at != ' ')
            ++at;
    }
    while (at < end && *at == ' ')
        ++at;
    // The path runs to the end of the line, so spaces inside it and a trailing " (deleted)" stay
    // part of it. An anonymous mapping has length 0.
    out.path = at;
    out.pathLength = static_cast<uint32_t>(end - at);
    return true;
}

bool samePath(const Module& module, const MapLine& line)
{
    return module.pathLength == line.pathLength && std::memcmp(module.path, line.path, line.pathLength) == 0;
}

bool endsWith(const char* text, size_t length, const char* suffix)
{
    const size_t suffixLength = textLength(suffix);
    return length >= suffixLength && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

// Decodes one UTF-8 sequence; malformed bytes count as one unit each.
uint32_t nextCodePoint(const char*& at, const char* end)
{
    // Reads a byte without a check, so callers must ensure at < end. At least one byte is
    // consumed, which lets their loops end. For e2 82 ac, extra is 2 and the value goes from 2 to
    // 0x82 to 0x20ac.
    const auto lead = static_cast<uint8_t>(*at++);
    int extra = lead >= 0xf0 && lead < 0xf8 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
    if (lead >= 0x80 && extra == 0)
        return 0xfffd;
    uint32_t value = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0fu : extra == 1 ? lead & 0x1fu : lead;
    for (; extra > 0; --extra) {
        // The byte that breaks the sequence is not consumed; the next call decodes it as a start
        // of its own.
        if (at >= end || (static_cast<uint8_t>(*at) & 0xc0) != 0x80)
            return 0xfffd;
        value = (value << 6) | (static_cast<uint8_t>(*at++) & 0x3fu);
    }
    return value > 0x10ffff ? 0xfffd : value;
}

// Must count exactly what writeUtf16 emits, since the positions of module names are computed from
// this count before any name is written. Both use nextCodePoint, so malformed text is counted and
// written alike.
uint32_t utf16Units(const char* text, uint32_t length)
{
    uint32_t units = 0;
    const char* end = text + length;
    for (const char* at = text; at < end;)
        units += nextCodePoint(at, end) >= 0x10000 ? 2 : 1;
    return units;
}

// The modules: file-backed code mappings grouped by file, the first one at offset 0.
size_t collectModules(Scratch& scratch, size_t mapsLength, char* pathBuffer, size_t pathCapacity)
{
    size_t count = 0;
    Module* current = nullptr;
    const char* end = scratch.maps + mapsLength;
    for (const char* line = scratch.maps; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        MapLine map{};
        if (parseMapLine(line, lineEnd, map) && map.pathLength > 0 && map.path[0] == '/') {
            // Continues the module of the line before. A file mapped at 1000-3000 from offset 0
            // and at 3000-8000 from a later offset becomes one module 1000-8000, executable if
            // either part is.
            if (current != nullptr && samePath(*current, map) && map.start >= current->end) {
                current->end = map.end;
                current->executable = current->executable || map.executable;
            } else if (map.offset == 0 && count < kMaxModules) {
                current = &scratch.modules[count++];
                current->base = map.start;
                current->end = map.end;
                current->path = map.path;
                current->pathLength = map.pathLength;
                current->executable = map.executable;
                current->buildIdLength = 0;
            } else {
                // Any other line ends the group, so a later part of the same file cannot stretch a
                // module across unrelated memory. The same happens to files found after the table
                // is full.
                current = nullptr;
            }
        } else {
            current = nullptr;
        }
        line = lineEnd < end ? lineEnd + 1 : end;
    }
    // Keep the code files only; plain mapped files and devices are no modules.
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        Module& module = scratch.modules[i];
        if (!module.executable || (module.pathLength >= 5 && std::memcmp(module.path, "/dev/", 5) == 0))
            continue;
        // A file replaced since it was loaded (an update while running) keeps its
        // name; the file now under that name is another one, so no build id.
        const char* deleted = " (deleted)";
        const bool replaced = endsWith(module.path, module.pathLength, deleted);
        // The suffix goes before the name is counted: nameUnits must match the shortened path that
        // write emits.
        if (replaced)
            module.pathLength -= static_cast<uint32_t>(textLength(deleted));
        module.nameUnits = utf16Units(module.path, module.pathLength);
        if (!replaced)
            readBuildId(module, pathBuffer, pathCapacity, scratch.note);
        // Compacts in place. kept never exceeds i, so no entry still to be examined is
        // overwritten.
        if (kept != i)
            scratch.modules[kept] = module;
        ++kept;
    }
    // Debuggers take the first module for the program that crashed. Started
    // through a loader, the program is mapped after libraries that then come
    // first in address order: it moves to the front.
    const uint64_t program = s_programAddress.load();
    for (size_t i = 1; i < kept; ++i) {
        if (program < scratch.modules[i].base || program >= scratch.modules[i].end)
            continue;
        // A copy, because the shift below overwrites slot i. The others keep their order: A, B, P
        // becomes P, A, B. If no module holds the address, nothing moves.
        const Module found = scratch.modules[i];
        for (size_t j = i; j > 0; --j)
            scratch.modules[j] = scratch.modules[j - 1];
        scratch.modules[0] = found;
        break;
    }
    return kept;
}

// The other threads' ids, from the task folder; the crashing one first.
size_t collectThreads(Scratch& scratch, int crashingThread)
{
    size_t count = 0;
    // Slot 0 is the crashing thread even if the folder cannot be read. write relies on this place
    // to attach the registers and the stack.
    scratch.threads[count++] = crashingThread;
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return count;
    for (;;) {
        // Asks the kernel directly: opendir would allocate memory, which a crashed process may no
        // longer be able to do.
        const long got = ::syscall(SYS_getdents64, fd, scratch.dirents, kDirentsCapacity);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            struct Entry
            {
                uint64_t inode;
                int64_t offset;
                uint16_t length;
                uint8_t type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(scratch.dirents + at);
            // The name starts right behind the type byte, at offset 19, and runs on past the
            // declared struct, so it is addressed from the buffer.
            const char* name = scratch.dirents + at + offsetof(Entry, name);
            at += entry->length;
            if (entry->length == 0)
                break;
            const char* digits = name;
            const uint32_t id = leadingNumber(digits);
            // Skips "." and "..", which have no leading digit, names with anything after the
            // number, and the thread already in slot 0.
            if (*digits != '\0' || digits == name || static_cast<int>(id) == crashingThread)
                continue;
            if (count < kMaxThreads)
                scratch.threads[count++] = static_cast<int>(id);
        }
    }
    ::close(fd);
    return count;
}

// write(2) itself: a sanitizer's wrapper would check the copied stack against
// its own red zones and report instead of writing.
ssize_t rawWrite(int fd, const void* data, size_t size)
{
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}

// Sequential output through a small buffer; the file offset is the RVA.
// The first failed write stops all output and keeps its errno.
class Out
{
public:
    Out(int fd, uint8_t* buffer)
        : fd_(fd)
        , buffer_(buffer)
    {}

    uint32_t offset() const { return offset_; }
    bool ok() const { return error_ == 0; }
    int error() const { return error_; }

    // Copies the data, so the caller may reuse its memory at once. After a failed write, flush
    // discards the buffer and offset_ keeps counting; error() alone tells that the output is
    // incomplete.
    void bytes(const void* data, size_t size)
    {
        const auto* from = static_cast<const uint8_t*>(data);
        while (size > 0) {
            if (used_ == kOutCapacity)
                flush();
            const size_t room = kOutCapacity - used_;
            const size_t part = size < room ? size : room;
            std::memcpy(buffer_ + used_, from, part);
            used_ += part;
            from += part;
            size -= part;
            offset_ += static_cast<uint32_t>(part);
        }
    }
    void u8(uint8_t value) { bytes(&value, 1); }
    void u16(uint16_t value)
    {
        // Split by shifts, so the file is little-endian whatever the processor's byte order.
        const uint8_t raw[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        bytes(raw, 2);
    }
    void u32(uint32_t value)
    {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    void u64(uint64_t value)
    {
        u32(static_cast<uint32_t>(value));
        u32(static_cast<uint32_t>(value >> 32));
    }
    void zeros(size_t size, const uint8_t* zeroPage)
    {
        while (size > 0) {
            const size_t part = size < 4096 ? size : 4096;
            bytes(zeroPage, part);
            size -= part;
        }
    }
    // At offset 141 this adds 3 bytes, at 140 none.
    void pad4(const uint8_t* zeroPage) { zeros((4 - offset_ % 4) % 4, zeroPage); }

    // Process memory straight from its address: the kernel reports pages that
    // cannot be read (EFAULT) instead of faulting, and those become zeros.
    // Any other error is the file's, and ends the dump.
    void memory(uint64_t address, size_t size, const uint8_t* zeroPage)
    {
        // The memory goes around the buffer, so what is buffered must reach the file first or the
        // order would be wrong.
        flush();
        while (size > 0 && ok()) {
            // No piece crosses a 4096-byte boundary, so an unreadable page costs only its own
            // bytes. From address 0x1f90 the first piece has 112 bytes, the next starts at 0x2000.
            const size_t toPage = 4096 - static_cast<size_t>(address % 4096);
            const size_t part = size < toPage ? size : toPage;
            const ssize_t done = rawWrite(fd_, reinterpret_cast<const void*>(address), part);
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0 && errno == EFAULT) {
                writeRaw(zeroPage, part);
                address += part;
                size -= part;
                offset_ += static_cast<uint32_t>(part);
                continue;
            }
            if (done <= 0) {
                fail(done < 0 ? errno : EIO);
                return;
            }
            address += static_cast<uint64_t>(done);
            size -= static_cast<size_t>(done);
            offset_ += static_cast<uint32_t>(done);
        }
    }

    void flush()
    {
        writeRaw(buffer_, used_);
        used_ = 0;
    }

private:
    void writeRaw(const uint8_t* data, size_t size)
    {
        while (size > 0 && ok()) {
            const ssize_t done = rawWrite(fd_, data, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                fail(done < 0 ? errno : EIO);
                return;
            }
            data += done;
            size -= static_cast<size_t>(done);
        }
    }
    // A write that makes no progress and names no error counts as an I/O error.
    void fail(int code) { error_ = code != 0 ? code : EIO; }

    int fd_;
    uint8_t* buffer_;
    size_t used_ = 0;
    // Counts bytes accepted, not yet written, from 0 for each Out. It equals the file position
    // only if the descriptor stood at the start of the file.
    uint32_t offset_ = 0;
    int error_ = 0;
};

void writeUtf16(Out& out, const char* text, uint32_t length)
{
    const char* end = text + length;
    for (const char* at = text; at < end;) {
        uint32_t point = nextCodePoint(at, end);
        if (point >= 0x10000) {
            // U+1F600 leaves 0xf600, of which the upper ten bits give 0xd83d and the lower ten
            // 0xde00.
            point -= 0x10000;
            out.u16(static_cast<uint16_t>(0xd800 + (point >> 10)));
            out.u16(static_cast<uint16_t>(0xdc00 + (point & 0x3ff)));
        } else {
            out.u16(static_cast<uint16_t>(point));
        }
    }
}

// Bytes that writeString takes from a start divisible by 4: length field, text, terminator and
// padding. Six units need 4 + 12 + 2 = 18, rounded up to 20.
uint32_t stringSize(uint32_t units)
{
    return (4 + units * 2 + 2 + 3) & ~3u;
}

void writeString(Out& out, const char* text, uint32_t length, const uint8_t* zeroPage)
{
    // The length field counts bytes, without the terminator.
    out.u32(utf16Units(text, length) * 2);
    writeUtf16(out, text, length);
    out.u16(0);
    out.pad4(zeroPage);
}

void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void put32(uint8_t* at, uint32_t value)
{
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}
void put64(uint8_t* at, uint64_t value)
{
    put32(at, static_cast<uint32_t>(value));
    put32(at + 4, static_cast<uint32_t>(value >> 32));
}

// The thread's registers in the minidump CONTEXT layout; returns the stack pointer.
uint64_t fillContext(uint8_t* context, const ucontext_t* uc)
{
    std::memset(context, 0, kContextSize > 0 ? kContextSize : 8);
#if defined(__x86_64__)
    // The numbers added to context are byte offsets in the dump's layout, so the fields can be set
    // in any order.
    put32(context + 48, kContextFull);
    const greg_t* g = uc->uc_mcontext.gregs;
    // One saved register value packs three selectors of 16 bits each: cs lowest, then gs, then fs.
    const auto csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
    put16(context + 56, static_cast<uint16_t>(csgsfs));       // cs
    put16(context + 64, static_cast<uint16_t>(csgsfs >> 16)); // gs
    put16(context + 62, static_cast<uint16_t>(csgsfs >> 32)); // fs
    put32(context + 68, static_cast<uint32_t>(g[REG_EFL]));
    // The dump's order of the general registers differs from that of gregs. Sixteen values of 8
    // bytes from 120 end at 248, where the instruction pointer follows.
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int i = 0; i < 16; ++i)
        put64(context + 120 + i * 8, static_cast<uint64_t>(g[order[i]]));
    put64(context + 248, static_cast<uint64_t>(g[REG_RIP]));
    if (uc->uc_mcontext.fpregs != nullptr) {
        std::memcpy(context + 256, uc->uc_mcontext.fpregs, 512);
        put32(context + 52, uc->uc_mcontext.fpregs->mxcsr);
    }
    return static_cast<uint64_t>(g[REG_RSP]);
#elif defined(__aarch64__)
    put32(context, kContextFull);
    const auto& m = uc->uc_mcontext;
    put32(context + 4, static_cast<uint32_t>(m.pstate));
    // Thirty-one registers from offset 8 end at 256, where the stack pointer follows.
    for (int i = 0; i < 31; ++i)
        put64(context + 8 + i * 8, m.regs[i]);
    put64(context + 256, m.sp);
    put64(context + 264, m.pc);
    return m.sp;
#else
    (void)uc;
    return 0;
#endif
}

// Sets only the processor's flag and none for a register group, which tells a reader that no
// register value is present.
void emptyContext(uint8_t* context)
{
    std::memset(context, 0, kContextSize > 0 ? kContextSize : 8);
#if defined(__x86_64__)
    put32(context + 48, kContextAmd64);
#elif defined(__aarch64__)
    put32(context, kContextArm64);
#endif
}

// The range of stack to keep: from just below the stack pointer up to the end of its mapping.
void stackRange(const char* maps, size_t mapsLength, uint64_t sp, uint64_t& start, uint64_t& size)
{
    // Rounded down to 16 bytes: a stack pointer of 0x7018 gives 0x6f98, then 0x6f90. If the
    // mapping ends at 0x8000, 0x1070 bytes are kept.
    start = sp > kRedZone ? (sp - kRedZone) & ~uint64_t{15} : 0;
    uint64_t limit = 0;
    const char* end = maps + mapsLength;
    for (const char* line = maps; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        MapLine map{};
        // The mapping holding the stack pointer, or after an overflow the one just above it.
        if (parseMapLine(line, lineEnd, map) && map.end > sp) {
            limit = map.end;
            break;
        }
        line = lineEnd < end ? lineEnd + 1 : end;
    }
    size = limit > start ? limit - start : 0;
    if (size > kStackCopy)
        size = kStackCopy;
}

struct DirectoryEntry
{
    uint32_t type;
    uint32_t size;
    uint32_t rva;
};

} // namespace

bool MiniDumpFile::prepare()
{
    // Later calls do nothing, so this may be called more than once.
    if (s_scratch.load() != nullptr)
        return true;
    void* memory = ::mmap(nullptr, sizeof(Scratch), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    prepareSystem();
    s_programAddress.store(reinterpret_cast<uint64_t>(ModulePath::programHeaders()));
    Scratch* expected = nullptr;
    // Publishes the buffer last. The loser of a race unmaps its own and still succeeds, since a
    // usable buffer is there.
    if (!s_scratch.compare_exchange_strong(expected, static_cast<Scratch*>(memory)))
        ::munmap(memory, sizeof(Scratch)); // another thread was first
    return true;
}

namespace {

// getcontext returns twice to its caller, like setjmp, which leaves the
// caller's locals at risk: it is called from a frame of its own. The
// registers are those of this frame, just below the writer's.
__attribute__((noinline)) void captureOwnContext(ucontext_t* context)
{
    ::getcontext(context);
}

} // namespace

// The descriptor must be seekable and stand at offset 0: places are counted from there, and the
// header is written there at the end. On failure the file may hold a partial dump, and error, if
// given, receives an errno value; success sets it to 0.
bool MiniDumpFile::write(int fd, const CrashContext& context, int* error)
{
    int ignored = 0;
    int& failure = error != nullptr ? *error : ignored;
    failure = 0;
    Scratch* const prepared = s_scratch.load();
    if (prepared == nullptr)
        failure = ENOMEM; // set-up did not get its buffers
    else if (fd < 0)
        failure = EBADF;
    else if (kContextSize == 0)
        failure = ENOSYS; // no register layout for this processor
    // One dump at a time: the buffers are shared.
    else if (s_busy.exchange(true))
        failure = EBUSY;
    if (failure != 0)
        return false;
    Scratch& scratch = *prepared;
    const uint8_t* zeroPage = scratch.zeros;

    const ucontext_t* uc = static_cast<const ucontext_t*>(context.ucontext);
    if (uc == nullptr) {
        // No signal: the registers of this call itself.
        captureOwnContext(&scratch.ownContext);
        uc = &scratch.ownContext;
    }
    const int crashingThread = context.threadId != 0 ? context.threadId : static_cast<int>(::syscall(SYS_gettid));

    const size_t mapsLength = readWhole("/proc/self/maps", scratch.maps, kMapsCapacity);
    const size_t statusLength = readWhole("/proc/self/status", scratch.status, kTextCapacity);
    const size_t cmdlineLength = readWhole("/proc/self/cmdline", scratch.cmdline, kTextCapacity);
    const size_t auxvLength = readWhole("/proc/self/auxv", scratch.auxv, kAuxvCapacity);
    const size_t threadCount = collectThreads(scratch, crashingThread);
    const uint64_t sp = fillContext(scratch.context, uc);
    uint64_t stackStart = 0;
    uint64_t stackSize = 0;
    stackRange(scratch.maps, mapsLength, sp, stackStart, stackSize);
    // Must finish before Out is created, because it borrows the output buffer for file paths.
    const size_t moduleCount = collectModules(scratch, mapsLength, reinterpret_cast<char*>(scratch.out), kOutCapacity);

    DirectoryEntry directory[kStreamCount];
    uint32_t streams = 0;
    Out out(fd, scratch.out);
    // Reserves the header and the directory, 32 + 9 * 12 = 140 bytes. They stay zero until all
    // else is written, so an interrupted dump has no signature.
    out.zeros(kHeaderSize + kStreamCount * kDirectoryEntrySize, zeroPage);

    // System information, then its description string.
    const uint32_t descriptionLength = static_cast<uint32_t>(textLength(s_system.description));
    directory[streams++] = {kSystemInfoStream, kSystemInfoSize, out.offset()};
    out.u16(kProcessorArchitecture);
    out.u16(s_system.level);
    out.u16(s_system.revision);
    out.u8(s_system.processors);
    out.u8(1); // workstation
    out.u32(s_system.major);
    out.u32(s_system.minor);
    out.u32(s_system.build);
    out.u32(kPlatformLinux);
    // offset() is read before this field is written, 24 bytes into the record. This field, the two
    // 16-bit ones and the six 32-bit ones follow, so the result is the record's start plus 56: for
    // a start of 140, 196.
    out.u32(out.offset() + 4 + 4 + 24); // the string right after this record
    out.u16(0);
    out.u16(0);
    out.u32(s_system.vendor[0]);
    out.u32(s_system.vendor[1]);
    out.u32(s_system.vendor[2]);
    out.u32(s_system.version);
    out.u32(s_system.features);
    out.u32(0);
    writeString(out, s_system.description, descriptionLength, zeroPage);

    // The crashing thread's registers, a register-less context for the others, its stack.
    const uint32_t contextRva = out.offset();
    out.bytes(scratch.context, kContextSize);
    const uint32_t emptyContextRva = out.offset();
    // The buffer can be reused because Out has already copied the registers. All other threads
    // point to this one empty context.
    emptyContext(scratch.context);
    out.bytes(scratch.context, kContextSize);
    const uint32_t stackRva = out.offset();
    out.memory(stackStart, static_cast<size_t>(stackSize), zeroPage);
    out.pad4(zeroPage);

    directory[streams++] = {kThreadListStream, static_cast<uint32_t>(4 + threadCount * kThreadEntrySize), out.offset()};
    out.u32(static_cast<uint32_t>(threadCount));
    for (size_t i = 0; i < threadCount; ++i) {
        const bool crashing = i == 0;
        out.u32(static_cast<uint32_t>(scratch.threads[i]));
        out.u32(0); // suspend count
        out.u32(0); // priority class
        out.u32(0); // priority
        out.u64(0); // thread environment block
        out.u64(crashing ? stackStart : 0);
        out.u32(crashing ? static_cast<uint32_t>(stackSize) : 0);
        out.u32(crashing ? stackRva : 0);
        out.u32(kContextSize);
        out.u32(crashing ? contextRva : emptyContextRva);
    }

    directory[streams++] = {kMemoryListStream, 4 + kMemoryDescriptorSize, out.offset()};
    out.u32(1);
    // Refers to the stack bytes already written for the thread entry; they are in the file once.
    out.u64(stackStart);
    out.u32(static_cast<uint32_t>(stackSize));
    out.u32(stackRva);

    directory[streams++] = {kExceptionStream, kExceptionStreamSize, out.offset()};
    out.u32(static_cast<uint32_t>(crashingThread));
    out.u32(0);
    out.u32(static_cast<uint32_t>(context.signal));
    out.u32(static_cast<uint32_t>(context.code));
    out.u64(0); // no nested record
    out.u64(reinterpret_cast<uint64_t>(context.address));
    out.u32(0); // no parameters
    out.u32(0);
    out.zeros(15 * 8, zeroPage);
    out.u32(kContextSize);
    out.u32(contextRva);

    // Modules: the list, then each one's name and build-id record.
    const uint32_t moduleListSize = static_cast<uint32_t>(4 + moduleCount * kModuleEntrySize);
    directory[streams++] = {kModuleListStream, moduleListSize, out.offset()};
    // Names and build ids follow the list, so their places are computed ahead. The second loop
    // must write exactly these sizes in the same order, or later names are misplaced.
    uint32_t nextRva = out.offset() + moduleListSize;
    out.u32(static_cast<uint32_t>(moduleCount));
    for (size_t i = 0; i < moduleCount; ++i) {
        const Module& module = scratch.modules[i];
        const uint32_t nameRva = nextRva;
        const uint32_t cvRva = nameRva + stringSize(module.nameUnits);
        const uint32_t cvSize = module.buildIdLength > 0 ? 4 + module.buildIdLength : 0;
        // A 20-byte build id makes a record of 24 bytes. Rounding matches the pad4 after the id,
        // so the next name starts at a multiple of 4.
        nextRva = cvRva + ((cvSize + 3) & ~3u);
        out.u64(module.base);
        out.u32(static_cast<uint32_t>(module.end - module.base));
        out.u32(0); // checksum
        out.u32(0); // time stamp
        out.u32(nameRva);
        out.zeros(13 * 4, zeroPage); // no version resource
        out.u32(cvSize);
        out.u32(cvSize > 0 ? cvRva : 0);
        out.zeros(8 + 16, zeroPage); // misc record, reserved
    }
    for (size_t i = 0; i < moduleCount; ++i) {
        const Module& module = scratch.modules[i];
        writeString(out, module.path, module.pathLength, zeroPage);
        if (module.buildIdLength > 0) {
            out.u32(kCvElfBuildId);
            out.bytes(module.buildId, module.buildIdLength);
            out.pad4(zeroPage);
        }
    }

    const struct
    {
        uint32_t type;
        const char* data;
        size_t size;
    } texts[] = {{kLinuxMapsStream, scratch.maps, mapsLength},
                 {kLinuxProcStatusStream, scratch.status, statusLength},
                 {kLinuxCmdLineStream, scratch.cmdline, cmdlineLength},
                 {kLinuxAuxvStream, scratch.auxv, auxvLength}};
    for (const auto& text : texts) {
        // The size is that of the text alone, without the padding that follows.
        directory[streams++] = {text.type, static_cast<uint32_t>(text.size), out.offset()};
        out.bytes(text.data, text.size);
        out.pad4(zeroPage);
    }
    out.flush();

    // Back to the start for the header and the directory, now that every place is known.
    failure = out.error();
    if (failure == 0) {
        // A descriptor that cannot seek, such as a pipe, fails here, after the streams have gone
        // out.
        const off_t start = ::lseek(fd, 0, SEEK_SET);
        if (start != 0)
            failure = start < 0 ? errno : EIO;
    }
    if (failure == 0) {
        // A fresh Out over the same buffer, which is free again since the flush above. It writes
        // 32 header bytes and then the directory, into the space reserved at the start.
        Out head(fd, scratch.out);
        head.u32(kSignature);
        head.u32(kVersion);
        head.u32(streams);
        head.u32(kHeaderSize);
        head.u32(0); // checksum
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        head.u32(static_cast<uint32_t>(now.tv_sec));
        head.u64(0); // flags
        for (uint32_t i = 0; i < streams; ++i) {
            head.u32(directory[i].type);
            head.u32(directory[i].size);
            head.u32(directory[i].rva);
        }
        head.flush();
        failure = head.error();
    }
    s_busy.store(false);
    return failure == 0;
}

} // namespace platform
