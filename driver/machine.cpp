#include "driver/machine.h"

// Until the platforms can find the table: no SMBIOS.
bool read_machine(SmbiosSystem *) {
    return false;
}
