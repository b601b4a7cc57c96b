/*
 * Wraps a 16-bit Unicorn engine: registers, real-mode memory and the loop that drives the CPU.
 * Hooks call back while run() is inside the engine; they record an ending or a callback in the
 * shared state and ask the engine to stop, and run() then decides from that state whether to go
 * on. Setup, register writes and memory transfers that the engine refuses throw
 * std::runtime_error, while trouble in the guest program becomes an outcome with a message.
 */
#include "vpc/guest.h"

#include <cstdio>
#include <stdexcept>

namespace vpc {

namespace {

void check(uc_err error, const char *what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
    }
}

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

} // namespace

// The 1 MiB is mapped in three pieces so that the middle one, B8000h to BFFFFh, can be the host's
// own vector. The engine keeps that raw pointer, so video_memory_ must not be resized while the
// engine is open.
Guest::Guest() : video_memory_(VIDEO_SIZE, 0) {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
    check(uc_mem_map(uc_, 0, VIDEO_BASE, UC_PROT_ALL), "uc_mem_map");
    check(uc_mem_map_ptr(uc_, VIDEO_BASE, VIDEO_SIZE, UC_PROT_ALL, video_memory_.data()),
          "uc_mem_map_ptr");
    check(uc_mem_map(uc_, VIDEO_BASE + VIDEO_SIZE, MEMORY_SIZE - VIDEO_BASE - VIDEO_SIZE,
                     UC_PROT_ALL),
          "uc_mem_map");
}

Guest::~Guest() {
    uc_close(uc_);
}

uint16_t Guest::reg(uc_x86_reg id) const {
    // The engine fills only as many bytes as the register is wide, so the rest must already be
    // zero.
    uint64_t value = 0;
    uc_reg_read(uc_, id, &value);
    return uint16_t(value);
}

void Guest::set_reg(uc_x86_reg id, uint16_t value) {
    uint64_t wide = value;
    check(uc_reg_write(uc_, id, &wide), "uc_reg_write");
}

uint32_t Guest::reg32(uc_x86_reg id) const {
    uint64_t value = 0;
    uc_reg_read(uc_, id, &value);
    return uint32_t(value);
}

void Guest::set_reg32(uc_x86_reg id, uint32_t value) {
    uint64_t wide = value;
    check(uc_reg_write(uc_, id, &wide), "uc_reg_write");
}

uint8_t Guest::reg8(uc_x86_reg id) const {
    uint64_t value = 0;
    uc_reg_read(uc_, id, &value);
    return uint8_t(value);
}

void Guest::set_reg8(uc_x86_reg id, uint8_t value) {
    uint64_t wide = value;
    check(uc_reg_write(uc_, id, &wide), "uc_reg_write");
}

// Reads the flags first and changes one bit, so the guest's other flags survive.
void Guest::set_carry(bool set) {
    uint64_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    flags = set ? (flags | FLAG_CARRY) : (flags & ~uint64_t(FLAG_CARRY));
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "uc_reg_write");
}

void Guest::set_zero(bool set) {
    uint64_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    flags = set ? (flags | FLAG_ZERO) : (flags & ~uint64_t(FLAG_ZERO));
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "uc_reg_write");
}

// Inside a memory hook IP does not hold the plain offset, which is why MemoryWatch works out its
// own position.
std::string Guest::where() const {
    return hex4(reg(UC_X86_REG_CS)) + ":" + hex4(reg(UC_X86_REG_IP));
}

void Guest::read(uint32_t address, void *out, size_t size) const {
    check(uc_mem_read(uc_, address, out, size), "uc_mem_read");
}

void Guest::write(uint32_t address, const void *data, size_t size) {
    check(uc_mem_write(uc_, address, data, size), "uc_mem_write");
}

uint8_t Guest::read_byte(uint32_t address) const {
    uint8_t value = 0;
    read(address, &value, 1);
    return value;
}

uint16_t Guest::read_word(uint32_t address) const {
    uint8_t bytes[2] = {};
    read(address, bytes, 2);
    // Low byte first, whatever the host's byte order: 34h 12h gives 1234h.
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void Guest::write_byte(uint32_t address, uint8_t value) {
    write(address, &value, 1);
}

void Guest::write_word(uint32_t address, uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    write(address, bytes, 2);
}

void Guest::push(uint16_t value) {
    // The cast wraps within the segment: SP 0000h becomes FFFEh.
    const uint16_t sp = uint16_t(reg(UC_X86_REG_SP) - 2);
    set_reg(UC_X86_REG_SP, sp);
    write_word(linear(reg(UC_X86_REG_SS), sp), value);
}

void Guest::enter_interrupt(uint32_t vector) {
    const uint16_t flags = reg(UC_X86_REG_FLAGS);
    // Pushed before IF and TF are cleared, so the handler's IRET brings back the caller's flags.
    push(flags);
    push(reg(UC_X86_REG_CS));
    push(reg(UC_X86_REG_IP));
    set_reg(UC_X86_REG_FLAGS, uint16_t(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    set_reg(UC_X86_REG_CS, uint16_t(vector >> 16));
    set_reg(UC_X86_REG_IP, uint16_t(vector));
}

void Guest::run() {
    uc_err error = UC_ERR_OK;
    for (;;) {
        // Computed anew for each stretch, because between() may have moved CS:IP.
        const uint32_t start = linear(reg(UC_X86_REG_CS), reg(UC_X86_REG_IP));
        // Nothing in real mode executes at MEMORY_SIZE, so only exit(), fault() and pause()
        // end a stretch.
        error = uc_emu_start(uc_, start, MEMORY_SIZE, 0, 0);
        // An ending recorded in the same stretch wins over a pending pause, whose callback is then
        // dropped.
        if (outcome_ != Outcome::Running || !between_) {
            break;
        }
        std::function<void()> between = std::move(between_);
        // Emptied before the call, so that a later stop is not taken for this pause again.
        between_ = nullptr;
        between();
    }
    // A hook that refuses an access can also make the engine return an error; the reason already
    // recorded is kept.
    if (outcome_ != Outcome::Running) {
        return;
    }
    if (error != UC_ERR_OK) {
        fault(std::string("the CPU stopped at ") + where() + ": " + uc_strerror(error));
    } else {
        fault("the CPU stopped at " + where() + " without a DOS exit (HLT?)");
    }
}

// Holds one callback: a second pause before the stretch ends replaces the first.
void Guest::pause(std::function<void()> between) {
    between_ = std::move(between);
    uc_emu_stop(uc_);
}

void Guest::exit(uint8_t status) {
    if (outcome_ != Outcome::Running) {
        return;
    }
    outcome_ = Outcome::Exited;
    exit_status_ = status;
    uc_emu_stop(uc_);
}

void Guest::fault(const std::string &message) {
    if (outcome_ != Outcome::Running) {
        return;
    }
    outcome_ = Outcome::Fault;
    fault_message_ = message;
    uc_emu_stop(uc_);
}

void Guest::power_cut(const std::string &message) {
    if (outcome_ != Outcome::Running) {
        return;
    }
    outcome_ = Outcome::PowerCut;
    fault_message_ = message;
    uc_emu_stop(uc_);
}

// Unlike the other endings, this one may also replace Exited, since the machine can be reset after
// the program ended; exit_status_ then keeps the program's value. A fault or power cut stays as it
// is.
void Guest::reset(const std::string &message) {
    if (outcome_ != Outcome::Running && outcome_ != Outcome::Exited) {
        return;
    }
    outcome_ = Outcome::Reset;
    fault_message_ = message;
    uc_emu_stop(uc_);
}

} // namespace vpc
