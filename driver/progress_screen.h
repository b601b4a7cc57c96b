// The progress rows, one column per block, drawn straight into the text screen: Erase, Program
// and Verify for a flash, with the Read row above them when the flash reads blocks first.
#ifndef MORVI_DRIVER_PROGRESS_SCREEN_H
#define MORVI_DRIVER_PROGRESS_SCREEN_H

#include <stdint.h>

const uint8_t READ_ROW = 9;
const uint8_t ERASE_ROW = 10;
const uint8_t PROGRAM_ROW = 11;
const uint8_t VERIFY_ROW = 12;
const uint8_t MESSAGE_ROW = 14;
const uint8_t LABEL_COLUMN = 1;
const uint8_t MARK_COLUMN_BASE = 10;
const int FAILED_GLYPH_BASE = 31;

// Erase, Program and Verify.
void draw_labels(void);
void draw_read_label(void);
void draw_verify_label(void);
void mark_erase(int16_t block);
void mark_program(int16_t block);
void mark_verified(int16_t block);
// failed_attempts: the failures of this block before this one.
void mark_verify_failed(int16_t block, uint16_t failed_attempts);
// The block was read (twice and equal, and written to the file, where there is one).
void mark_read(int16_t block);
// The block already equalled the image: no erase, no program.
void mark_untouched(int16_t block);
// A verify-only run found the block different from the image.
void mark_differs(int16_t block);
void park_cursor(void);

#endif
