// Where a buffer's bytes are, for the backend's own copies into it.
#ifndef MORVI_PLATFORM_UEFI_BUFFER_MEMORY_H
#define MORVI_PLATFORM_UEFI_BUFFER_MEMORY_H

#include "platform/platform.h"

#include <stdint.h>

uint8_t *buffer_bytes(Buffer buffer);

#endif
