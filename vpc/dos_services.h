// The INT 21h functions a DOS program of ours may call, on the rig's memory, files and screen.
// Anything else stops the rig: a dependence of the binary must show, not pass.
// References: the DOS interrupt list (INT 21h), MS-DOS Programmer's Reference.
#ifndef MORVI_VPC_DOS_SERVICES_H
#define MORVI_VPC_DOS_SERVICES_H

#include <cstdint>
#include <map>
#include <string>

#include "sim/machine_config.h"
#include "sim/text_screen.h"
#include "vpc/access_map.h"
#include "vpc/bios_keyboard.h"
#include "vpc/console_check.h"
#include "vpc/critical_error.h"
#include "vpc/ctrl_c.h"
#include "vpc/dos_files.h"
#include "vpc/dos_memory.h"
#include "vpc/guest.h"
#include "vpc/rig_settings.h"

namespace vpc {

// The vectors a program may take over for its run, and what DOS had in them.
constexpr uint8_t VECTOR_CTRL_BREAK = 0x1B;
constexpr uint8_t VECTOR_CTRL_C = 0x23;
constexpr uint8_t VECTOR_CRITICAL_ERROR = 0x24;

struct DosContext {
    Guest &guest;
    AccessMap &access;
    DosMemory &memory;
    DosFiles &files;
    CriticalError &critical_error;
    CtrlC &ctrl_c;
    BiosKeyboard &keyboard;
    sim::TextScreen &screen;
    const RigSettings &settings;
    uint16_t psp_segment;
    uint32_t failing_allocation; // the Nth AH=48h fails (no-memory:N), 0: none
    sim::ClockDate date_time;    // what AH=2Ah and AH=2Ch give, all run long
    uint64_t disk_free;          // the disk's free bytes at the start (AH=36h's cluster size)
};

// The calls that meet a critical error, so that DOS can go on with the one that did.
enum class DiskCall { Read, Write, Create, Delete };

class DosServices {
  public:
    explicit DosServices(const DosContext &context);
    void interrupt();
    // The critical-error handler returned to the rig's stub: DOS acts on its answer.
    void critical_error_answered();
    // The Ctrl-C handler returned to the rig's stub: DOS restarts the call or ends the program.
    void ctrl_c_returned();
    // The BIOS's keyboard handler met Ctrl-Break and calls INT 1Bh: the program's handler runs,
    // or DOS's own notes the break, which DOS then acts on as on a ^C at its next console check.
    void ctrl_break();
    // What the program wrote to a redirected standard output.
    const std::string &redirected_stdout() const { return redirected_; }
    // Every vector the program set during its run, with the last value it set.
    const std::map<uint8_t, uint32_t> &vectors_set() const { return vectors_set_; }

  private:
    void set_vector();
    void get_vector();
    void open_file();
    void create_new_file();
    void delete_file();
    // The ASCIIZ name at DS:DX; false (a fault, or carry with AX set) when there is none.
    bool file_name(const char *what, std::string &name);
    bool file_name_at(uint32_t start, const char *what, std::string &name);
    void close_file();
    void read_file();
    void read_error();
    // --write-protect: DOS met the write-protect error on the drive's disk, and the program's
    // critical-error handler now has it.
    void write_protected(DiskCall call, char drive);
    const char *error_name() const;
    void retry_call();
    void write_file();
    void write_to_file(uint16_t handle, uint16_t count);
    // A created file is only written here: reading it or moving in it stops the rig.
    bool not_created(uint16_t handle, const char *call);
    bool console_goes_on();
    void seek_file();
    void device_info();
    void logical_drive_map();
    void free_space();
    void file_attributes();
    void duplicate_handle();
    void truename();
    void commit_file();
    // The true version (the NT DOS box's too) is at least major.minor, else the rig stops: a
    // program must not call what its DOS lacks.
    bool dos_has(uint8_t major, uint8_t minor, const char *call);
    bool drive_exists(char letter) const;
    void allocate();
    void release();
    void resize();
    void terminate();
    void get_date();
    void get_time();

    void fail(uint16_t error);
    void succeed(uint16_t ax);
    bool vector_is_ours(uint8_t vector);
    // Still the handler DOS had: nothing of the program's would run.
    bool vector_is_dos_own(uint8_t vector);
    uint32_t data_pointer() const; // DS:DX
    bool may_access(uint32_t address, uint32_t size, uint8_t access, const char *what);

    DosContext context_;
    Guest &guest_;
    ConsoleCheck console_;
    std::map<uint8_t, uint32_t> vectors_;     // vector -> segment << 16 | offset
    std::map<uint8_t, uint32_t> vectors_set_; // every vector the program set, last value
    std::string redirected_;
    uint32_t allocations_ = 0;
    uint32_t retries_ = 0; // of the call that failed last
    DiskCall critical_call_ = DiskCall::Read;
    bool break_pending_ = false; // a Ctrl-Break that DOS's own INT 1Bh noted
};

} // namespace vpc

#endif
