/*
 * Wires one guest CPU to the simulated machine, the DOS and BIOS services and the watches on code,
 * memory and ports, then runs one program through them. The constructor prepares memory and hooks.
 * run() loads the program, creates the DOS services from its PSP segment, starts the guest and
 * turns the outcome into an exit status. While the guest runs, port accesses come back through the
 * listener given to the port hooks and interrupts through on_interrupt. Both can end the run by
 * changing the guest's outcome, which the other steps test.
 */
#include "vpc/rig.h"

#include <cstdio>
#include <stdexcept>

#include "vpc/multiplex.h"
#include "vpc/mz_loader.h"

namespace vpc {

namespace {

constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint8_t INT_SYSTEM = 0x15;
constexpr uint8_t INT_KEYBOARD = 0x16;
constexpr uint8_t INT_DOS = 0x21;
constexpr uint8_t INT_MULTIPLEX = 0x2F;

// The count of the first NoMemory fault in the configuration; later ones are ignored, and 0 means
// that none is configured.
uint32_t failing_allocation(const sim::MachineConfig &config) {
    for (const sim::Fault &fault : config.faults) {
        if (fault.kind == sim::FaultKind::NoMemory) {
            return fault.count;
        }
    }
    return 0;
}

} // namespace

// Members are built in the order the header declares them, so the guest, machine and access map
// must stay declared ahead of the parts that take references to them. The port lambdas capture
// this and reach members through it when a port is accessed.
Rig::Rig(const sim::MachineConfig &config, const RigSettings &settings)
    : settings_(settings), machine_(config, guest_.video_memory()),
      memory_(ARENA_FIRST_HEADER, ARENA_END_SEGMENT, access_),
      files_(config.faults, config.disk_free), video_(guest_, machine_.screen(), access_),
      keyboard_(guest_, access_, settings.typeahead, config.keys_pressed), timer_(guest_, machine_),
      code_(guest_, access_, settings.instruction_budget, settings.quiet_instruction_budget),
      at_bios_(guest_, access_, machine_, keyboard_, settings.at_keyboard_bios),
      ports_(
          guest_, machine_, code_,
          [this](bool write, uint16_t port, uint8_t value) {
              timer_.update();
              keyboard_.after_port_access(write, port);
              at_bios_.after_port_access(write, port, value);
              cut_power_at_first_erase(write, port);
          },
          [this](uint16_t port, uint8_t value) { return at_bios_.takes_write(port, value); }),
      memory_watch_(guest_, access_), critical_error_(guest_, access_), ctrl_c_(guest_, access_),
      scramble_(guest_), block_move_(guest_, access_, machine_.smbios()) {
    // Fills linear 0x7000 up to, but not including, 0xA0000: 0x99000 bytes. This must precede
    // load_mz, or it would overwrite the program.
    const uint32_t arena = linear(ARENA_FIRST_HEADER, 0);
    const std::vector<uint8_t> fill(linear(ARENA_END_SEGMENT, 0) - arena, FREE_MEMORY_FILL);
    guest_.write(arena, fill.data(), fill.size());
    video_.install();
    keyboard_.install();
    timer_.install();
    machine_.set_on_power_cut([this](uint32_t block) {
        guest_.power_cut("the power went as the EC took the erase request of block " +
                         std::to_string(block) + " (--fault power-cut:" + std::to_string(block) +
                         ")");
    });
    // Before the keyboard handler, whose code in the same segment must stay executable.
    block_move_.install(access_);
    at_bios_.install();
    code_.set_boundary([this](uint64_t address) { return at_bios_.deliver(address); });
    uc_hook hook = 0;
    // A begin address above the end address (1, 0) makes Unicorn apply the hook to the whole
    // address space.
    if (uc_hook_add(guest_.engine(), &hook, UC_HOOK_INTR, reinterpret_cast<void *>(&on_interrupt),
                    this, 1, 0) != UC_ERR_OK) {
        throw std::runtime_error("cannot hook interrupts");
    }
}

int Rig::run(const std::vector<uint8_t> &exe, const std::vector<std::string> &arguments) {
    try {
        const LoadedProgram program =
            load_mz(guest_, memory_, exe, command_tail(arguments), settings_.program_path);
        // Created only after a successful load, because it needs the PSP segment; dos_ stays null
        // if loading throws.
        dos_ = std::make_unique<DosServices>(
            DosContext{guest_, access_, memory_, files_, critical_error_, ctrl_c_, keyboard_,
                       machine_.screen(), settings_, program.psp_segment,
                       failing_allocation(machine_.config()), machine_.config().date_time,
                       machine_.config().disk_free});
    } catch (const std::runtime_error &error) {
        guest_.fault(std::string("cannot load the program: ") + error.what());
        return EXIT_RIG_FAULT;
    }
    at_bios_.set_ctrl_break([this] { dos_->ctrl_break(); });
    guest_.run();
    // Tested before flush_all, so that data still buffered by DOS is not written out after a power
    // cut.
    if (guest_.outcome() == Outcome::PowerCut) {
        files_.cut_power();
        return EXIT_POWER_CUT;
    }
    // DOS closes the program's files when it ends; a stop by the rig keeps what was written.
    files_.flush_all();
    if (guest_.outcome() == Outcome::Exited) {
        at_bios_.at_prompt();
    }
    switch (guest_.outcome()) {
    case Outcome::Exited:
        return guest_.exit_status();
    case Outcome::Reset:
        return EXIT_RIG_RESET;
    default:
        return EXIT_RIG_FAULT;
    }
}

// The request log's newest entry is an erase from the moment its code byte is taken.
void Rig::cut_power_at_first_erase(bool write, uint16_t port) {
    const sim::EcModel &ec = machine_.ec();
    if (settings_.power_cut_at_first_erase && write && port == ec.command_port() &&
        !ec.requests().empty() && ec.requests().back().code == sim::FLASH_ERASE) {
        guest_.power_cut("the power went as the EC took the first byte of an erase request");
    }
}

std::string Rig::redirected_stdout() const {
    // Before a program has loaded there are no DOS services to ask, hence the empty string.
    return dos_ ? dos_->redirected_stdout() : "";
}

void Rig::on_interrupt(uc_engine *, uint32_t number, void *self) {
    Rig &rig = *static_cast<Rig *>(self);
    // Once the run has an outcome, further interrupts must not be served, as they could still
    // change files or devices.
    if (rig.guest_.outcome() != Outcome::Running) {
        return;
    }
    rig.code_.note_io();
    // An interrupt handler keeps every register of the code it interrupted.
    if (rig.at_bios_.takes_interrupt(number)) {
        return;
    }
    rig.serve(number);
    // Serving may itself have ended the run, so the outcome is tested again before the registers
    // change.
    if (rig.guest_.outcome() == Outcome::Running && rig.settings_.scramble_registers) {
        rig.scramble_.apply();
    }
}

void Rig::serve(uint32_t number) {
    // Stub returns are tested first: they finish a pending DOS call and are not counted as
    // services.
    if (critical_error_.is_return(number)) {
        dos_->critical_error_answered();
    } else if (ctrl_c_.is_return(number)) {
        dos_->ctrl_c_returned();
    } else if (!answer_service(number)) {
        return;
    }
    video_.sync_cursor();
}

bool Rig::answer_service(uint32_t number) {
    // Counted before dispatch, while AH still holds the function asked for; INT 21h with AH=30h
    // gives key 0x2130. Interrupts that are refused below are counted too.
    ++service_calls_[uint16_t(number << 8 | guest_.reg8(UC_X86_REG_AH))];
    if (number == INT_VIDEO) {
        video_.interrupt();
    } else if (number == INT_SYSTEM) {
        block_move_.interrupt();
    } else if (number == INT_KEYBOARD) {
        keyboard_.interrupt();
    } else if (number == INT_DOS) {
        dos_->interrupt();
    } else if (number == INT_MULTIPLEX) {
        multiplex_interrupt(guest_, settings_);
    } else {
        char text[8];
        std::snprintf(text, sizeof text, "%02X", number);
        guest_.fault(std::string("INT ") + text + "h (or CPU exception " + text +
                     ") is not modelled (at " + guest_.where() + ")");
        // False makes serve skip the cursor update, since the run has just been stopped.
        return false;
    }
    return true;
}

} // namespace vpc
