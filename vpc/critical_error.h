// A disk error as DOS reports it: the program's critical-error handler (INT 24h) is called with
// DOS's stack frame, and only its answer "fail" lets the failed call return to the program with
// carry set. The handler returns to a rig stub whose own interrupt brings the rig back.
// References: the DOS interrupt list (INT 24h: critical error handler; stack at entry).
#ifndef MORVI_VPC_CRITICAL_ERROR_H
#define MORVI_VPC_CRITICAL_ERROR_H

#include <array>
#include <cstdint>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

// The stub the handler returns to: "INT RIG_RETURN_INTERRUPT" at this address.
constexpr uint16_t RIG_STUB_SEGMENT = 0x0070;
constexpr uint16_t RIG_STUB_OFFSET = 0x0300;
constexpr uint8_t RIG_RETURN_INTERRUPT = 0xFE;
// What the failed DOS call returns after "fail" (DOS 3.1 and later).
constexpr uint16_t DOS_ERROR_FAIL_ON_INT24 = 0x53;

class CriticalError {
  public:
    CriticalError(Guest &guest, AccessMap &access);
    // Called inside the INT 21h hook: enters the handler at vector (segment << 16 | offset)
    // for a read error on drive C:.
    void raise(uint32_t vector);
    // True when this interrupt is the stub's, after a raise().
    bool is_return(uint32_t number) const;
    // Back from the handler: restores the caller's registers and ends its DOS call failed,
    // or stops the rig for any answer but "fail".
    void finish();

  private:
    void push(uint16_t value);

    Guest &guest_;
    bool pending_ = false;
    std::array<uint16_t, 13> saved_{}; // the caller's registers, in SAVED_REGISTERS order
};

} // namespace vpc

#endif
