// The simulated PC's EC ports and the 8042's command port as the fuzz harnesses see them: each
// access goes on to the device, and an EC access made after the core marked the EC as not
// responding stops the run there.
#ifndef MORVI_FUZZ_PORT_WATCH_H
#define MORVI_FUZZ_PORT_WATCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace fuzz {

class PortWatch : public sim::PortDevice {
  public:
    // Takes over all three EC port pairs (the ones without the EC read as an open bus) and
    // port 0x64; undone by nothing, so it must live as long as the machine.
    explicit PortWatch(sim::Machine &machine);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    uint64_t ec_writes() const { return ec_writes_; }
    // The bytes written to port 0x64, in order.
    const std::vector<uint8_t> &kbc_commands() const { return kbc_commands_; }

  private:
    bool is_ec_port(uint16_t port) const;
    bool ec_answers_at(uint16_t port) const;
    void check_ec_access(uint16_t port, bool write) const;

    sim::Machine &machine_;
    uint64_t ec_writes_ = 0;
    std::vector<uint8_t> kbc_commands_;
};

// Says which rule broke, and the input's run as set_context gave it, and stops the process, so
// libFuzzer keeps the input.
[[noreturn]] void violated(const char *rule);
void set_context(const std::string &text);

} // namespace fuzz

#endif
