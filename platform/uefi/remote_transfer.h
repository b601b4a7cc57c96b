// Whole files to and from servers through the firmware's own protocols: HTTP GET and PUT
// (http_transfer.cpp), a TFTP read through the PXE base code (tftp_transfer.cpp). Each is
// bounded by the network timeout, on the program's own clock where the firmware lets it be,
// and says how it ended as the platform's TransferOutcome (TRANSFER_NONE: done).
#ifndef MORVI_PLATFORM_UEFI_REMOTE_TRANSFER_H
#define MORVI_PLATFORM_UEFI_REMOTE_TRANSFER_H

#include "platform/platform.h"
#include "platform/uefi/uefi.h"

// What network_timeout_set last gave, in milliseconds.
uint32_t transfer_timeout_ms(void);

// A transfer's bound, on a timer event of the firmware's: it keeps real time also across a call
// that blocks inside the firmware, where clock_ms stands still, and on a processor whose counter
// is no clock, where clock_ms runs slow. Without a timer event, clock_ms is all there is.
struct Deadline {
    EFI_EVENT timer;
    bool passed;
    uint32_t started_ms;
    uint32_t ms;
};
void deadline_start(Deadline *deadline, uint32_t ms);
bool deadline_passed(Deadline *deadline);
void deadline_end(Deadline *deadline);

// The body of a 200 answer, exactly its Content-Length long, into pool memory the caller frees
// (*bytes is null after a failure). url is "http://HOST[:PORT]/PATH".
TransferOutcome http_get(const CHAR16 *url, uint8_t **bytes, UINTN *length);
// Stored only when the server answers 201 or 204; only_if_new sends "If-None-Match: *".
TransferOutcome http_put(const CHAR16 *url, const uint8_t *bytes, UINTN length, bool only_if_new);

// The whole file of that name (as the server takes it, in ASCII) from the TFTP server, exactly
// its announced size, into pool memory the caller frees.
TransferOutcome tftp_get(const EFI_IPv4_ADDRESS &server, const CHAR8 *name, uint8_t **bytes,
                         UINTN *length);

#endif
