// A disk error as DOS 3.1 and later report it: the program's critical-error handler (INT 24h) is
// called with DOS's stack frame and the answers the call allows in AH, and its answer is honoured
// as DOS does (a disallowed one turned into what DOS makes of it). The handler returns to a rig
// stub whose own interrupt brings the rig back.
// References: the DOS interrupt list (INT 24h: critical error handler; stack at entry; return
// codes and their conversion in DOS 3.1 and later).
#ifndef MORVI_VPC_CRITICAL_ERROR_H
#define MORVI_VPC_CRITICAL_ERROR_H

#include <array>
#include <cstdint>
#include <string>

#include "vpc/access_map.h"
#include "vpc/guest.h"
#include "vpc/rig_stubs.h"

namespace vpc {

// What the failed DOS call returns after "fail" (DOS 3.1 and later).
constexpr uint16_t DOS_ERROR_FAIL_ON_INT24 = 0x53;

// AH at the handler's entry, below the allowed answers: the operation and the disk's area.
constexpr uint8_t CRITICAL_WRITE = 0x01;
constexpr uint8_t CRITICAL_AREA_DIRECTORY = 0x04;
constexpr uint8_t CRITICAL_AREA_DATA = 0x06;
// DI's low byte at entry: what the driver said.
constexpr uint16_t CRITICAL_WRITE_PROTECT = 0x0000;
constexpr uint16_t CRITICAL_READ_FAULT = 0x000B;

// What went wrong, as the handler is told it.
struct CriticalCause {
    uint8_t operation; // CRITICAL_WRITE or not, and the area
    uint8_t drive;     // 0 for A:
    uint16_t error;    // CRITICAL_WRITE_PROTECT, CRITICAL_READ_FAULT
};

// The handler's answer in AL.
enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

struct CriticalResolution {
    CriticalAnswer given;  // what the handler answered
    CriticalAnswer answer; // what DOS acts on
};

const char *answer_name(CriticalAnswer answer);

class CriticalError {
  public:
    CriticalError(Guest &guest, AccessMap &access);
    // Called inside the INT 21h hook: enters the handler at vector (segment << 16 | offset)
    // for the cause, with the answers allowed (CRITICAL_ALLOWS_* bits).
    void raise(uint32_t vector, const CriticalCause &cause, uint8_t allowed);
    // True when this interrupt is the stub's, after a raise().
    bool is_return(uint32_t number) const;
    // Back from the handler: puts the caller's registers back and says what DOS does now.
    // False when the rig had to stop (an answer DOS does not know, a different stack).
    bool finish(CriticalResolution &resolution);

  private:
    Guest &guest_;
    bool pending_ = false;
    uint8_t allowed_ = 0;
    std::array<uint16_t, 13> saved_{}; // the caller's registers, in SAVED_REGISTERS order
};

} // namespace vpc

#endif
