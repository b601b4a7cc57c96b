// Which DOS the program finds: INT 21h AH=30h (the version DOS reports) and AX=3306h (the true
// version, DOS 5.0 and later), as the run's settings say.
// References: the DOS interrupt list (INT 21h AH=30h, AX=3306h).
#ifndef MORVI_VPC_DOS_VERSION_H
#define MORVI_VPC_DOS_VERSION_H

#include "vpc/guest.h"
#include "vpc/rig_settings.h"

namespace vpc {

// AH=30h: AL major, AH minor, BH OEM, BL:CX serial number.
void dos_get_version(Guest &guest, const RigSettings &settings);
// AH=33h: AL=06h only; any other subfunction stops the rig.
void dos_break_and_version(Guest &guest, const RigSettings &settings);

} // namespace vpc

#endif
