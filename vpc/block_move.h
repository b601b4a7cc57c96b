// INT 15h, the BIOS's system services: only AH=87h, the extended-memory block move, is answered,
// and it reaches exactly two kinds of memory: the program's own below 1 MiB and the simulated
// machine's SMBIOS table, which lies above 1 MiB where no real-mode address reaches. The move
// table and the length are checked as strictly as the BIOS reads them; a table or a length that
// a BIOS could take wrongly stops the rig.
// References: Ralf Brown's Interrupt List, INT 15h AH=87h; IBM PC/AT Technical Reference (BIOS
// block move); Intel 80386 Programmer's Reference (segment descriptors).
#ifndef MORVI_VPC_BLOCK_MOVE_H
#define MORVI_VPC_BLOCK_MOVE_H

#include <cstdint>

#include "sim/smbios_model.h"
#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

// The most one move may copy: 32 KiB. The BIOS takes up to 64 KiB, some only half of it.
constexpr uint16_t BLOCK_MOVE_MOST_WORDS = 0x4000;

class BlockMove {
  public:
    BlockMove(Guest &guest, const AccessMap &access, const sim::SmbiosModel &smbios);
    // The SMBIOS entry point into the BIOS segment, and the segment readable as a ROM is.
    void install(AccessMap &access);
    void interrupt();

  private:
    bool move(uint16_t words);

    Guest &guest_;
    const AccessMap &access_;
    const sim::SmbiosModel &smbios_;
};

} // namespace vpc

#endif
