// The guest CPU and its 1 MiB of memory in real mode, on libunicorn. The rig's devices and DOS
// reach registers and memory only through this class.
// References: Intel 80386 Programmer's Reference (real-address mode), Unicorn Engine API.
#ifndef MORVI_VPC_GUEST_H
#define MORVI_VPC_GUEST_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

namespace vpc {

constexpr uint32_t MEMORY_SIZE = 0x100000;
constexpr uint32_t PARAGRAPH = 16;
constexpr uint32_t FLAG_CARRY = 0x0001;
constexpr uint32_t FLAG_ZERO = 0x0040;
constexpr uint16_t FLAG_TRAP = 0x0100;
constexpr uint16_t FLAG_INTERRUPT = 0x0200;
// Colour text video memory, kept host side so the simulated screen's cells are the guest's.
constexpr uint32_t VIDEO_BASE = 0xB8000;
constexpr uint32_t VIDEO_SIZE = 0x8000;

inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) << 4) + offset;
}

// Why the guest stopped running.
enum class Outcome { Running, Exited, Fault, Reset, PowerCut };

class Guest {
  public:
    Guest();
    ~Guest();
    Guest(const Guest &) = delete;
    Guest &operator=(const Guest &) = delete;

    uc_engine *engine() { return uc_; }
    uint8_t *video_memory() { return video_memory_.data(); }

    uint16_t reg(uc_x86_reg id) const;
    void set_reg(uc_x86_reg id, uint16_t value);
    uint32_t reg32(uc_x86_reg id) const;
    void set_reg32(uc_x86_reg id, uint32_t value);
    uint8_t reg8(uc_x86_reg id) const;
    void set_reg8(uc_x86_reg id, uint8_t value);
    void set_carry(bool set);
    void set_zero(bool set);
    // CS:IP of the instruction that trapped, for messages.
    std::string where() const;

    void read(uint32_t address, void *out, size_t size) const;
    void write(uint32_t address, const void *data, size_t size);
    uint8_t read_byte(uint32_t address) const;
    uint16_t read_word(uint32_t address) const;
    void write_byte(uint32_t address, uint8_t value);
    void write_word(uint32_t address, uint16_t value);
    // Onto the stack at SS:SP, as PUSH does.
    void push(uint16_t value);
    // As INT does from the current CS:IP: FLAGS, CS and IP pushed, IF and TF cleared, on to
    // vector (segment << 16 | offset). Only from an interrupt hook, which may set CS:IP.
    void enter_interrupt(uint32_t vector);

    // Starts at CS:IP and returns when the program ended or the rig stopped it.
    void run();
    // From a block hook: the CPU stops before the block runs, then between() runs outside the
    // emulation (where it may set CS:IP, which a hook cannot), and the CPU goes on at CS:IP.
    void pause(std::function<void()> between);
    // The program ended through DOS with this status.
    void exit(uint8_t status);
    // The program asked for something the rig does not model, or misbehaved; the first reason
    // counts, later ones are consequences.
    void fault(const std::string &message);
    // The machine was reset (Ctrl-Alt-Del), in the middle of the program or after it ended;
    // the message says why.
    void reset(const std::string &message);
    // The power went in the middle of the program; the message says where.
    void power_cut(const std::string &message);

    Outcome outcome() const { return outcome_; }
    uint8_t exit_status() const { return exit_status_; }
    // Why the rig stopped the program, or why the machine was reset.
    const std::string &fault_message() const { return fault_message_; }

  private:
    std::vector<uint8_t> video_memory_;
    uc_engine *uc_ = nullptr;
    Outcome outcome_ = Outcome::Running;
    std::function<void()> between_;
    uint8_t exit_status_ = 0;
    std::string fault_message_;
};

} // namespace vpc

#endif
