// The three progress rows, one column per block, drawn straight into the text screen.
#ifndef MORVI_DRIVER_PROGRESS_SCREEN_H
#define MORVI_DRIVER_PROGRESS_SCREEN_H

#include <stdint.h>

const uint8_t ERASE_ROW = 10;
const uint8_t PROGRAM_ROW = 11;
const uint8_t VERIFY_ROW = 12;
const uint8_t MESSAGE_ROW = 14;
const uint8_t LABEL_COLUMN = 1;
const uint8_t MARK_COLUMN_BASE = 10;
const int FAILED_GLYPH_BASE = 31;

void draw_labels(void);
void mark_erase(int16_t block);
void mark_program(int16_t block);
void mark_verified(int16_t block);
// failed_attempts: the failures of this block before this one.
void mark_verify_failed(int16_t block, uint16_t failed_attempts);
void park_cursor(void);

#endif
