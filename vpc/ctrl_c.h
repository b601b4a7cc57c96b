// A Ctrl-C that DOS found at a console call: DOS calls the program's INT 23h handler as if by
// INT 23h, with the caller's registers. A handler that returns with IRET (or RETF and carry
// clear) has DOS restart the call; RETF with carry set asks DOS to end the program.
// References: the DOS interrupt list (INT 23h: Ctrl-C handler; return conventions).
#ifndef MORVI_VPC_CTRL_C_H
#define MORVI_VPC_CTRL_C_H

#include <cstdint>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

class CtrlC {
  public:
    CtrlC(Guest &guest, AccessMap &access);
    // Called inside the INT 21h hook: enters the handler at vector (segment << 16 | offset).
    void raise(uint32_t vector);
    // True when this interrupt is the stub's, after a raise().
    bool is_return(uint32_t number) const;
    // Back from the handler: true when DOS restarts the call (CS:IP is the caller's again);
    // false when the rig had to stop.
    bool finish();

  private:
    Guest &guest_;
    bool pending_ = false;
    uint16_t caller_cs_ = 0;
    uint16_t caller_ip_ = 0;
    uint16_t caller_ss_ = 0;
    uint16_t caller_sp_ = 0;
};

} // namespace vpc

#endif
