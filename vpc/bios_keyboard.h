// The BIOS keyboard buffer as the BIOS keeps it in its data area: a ring of 16 words (ASCII in
// the low byte, scan code in the high byte) between a head and a tail pointer, empty when they
// are equal. The program may read it and set the head and the tail (to empty it); nothing else.
// References: IBM PC/AT Technical Reference (BIOS data area, keyboard buffer).
#ifndef MORVI_VPC_BIOS_KEYBOARD_H
#define MORVI_VPC_BIOS_KEYBOARD_H

#include <cstdint>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

class BiosKeyboard {
  public:
    BiosKeyboard(Guest &guest, AccessMap &access);
    // An empty buffer; call after the BIOS data area is filled.
    void install();

  private:
    Guest &guest_;
    AccessMap &access_;
};

} // namespace vpc

#endif
