// Writes the open image into the EC's flash block by block, with read-back verify; with /B the
// blocks it will write are first copied into the backup file and written back from it when the
// flash fails; with /C a block that already equals the image is left untouched.
#ifndef MORVI_DRIVER_FLASH_SEQUENCE_H
#define MORVI_DRIVER_FLASH_SEQUENCE_H

#include "driver/blocks.h"
#include "driver/ec_session.h"
#include "driver/outcome.h"
#include "platform/platform.h"

#include <stdint.h>

struct FlashChoices {
    bool backup;       // the output file is created and waits for the backup
    bool changed_only; // /C
};

// Takes ownership of the open image file and closes it. image_name is the name as typed, for
// messages; image_size the size the file system reports. Returns the exit status.
int run_flash_sequence(Stream image, const char *image_name, uint32_t image_size,
                       FlashChoices choices);

bool block_has_data(void);
bool program_and_verify(void);
// Erases the current block (marked on the Erase row), then programs and verifies it unless it
// is blank; the image buffers hold what it must hold.
Outcome write_current_block(void);

void reset_flash_sequence_state(void);

#endif
