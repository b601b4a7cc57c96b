// What a real BIOS or DOS may leave behind: a 386-aware one uses the upper halves of the 32-bit
// registers and FS and GS for itself and does not put them back, since real-mode callers are
// only owed their 16-bit registers. Applied after every service the rig answers, so a program
// that keeps a value there across an INT shows it. A fixed seed makes runs repeat.
// References: the DOS and BIOS interrupt lists (registers preserved: the 16-bit ones only).
#ifndef MORVI_VPC_REGISTER_SCRAMBLE_H
#define MORVI_VPC_REGISTER_SCRAMBLE_H

#include <cstdint>
#include <random>

#include "vpc/guest.h"

namespace vpc {

constexpr uint32_t SCRAMBLE_SEED = 0x6D6F7276;

class RegisterScramble {
  public:
    explicit RegisterScramble(Guest &guest);
    // Random upper halves of EAX, EBX, ECX, EDX, ESI, EDI, EBP; random FS and GS. The low
    // halves stay as the service left them.
    void apply();

  private:
    uint16_t next() { return uint16_t(random_()); }

    Guest &guest_;
    std::mt19937 random_{SCRAMBLE_SEED};
};

} // namespace vpc

#endif
