// The virtual PC: a real-mode CPU with 1 MiB of memory, our own small DOS and BIOS, and the
// simulated PC's devices on its I/O ports. It loads one DOS program and runs it to its end.
#ifndef MORVI_VPC_RIG_H
#define MORVI_VPC_RIG_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "vpc/access_map.h"
#include "vpc/at_keyboard_bios.h"
#include "vpc/bios_keyboard.h"
#include "vpc/bios_timer.h"
#include "vpc/bios_video.h"
#include "vpc/block_move.h"
#include "vpc/code_watch.h"
#include "vpc/critical_error.h"
#include "vpc/ctrl_c.h"
#include "vpc/dos_files.h"
#include "vpc/dos_memory.h"
#include "vpc/dos_services.h"
#include "vpc/guest.h"
#include "vpc/memory_watch.h"
#include "vpc/port_hooks.h"
#include "vpc/register_scramble.h"
#include "vpc/rig_settings.h"

namespace vpc {

// Exit status of vpc when the rig, not the program, ended the run (EX_SOFTWARE).
constexpr int EXIT_RIG_FAULT = 70;
// Exit status of vpc when the machine was reset under the program (Ctrl-Alt-Del).
constexpr int EXIT_RIG_RESET = 71;
// Of Rig::run when the power went (a power-cut fault, RigSettings::power_cut_at_first_erase).
constexpr int EXIT_POWER_CUT = sim::EXIT_POWER_CUT;

// Where DOS puts its memory arena: above its own data, up to the video memory at A000h.
constexpr uint16_t ARENA_FIRST_HEADER = 0x0700;
constexpr uint16_t ARENA_END_SEGMENT = 0xA000;
// What free conventional memory holds: never zero, so a program that counts on it shows.
constexpr uint8_t FREE_MEMORY_FILL = 0xF6;
class Rig {
  public:
    Rig(const sim::MachineConfig &config, const RigSettings &settings);
    // arguments: the program's command line after its name. Returns the program's exit status,
    // or EXIT_RIG_FAULT, EXIT_RIG_RESET or EXIT_POWER_CUT with fault_message() set. Unless the
    // power went, what DOS still buffered for the program's files is written out then.
    int run(const std::vector<uint8_t> &exe, const std::vector<std::string> &arguments);

    sim::Machine &machine() { return machine_; }
    Guest &guest() { return guest_; }
    const std::string &fault_message() const { return guest_.fault_message(); }
    std::string redirected_stdout() const;
    uint64_t instructions() const { return code_.instructions(); }
    const PortCounts &port_counts() const { return ports_.counts(); }
    const DosFiles &files() const { return files_; }
    const DosServices *dos() const { return dos_.get(); }
    // How often each service was called: interrupt << 8 | AH.
    const std::map<uint16_t, uint64_t> &service_calls() const { return service_calls_; }

  private:
    static void on_interrupt(uc_engine *uc, uint32_t number, void *self);
    void serve(uint32_t number);
    bool answer_service(uint32_t number);
    void cut_power_at_first_erase(bool write, uint16_t port);

    RigSettings settings_;
    Guest guest_;
    sim::Machine machine_;
    AccessMap access_;
    DosMemory memory_;
    DosFiles files_;
    BiosVideo video_;
    BiosKeyboard keyboard_;
    BiosTimer timer_;
    CodeWatch code_;
    AtKeyboardBios at_bios_;
    PortHooks ports_;
    MemoryWatch memory_watch_;
    CriticalError critical_error_;
    CtrlC ctrl_c_;
    RegisterScramble scramble_;
    BlockMove block_move_;
    std::unique_ptr<DosServices> dos_;
    std::map<uint16_t, uint64_t> service_calls_;
};

} // namespace vpc

#endif
