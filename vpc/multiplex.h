// INT 2Fh, the multiplex interrupt: only AX=1600h, the question whether Windows runs in enhanced
// mode, is answered; anything else stops the rig.
// References: the DOS interrupt list (INT 2Fh AX=1600h).
#ifndef MORVI_VPC_MULTIPLEX_H
#define MORVI_VPC_MULTIPLEX_H

#include "vpc/guest.h"
#include "vpc/rig_settings.h"

namespace vpc {

void multiplex_interrupt(Guest &guest, const RigSettings &settings);

} // namespace vpc

#endif
