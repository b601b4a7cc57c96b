/*
 * Answers a guest program's INT 21h calls: picks the call by AH, takes its arguments from the
 * guest's registers and memory, and puts the result back there. Errors a program can meet under
 * DOS return as a code with the carry flag set, while calls that are not modelled, or that reach
 * outside the program's memory, become a fault on the guest. Files, memory blocks and the screen
 * are worked through the objects in the context. A call may be run a second time after a Ctrl-C or
 * critical-error handler, so the registers must stay as the caller left them until its outcome is
 * known.
 */
#include "vpc/dos_services.h"

#include <cstdio>
#include <vector>

#include "vpc/dos_names.h"
#include "vpc/dos_version.h"

namespace vpc {

namespace {

// INT 21h functions (AH).
constexpr uint8_t DOS_GET_DEFAULT_DRIVE = 0x19;
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VERSION = 0x30;
constexpr uint8_t DOS_BREAK_AND_VERSION = 0x33;
constexpr uint8_t DOS_GET_VECTOR = 0x35;
constexpr uint8_t DOS_OPEN = 0x3D;
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t DOS_READ = 0x3F;
constexpr uint8_t DOS_WRITE = 0x40;
constexpr uint8_t DOS_DELETE = 0x41;
constexpr uint8_t DOS_SEEK = 0x42;
constexpr uint8_t DOS_IOCTL = 0x44;
constexpr uint8_t DOS_ALLOCATE = 0x48;
constexpr uint8_t DOS_FREE = 0x49;
constexpr uint8_t DOS_RESIZE = 0x4A;
constexpr uint8_t DOS_EXIT = 0x4C;
constexpr uint8_t DOS_CREATE_NEW = 0x5B;
constexpr uint8_t DOS_GET_DATE = 0x2A;
constexpr uint8_t DOS_GET_TIME = 0x2C;
constexpr uint8_t DOS_FREE_SPACE = 0x36;
constexpr uint8_t DOS_ATTRIBUTES = 0x43;
constexpr uint8_t DOS_DUPLICATE = 0x45;
constexpr uint8_t DOS_TRUENAME = 0x60;
constexpr uint8_t DOS_COMMIT = 0x68;
constexpr uint8_t DAYS_PER_WEEK = 7;

constexpr uint8_t ATTRIBUTES_GET = 0x00;

// AH=36h: 512-byte sectors, clusters of a power of two of them up to 32 KiB, at most FFFFh
// clusters counted (beyond that DOS 7's FAT32 reports 2 GiB less 32 KiB too).
constexpr uint16_t INVALID_DRIVE_FREE_SPACE = 0xFFFF;
constexpr uint64_t BYTES_PER_SECTOR = 512;
constexpr uint64_t MOST_SECTORS_PER_CLUSTER = 64;
constexpr uint64_t MOST_CLUSTERS = 0xFFFF;

// AH=60h: AH after a device's name under DOS 6.1 and 6.2.
constexpr uint8_t TRUENAME_DONE = 0x00;
constexpr uint8_t TRUENAME_DEVICE_DOS_6_2 = 0x3A;
constexpr uint8_t DOS_6 = 6;
// Minor versions count as two decimal digits: 6.10 is 10, not 1.
constexpr uint8_t MINOR_6_1 = 10;
constexpr uint8_t MINOR_6_2_LAST = 29;

// The true versions that brought the calls, and the NT DOS box's own.
constexpr uint8_t NT_BOX_MAJOR = 5;
constexpr uint8_t NT_BOX_MINOR = 50;

constexpr uint8_t IOCTL_GET_DEVICE_INFO = 0x00;
constexpr uint8_t IOCTL_GET_LOGICAL_DRIVE_MAP = 0x0E;
constexpr uint16_t DOS_ERROR_INVALID_DRIVE = 0x0F;
// A: and B: are floppy drives, C: the fixed disk that holds the current directory.
constexpr char LAST_DRIVE = 'C';
constexpr uint8_t DRIVE_ONLY_LETTER = 0; // 440Eh: AL for a drive with one letter

constexpr uint16_t HANDLE_STDOUT = 1;
constexpr uint16_t CREATE_ATTRIBUTES_NORMAL = 0x0000;
// Counts the NUL, so the longest name taken has 127 characters.
constexpr uint32_t PATH_MAX_LENGTH = 128;

// Where DOS and the BIOS keep the handlers a program may replace; nothing of theirs runs here,
// so a program that chains to one stops the rig on the fetch.
const std::map<uint8_t, uint32_t> INITIAL_VECTORS = {
    {VECTOR_CTRL_BREAK, 0xF000FF53u},
    {VECTOR_CTRL_C, 0x00700100u},
    {VECTOR_CRITICAL_ERROR, 0x00700200u},
};

// digits is the least width, padded with zeros; a larger value is printed whole. The buffer has
// room for the eight digits of a 32-bit value and the NUL.
std::string hex(uint32_t value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace

// vectors_ starts as a copy of the table, which stays unchanged so that vector_is_dos_own() and
// terminate() can compare against it.
DosServices::DosServices(const DosContext &context)
    : context_(context), guest_(context.guest), console_(context.keyboard),
      vectors_(INITIAL_VECTORS) {}

// Also entered from ctrl_c_returned(), which runs the interrupted call again from the start; the
// function number is therefore read from AH anew each time.
void DosServices::interrupt() {
    const uint8_t function = guest_.reg8(UC_X86_REG_AH);
    switch (function) {
    case DOS_GET_DEFAULT_DRIVE:
        // Drives count from 0 here: 'A' gives 0, 'C' gives 2.
        return guest_.set_reg8(UC_X86_REG_AL, uint8_t(context_.settings.default_drive - 'A'));
    case DOS_SET_VECTOR:
        return set_vector();
    case DOS_GET_VERSION:
        return dos_get_version(guest_, context_.settings);
    case DOS_BREAK_AND_VERSION:
        return dos_break_and_version(guest_, context_.settings);
    case DOS_GET_VECTOR:
        return get_vector();
    case DOS_OPEN:
        return open_file();
    case DOS_CREATE_NEW:
        return create_new_file();
    case DOS_DELETE:
        return delete_file();
    case DOS_CLOSE:
        return close_file();
    case DOS_READ:
        return read_file();
    case DOS_WRITE:
        return write_file();
    case DOS_SEEK:
        return seek_file();
    case DOS_IOCTL:
        return device_info();
    case DOS_ALLOCATE:
        return allocate();
    case DOS_FREE:
        return release();
    case DOS_RESIZE:
        return resize();
    case DOS_EXIT:
        return terminate();
    case DOS_GET_DATE:
        return get_date();
    case DOS_GET_TIME:
        return get_time();
    case DOS_FREE_SPACE:
        return free_space();
    case DOS_ATTRIBUTES:
        return file_attributes();
    case DOS_DUPLICATE:
        return duplicate_handle();
    case DOS_TRUENAME:
        return truename();
    case DOS_COMMIT:
        return commit_file();
    default:
        guest_.fault("INT 21h AH=" + hex(function, 2) + "h is not modelled (called at " +
                     guest_.where() + ")");
    }
}

// Only for vectors in the table, since at() throws for others. A program that puts the first value
// back makes the vector count as DOS's own again.
bool DosServices::vector_is_dos_own(uint8_t vector) {
    return vectors_[vector] == INITIAL_VECTORS.at(vector);
}

// Sets AX and carry only. A call that also returns something in BX on failure, such as allocate(),
// sets that itself.
void DosServices::fail(uint16_t error) {
    guest_.set_reg(UC_X86_REG_AX, error);
    guest_.set_carry(true);
}

// AX is always written, so calls that have nothing to return there pass its present value to keep
// it.
void DosServices::succeed(uint16_t ax) {
    guest_.set_reg(UC_X86_REG_AX, ax);
    guest_.set_carry(false);
}

uint32_t DosServices::data_pointer() const {
    return linear(guest_.reg(UC_X86_REG_DS), guest_.reg(UC_X86_REG_DX));
}

// On false the fault has already been raised, so the caller just returns and sets no result. The
// text in what opens the message.
bool DosServices::may_access(uint32_t address, uint32_t size, uint8_t access, const char *what) {
    if (context_.access.allows(address, size, access)) {
        return true;
    }
    guest_.fault(std::string(what) + " at " + hex(address, 5) + "h, " + std::to_string(size) +
                 " bytes, is not the program's memory (called at " + guest_.where() + ")");
    return false;
}

// Asks with count(), because operator[] would insert the unknown vector with a zero handler and
// the next call would take it for a known one.
bool DosServices::vector_is_ours(uint8_t vector) {
    if (vectors_.count(vector) != 0) {
        return true;
    }
    guest_.fault("INT 21h AH=" + hex(guest_.reg8(UC_X86_REG_AH), 2) + "h on vector " +
                 hex(vector, 2) + "h is not modelled (called at " + guest_.where() + ")");
    return false;
}

void DosServices::set_vector() {
    const uint8_t vector = guest_.reg8(UC_X86_REG_AL);
    if (!vector_is_ours(vector)) {
        return;
    }
    // Segment in the high word, offset in the low one: DS=1234h with DX=0010h is kept as
    // 12340010h.
    const uint32_t target = uint32_t(guest_.reg(UC_X86_REG_DS)) << 16 | guest_.reg(UC_X86_REG_DX);
    vectors_[vector] = target;
    // Holds just what the program has set, while vectors_ also has the values DOS starts with.
    vectors_set_[vector] = target;
}

void DosServices::get_vector() {
    const uint8_t vector = guest_.reg8(UC_X86_REG_AL);
    if (!vector_is_ours(vector)) {
        return;
    }
    // get_vector() splits the stored value the other way round; the cast for BX drops the segment
    // half.
    guest_.set_reg(UC_X86_REG_ES, uint16_t(vectors_[vector] >> 16));
    guest_.set_reg(UC_X86_REG_BX, uint16_t(vectors_[vector]));
}

bool DosServices::file_name(const char *what, std::string &name) {
    return file_name_at(data_pointer(), what, name);
}

// Adds to name, which must come in empty. Each byte is checked before it is read, because the
// length is unknown until the NUL: a short name at the very end of the program's memory must not
// fault over bytes behind it. On false, a fault or a DOS error has been set already.
bool DosServices::file_name_at(uint32_t start, const char *what, std::string &name) {
    for (uint32_t i = 0; i < PATH_MAX_LENGTH; ++i) {
        if (!may_access(start + i, 1, ACCESS_READ, what)) {
            return false;
        }
        const uint8_t code = guest_.read_byte(start + i);
        if (code == 0) {
            return true;
        }
        name += char(code);
    }
    // No NUL within 128 bytes: the program gets an ordinary error, not a fault.
    fail(DOS_ERROR_FILE_NOT_FOUND);
    return false;
}

void DosServices::open_file() {
    std::string name;
    if (!file_name("INT 21h AH=3Dh file name", name)) {
        return;
    }
    // value is the new handle when ok is set and the DOS error code when it is not, so both ways
    // end up in AX.
    const FileResult result = context_.files.open(name, guest_.reg8(UC_X86_REG_AL));
    return result.ok ? succeed(uint16_t(result.value)) : fail(uint16_t(result.value));
}

// retry_call() comes back here after a write-protect error, so attributes and name are fetched
// again from the caller's registers and memory.
void DosServices::create_new_file() {
    const uint16_t attributes = guest_.reg(UC_X86_REG_CX);
    if (attributes != CREATE_ATTRIBUTES_NORMAL) {
        guest_.fault("INT 21h AH=5Bh with attributes " + hex(attributes, 4) +
                     "h is not modelled (called at " + guest_.where() + ")");
        return;
    }
    std::string name;
    if (!file_name("INT 21h AH=5Bh file name", name)) {
        return;
    }
    // DOS looks the name up before it writes the folder's entry.
    if (context_.settings.write_protect && device_named(name) == Device::None) {
        // An existing file or a missing folder is answered with its own error. Any other failed
        // lookup means the entry would now have to be written, which is where the protected disk
        // shows.
        const FileResult there = context_.files.attributes(name);
        if (there.ok) {
            return fail(DOS_ERROR_FILE_EXISTS);
        }
        if (there.value == DOS_ERROR_PATH_NOT_FOUND) {
            return fail(DOS_ERROR_PATH_NOT_FOUND);
        }
        // Returns without a result: AX and carry are set once the handler has answered, in
        // critical_error_answered().
        write_protected(DiskCall::Create, drive_of(name, context_.settings.default_drive));
        return;
    }
    const FileResult result = context_.files.create_new(name);
    return result.ok ? succeed(uint16_t(result.value)) : fail(uint16_t(result.value));
}

// Without SHARE, DOS deletes an open file and the handle's close then writes a directory entry
// for a file that is gone; the platform closes first, and here it must.
void DosServices::delete_file() {
    std::string name;
    if (!file_name("INT 21h AH=41h file name", name)) {
        return;
    }
    if (context_.files.is_open_by_name(name)) {
        guest_.fault("INT 21h AH=41h deletes " + name + ", which a handle has open (called at " +
                     guest_.where() + ")");
        return;
    }
    // Only a file that is there meets the protected disk; a name whose lookup fails goes on to
    // remove() and takes its result.
    if (context_.settings.write_protect && device_named(name) == Device::None &&
        context_.files.attributes(name).ok) {
        write_protected(DiskCall::Delete, drive_of(name, context_.settings.default_drive));
        return;
    }
    const FileResult result = context_.files.remove(name);
    return result.ok ? succeed(guest_.reg(UC_X86_REG_AX)) : fail(uint16_t(result.value));
}

// True means the caller may go on. A handle that is not open passes too, because a bad handle is
// not this check's business.
bool DosServices::not_created(uint16_t handle, const char *call) {
    if (!context_.files.is_open(handle) || !context_.files.is_created(handle)) {
        return true;
    }
    guest_.fault(std::string("INT 21h ") + call +
                 " on a file the program created is not modelled (called at " + guest_.where() +
                 ")");
    return false;
}

void DosServices::close_file() {
    const FileResult result = context_.files.close(guest_.reg(UC_X86_REG_BX));
    return result.ok ? succeed(guest_.reg(UC_X86_REG_AX)) : fail(uint16_t(result.value));
}

// Run again by retry_call() when the critical-error handler answers retry. Handle, device and
// buffer are all checked before files.read(), so a call that faults on them reads nothing.
void DosServices::read_file() {
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    const uint16_t count = guest_.reg(UC_X86_REG_CX);
    if (!context_.files.is_open(handle)) {
        // A standard handle absent from the file table is a fault, as its input is not modelled; a
        // higher one is simply a bad handle, which a program may well test for.
        if (handle < FIRST_FILE_HANDLE) {
            guest_.fault("INT 21h AH=3Fh from standard handle " + std::to_string(handle) +
                         " is not modelled");
            return;
        }
        return fail(DOS_ERROR_BAD_HANDLE);
    }
    if (!not_created(handle, "AH=3Fh")) {
        return;
    }
    // Nobody types or sends anything during the run, so a read that would block is reported
    // instead of hanging.
    if (context_.files.waits_on_read(handle)) {
        const std::string &device = context_.files.device_name(handle);
        guest_.fault("a read from " + device + " would wait for " +
                     (device == "CON" ? "a key" : "a byte") + " that may never come (called at " +
                     guest_.where() + ")");
        return;
    }
    // The guest's buffer is what gets written, hence ACCESS_WRITE. It must hold the full count,
    // even when the file ends sooner.
    if (!may_access(data_pointer(), count, ACCESS_WRITE, "INT 21h AH=3Fh buffer")) {
        return;
    }
    std::vector<uint8_t> bytes(count);
    const FileResult result = context_.files.read(handle, bytes.data(), count);
    if (!result.ok) {
        // This one error goes through INT 24h, and the handler's answer then decides the result;
        // the others return to the program directly.
        return result.value == DOS_ERROR_READ_FAILED ? read_error() : fail(uint16_t(result.value));
    }
    // Copies the bytes that were read, not count: a shorter read leaves the rest of the buffer as
    // it was.
    guest_.write(data_pointer(), bytes.data(), result.value);
    // A good read ends a series of retries, so a later fault gets the full allowance again.
    retries_ = 0;
    succeed(uint16_t(result.value));
}

void DosServices::write_file() {
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    const uint16_t count = guest_.reg(UC_X86_REG_CX);
    // File handles have their own path; of the standard ones below, only standard output is
    // served.
    if (handle >= FIRST_FILE_HANDLE) {
        return write_to_file(handle, count);
    }
    if (handle != HANDLE_STDOUT) {
        guest_.fault("INT 21h AH=40h to handle " + std::to_string(handle) + " is not modelled");
        return;
    }
    if (!may_access(data_pointer(), count, ACCESS_READ, "INT 21h AH=40h text")) {
        return;
    }
    // Must come before the first character is put out and before any register changes: after a ^C
    // the whole call is run again, and text already shown would appear twice. On false there is no
    // result yet, only a raised handler or a fault. Redirected output skips the keyboard check.
    if (!context_.settings.stdout_redirected && !console_goes_on()) {
        return;
    }
    std::vector<uint8_t> bytes(count);
    guest_.read(data_pointer(), bytes.data(), count);
    for (const uint8_t code : bytes) {
        if (context_.settings.stdout_redirected) {
            redirected_ += char(code);
        } else {
            context_.screen.terminal_put(code);
        }
    }
    // Reports the whole count, as both targets take every byte.
    succeed(count);
}

void DosServices::write_to_file(uint16_t handle, uint16_t count) {
    if (!context_.files.is_open(handle)) {
        return fail(DOS_ERROR_BAD_HANDLE);
    }
    const Device device = context_.files.device(handle);
    // Plain files and the null device go on; the other devices are not modelled as targets.
    if (device != Device::None && device != Device::Null) {
        guest_.fault("INT 21h AH=40h to " + context_.files.device_name(handle) +
                     " is not modelled (called at " + guest_.where() + ")");
        return;
    }
    if (!may_access(data_pointer(), count, ACCESS_READ, "INT 21h AH=40h buffer")) {
        return;
    }
    // Only files the program created itself meet the protected disk here; a write to another file
    // goes to files.write() and takes its result.
    if (context_.settings.write_protect && device == Device::None &&
        context_.files.is_created(handle)) {
        const char drive = context_.files.drive(handle);
        // A drive of 0 is replaced by the default one, because write_protected() works out the
        // drive number from a letter.
        write_protected(DiskCall::Write, drive != 0 ? drive : context_.settings.default_drive);
        return;
    }
    std::vector<uint8_t> bytes(count);
    guest_.read(data_pointer(), bytes.data(), count);
    const FileResult result = context_.files.write(handle, bytes.data(), count);
    return result.ok ? succeed(uint16_t(result.value)) : fail(uint16_t(result.value));
}

void DosServices::seek_file() {
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    // CX is the high word and DX the low one, read as a signed number: CX=FFFFh with DX=FFFEh
    // moves by -2.
    const int32_t offset =
        int32_t(uint32_t(guest_.reg(UC_X86_REG_CX)) << 16 | guest_.reg(UC_X86_REG_DX));
    if (!context_.files.is_open(handle) && handle < FIRST_FILE_HANDLE) {
        guest_.fault("INT 21h AH=42h on standard handle " + std::to_string(handle) +
                     " is not modelled");
        return;
    }
    // A log is the one kind of created file that may be moved in; is_log() is asked only about an
    // open handle.
    const bool log = context_.files.is_open(handle) && context_.files.is_log(handle);
    if (!log && !not_created(handle, "AH=42h")) {
        return;
    }
    const FileResult result = context_.files.seek(handle, guest_.reg8(UC_X86_REG_AL), offset);
    if (!result.ok) {
        return fail(uint16_t(result.value));
    }
    // The new position is split over DX:AX: 00012345h returns DX=0001h and AX=2345h.
    guest_.set_reg(UC_X86_REG_DX, uint16_t(result.value >> 16));
    succeed(uint16_t(result.value));
}

void DosServices::device_info() {
    const uint8_t subfunction = guest_.reg8(UC_X86_REG_AL);
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    // Leaves before BX is taken as a handle, since this subfunction has a drive number in BL.
    if (subfunction == IOCTL_GET_LOGICAL_DRIVE_MAP) {
        return logical_drive_map();
    }
    if (subfunction != IOCTL_GET_DEVICE_INFO) {
        guest_.fault("INT 21h AH=44h AL=" + hex(subfunction, 2) + "h is not modelled");
        return;
    }
    uint16_t info = 0;
    // The file table is asked first, so an open handle is described by its entry even when its
    // number is a standard one.
    if (context_.files.is_open(handle)) {
        info = context_.files.device_info(handle);
    } else if (handle == HANDLE_STDOUT) {
        info = context_.settings.stdout_redirected ? DEVICE_INFO_FILE_ON_C : DEVICE_INFO_CONSOLE;
    } else if (handle < FIRST_FILE_HANDLE) {
        info = DEVICE_INFO_CONSOLE | DEVICE_INFO_CHARACTER_DEVICE;
    } else {
        return fail(DOS_ERROR_BAD_HANDLE);
    }
    guest_.set_reg(UC_X86_REG_DX, info);
    // The information word goes into AX as well as DX.
    succeed(info);
}

// Letters past C: exist only when listed in shared_drives. Lower-case letters match neither test,
// so callers pass upper case.
bool DosServices::drive_exists(char letter) const {
    return (letter >= 'A' && letter <= LAST_DRIVE) ||
           (letter >= 'A' && letter <= 'Z' &&
            context_.settings.shared_drives.find(letter) != std::string::npos);
}

// BL: 0 for the default drive, 1 for A:. The shared pair is served under its first letter, as
// DOS starts; AH keeps the function's number, as DOS leaves it.
void DosServices::logical_drive_map() {
    const uint8_t drive = guest_.reg8(UC_X86_REG_BL);
    const std::string &shared = context_.settings.shared_drives;
    const char letter = drive == 0 ? context_.settings.default_drive : char('A' + drive - 1);
    // The range is tested before the lookup, because a number above 26 gives no letter at all. A
    // true in_pair also means that shared is not empty, which shared[0] below relies on.
    const bool in_pair = drive <= 'Z' - 'A' + 1 && shared.find(letter) != std::string::npos;
    if (drive > 'Z' - 'A' + 1 || !drive_exists(letter)) {
        return fail(DOS_ERROR_INVALID_DRIVE);
    }
    // Numbers count from 1 here: with "AB" shared, BL=2 asks about B: and gets AL=1, for A:.
    guest_.set_reg8(UC_X86_REG_AL, in_pair ? uint8_t(shared[0] - 'A' + 1) : DRIVE_ONLY_LETTER);
    // Sets carry by itself, because succeed() would overwrite AH.
    guest_.set_carry(false);
}

// Compares major first, then minor: a call from 3.30 is there in 4.0 although 0 is below 30, but
// not in 3.20. On false the fault is raised and the caller returns. The NT box is judged by its
// own 5.50, not by the version in the settings.
bool DosServices::dos_has(uint8_t major, uint8_t minor, const char *call) {
    const RigSettings &settings = context_.settings;
    const uint8_t true_major = settings.nt_dos_box ? NT_BOX_MAJOR : settings.dos_major;
    const uint8_t true_minor = settings.nt_dos_box ? NT_BOX_MINOR : settings.dos_minor;
    if (true_major > major || (true_major == major && true_minor >= minor)) {
        return true;
    }
    // Fits the longest text two bytes can give, "255.255" and its NUL.
    char version[8];
    std::snprintf(version, sizeof version, "%u.%02u", true_major, true_minor);
    guest_.fault(std::string("INT 21h ") + call + " is not in DOS " + version +
                 ", which the program was told it runs on (called at " + guest_.where() + ")");
    return false;
}

// The disk's cluster size is the one its size at the start asks for; clusters past FFFFh are
// not counted, as DOS's words cannot.
void DosServices::free_space() {
    const uint8_t drive = guest_.reg8(UC_X86_REG_DL);
    const char letter = drive == 0 ? context_.settings.default_drive : char('A' + drive - 1);
    if (drive > 'Z' - 'A' + 1 || !drive_exists(letter)) {
        // FFFFh in AX is the whole error report of this call; carry is not touched, so fail()
        // would not do.
        guest_.set_reg(UC_X86_REG_AX, INVALID_DRIVE_FREE_SPACE);
        return;
    }
    // Doubles the cluster until the count fits a word. For 104857600 bytes, 1 sector gives 204800
    // clusters, 2 give 102400 and 4 give 51200, so it stops at 4. The free space at the start is
    // used, not the present one, so the cluster size does not change while the program writes.
    uint64_t sectors = 1;
    while (sectors < MOST_SECTORS_PER_CLUSTER &&
           context_.disk_free / (BYTES_PER_SECTOR * sectors) > MOST_CLUSTERS) {
        sectors *= 2;
    }
    const uint64_t cluster = BYTES_PER_SECTOR * sectors;
    const uint64_t free = context_.files.free_bytes();
    const uint64_t free_clusters = std::min(free / cluster, MOST_CLUSTERS);
    // Taking the larger of the two keeps the total from falling below the free count when more is
    // free now than at the start.
    const uint64_t total_clusters =
        std::min(std::max(context_.disk_free, free) / cluster, MOST_CLUSTERS);
    // The program multiplies AX, BX and CX to get the free bytes.
    guest_.set_reg(UC_X86_REG_AX, uint16_t(sectors));
    guest_.set_reg(UC_X86_REG_BX, uint16_t(free_clusters));
    guest_.set_reg(UC_X86_REG_CX, uint16_t(BYTES_PER_SECTOR));
    guest_.set_reg(UC_X86_REG_DX, uint16_t(total_clusters));
}

void DosServices::file_attributes() {
    const uint8_t subfunction = guest_.reg8(UC_X86_REG_AL);
    if (subfunction != ATTRIBUTES_GET) {
        guest_.fault("INT 21h AH=43h AL=" + hex(subfunction, 2) + "h is not modelled (called at " +
                     guest_.where() + ")");
        return;
    }
    std::string name;
    if (!file_name("INT 21h AH=43h file name", name)) {
        return;
    }
    if (device_named(name) != Device::None) {
        guest_.fault("INT 21h AX=4300h on the device name " + name +
                     " is not modelled (called at " + guest_.where() + ")");
        return;
    }
    const FileResult result = context_.files.attributes(name);
    if (!result.ok) {
        return fail(uint16_t(result.value));
    }
    // The attributes go into CX, and AX keeps what the caller had in it.
    guest_.set_reg(UC_X86_REG_CX, uint16_t(result.value));
    succeed(guest_.reg(UC_X86_REG_AX));
}

void DosServices::duplicate_handle() {
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    // A standard handle can be duplicated only if the file table has it; a higher one goes to
    // duplicate() even when it is not open.
    if (!context_.files.is_open(handle) && handle < FIRST_FILE_HANDLE) {
        guest_.fault("INT 21h AH=45h of standard handle " + std::to_string(handle) +
                     " is not modelled (called at " + guest_.where() + ")");
        return;
    }
    const FileResult result = context_.files.duplicate(handle);
    return result.ok ? succeed(uint16_t(result.value)) : fail(uint16_t(result.value));
}

// DS:SI the name, ES:DI the 128 bytes for the canonical one.
void DosServices::truename() {
    if (!dos_has(3, 0, "AH=60h")) {
        return;
    }
    std::string name;
    const uint32_t source = linear(guest_.reg(UC_X86_REG_DS), guest_.reg(UC_X86_REG_SI));
    if (!file_name_at(source, "INT 21h AH=60h name", name)) {
        return;
    }
    const uint32_t target = linear(guest_.reg(UC_X86_REG_ES), guest_.reg(UC_X86_REG_DI));
    // The program cannot say how large its buffer is, so all 128 bytes must be its own, however
    // short the name turns out.
    if (!may_access(target, DOS_PATH_BUFFER, ACCESS_WRITE, "INT 21h AH=60h buffer")) {
        return;
    }
    // The vpc:: is needed: inside the class, plain truename means this method and hides the free
    // function.
    const TruenameResult result =
        vpc::truename(name, context_.settings.default_drive,
                      [this](char letter) { return drive_exists(letter); });
    if (!result.ok) {
        return fail(result.error);
    }
    // The extra byte is the NUL. vpc::truename() returns at most 127 characters, so the write
    // stays within the 128 bytes checked above.
    guest_.write(target, result.name.c_str(), result.name.size() + 1);
    const RigSettings &settings = context_.settings;
    // vpc::truename() puts '/' after the colon only for a device; a file's name has '\' there.
    const bool device = result.name.size() > 2 && result.name[2] == '/';
    const bool dos_6_2 = !settings.nt_dos_box && settings.dos_major == DOS_6 &&
                         settings.dos_minor >= MINOR_6_1 && settings.dos_minor <= MINOR_6_2_LAST;
    // AL is always 0: a device under 6.10 to 6.29 returns AX=3A00h, everything else 0000h.
    succeed(uint16_t((device && dos_6_2 ? TRUENAME_DEVICE_DOS_6_2 : TRUENAME_DONE) << 8));
}

void DosServices::commit_file() {
    if (!dos_has(3, 30, "AH=68h")) {
        return;
    }
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    if (!context_.files.is_open(handle) && handle < FIRST_FILE_HANDLE) {
        return succeed(guest_.reg(UC_X86_REG_AX)); // a device: nothing is buffered
    }
    const FileResult result = context_.files.commit(handle);
    return result.ok ? succeed(guest_.reg(UC_X86_REG_AX)) : fail(uint16_t(result.value));
}

void DosServices::allocate() {
    // Counts every request, whether it succeeds or not, before the comparison: a
    // failing_allocation of 1 makes the first one fail.
    ++allocations_;
    const uint16_t paragraphs = guest_.reg(UC_X86_REG_BX);
    if (allocations_ == context_.failing_allocation) {
        // Looks to the program like a real shortage, with the largest free size in BX, but leaves
        // the block chain alone. BX may therefore report enough room for the very request that was
        // refused.
        guest_.set_reg(UC_X86_REG_BX, context_.memory.largest_free());
        return fail(DOS_ERROR_NOT_ENOUGH_MEMORY);
    }
    const MemoryResult result = context_.memory.allocate(paragraphs, context_.psp_segment);
    if (!result.ok) {
        guest_.set_reg(UC_X86_REG_BX, result.largest);
        return fail(result.value);
    }
    succeed(result.value);
}

// ES holds the segment allocate() returned; an error of 0 means the block was freed.
void DosServices::release() {
    const uint16_t error = context_.memory.release(guest_.reg(UC_X86_REG_ES));
    return error == 0 ? succeed(guest_.reg(UC_X86_REG_AX)) : fail(error);
}

void DosServices::resize() {
    const MemoryResult result =
        context_.memory.resize(guest_.reg(UC_X86_REG_ES), guest_.reg(UC_X86_REG_BX));
    if (!result.ok) {
        // As in allocate(), BX tells the program how much it could have had.
        guest_.set_reg(UC_X86_REG_BX, result.largest);
        return fail(result.value);
    }
    succeed(guest_.reg(UC_X86_REG_AX));
}

// AL: the day of the week, 0 for Sunday (Zeller's rule, for the Gregorian calendar).
void DosServices::get_date() {
    const sim::ClockDate &date = context_.date_time;
    // January and February count as months 13 and 14 of the year before, so that a leap day falls
    // at the year's end.
    const int month = date.month < 3 ? date.month + 12 : date.month;
    const int year = date.month < 3 ? date.year - 1 : date.year;
    // Gives 0 for Saturday. Day 1 of month 1 in 2000 becomes month 13 of 1999: 1 + 36 + 1999 + 499
    // - 19 + 4 = 2520, which divides by 7.
    const int saturday_first =
        (date.day + 13 * (month + 1) / 5 + year + year / 4 - year / 100 + year / 400) % 7;
    // Moves the start of the week from Saturday to Sunday. Adding 6 instead of taking 1 away keeps
    // the sum from going negative: Saturday's 0 becomes 6.
    guest_.set_reg8(UC_X86_REG_AL, uint8_t((saturday_first + DAYS_PER_WEEK - 1) % DAYS_PER_WEEK));
    guest_.set_reg(UC_X86_REG_CX, date.year);
    // Month in DH, day in DL: day 15 of month 3 gives 030Fh.
    guest_.set_reg(UC_X86_REG_DX, uint16_t(date.month << 8 | date.day));
}

// DL: hundredths of a second.
void DosServices::get_time() {
    const sim::ClockDate &date = context_.date_time;
    // Hour in CH, minute in CL: 13:45 gives 0D2Dh.
    guest_.set_reg(UC_X86_REG_CX, uint16_t(date.hour << 8 | date.minute));
    // The shift leaves DL at 0, so the hundredths always read as zero.
    guest_.set_reg(UC_X86_REG_DX, uint16_t(date.second << 8));
}

// A program must put back the vectors it took before it ends, or the run counts as a fault and its
// exit code is not delivered. The map is walked in ascending order and stops at the first
// mismatch, so only the lowest vector left behind is named.
void DosServices::terminate() {
    for (const auto &[vector, initial] : INITIAL_VECTORS) {
        if (vectors_[vector] != initial) {
            guest_.fault("the program ended with INT " + hex(vector, 2) + "h still at " +
                         hex(vectors_[vector] >> 16, 4) + ":" + hex(vectors_[vector] & 0xFFFF, 4) +
                         " instead of putting back " + hex(initial >> 16, 4) + ":" +
                         hex(initial & 0xFFFF, 4));
            return;
        }
    }
    guest_.exit(guest_.reg8(UC_X86_REG_AL));
}

} // namespace vpc
