// The machine the tool runs on, as its firmware names it in SMBIOS: maker, model and serial
// number, for /I, a job's checks and the record of a run. Reading it touches no port of the 8042
// or the EC.
#ifndef MORVI_DRIVER_MACHINE_H
#define MORVI_DRIVER_MACHINE_H

#include "job/smbios.h"

// The System Information of the machine's SMBIOS table; false when the machine has none or its
// table is malformed.
bool read_machine(SmbiosSystem *system);

#endif
