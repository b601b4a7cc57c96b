// Compiled on its own, without link-time optimisation, so that the build can check the code
// against what startup.S and runtime.S assume: arguments in 32-bit stack slots above a 32-bit
// return address, the result in EAX, return with retl.
#include <stdint.h>

extern "C" int calling_convention_probe(uint16_t first, int second) {
    return first - second;
}
