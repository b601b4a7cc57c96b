// SIZE, a flash's size as /S and a job's flash-size write it: one rule for both, so a size typed
// on the command line and one written in a job are read alike.
#ifndef MORVI_JOB_SIZE_TEXT_H
#define MORVI_JOB_SIZE_TEXT_H

#include <stdint.h>

// SIZE: decimal bytes, or a number followed by K (x 1024) or M (x 1,048,576), in either case; a
// multiple of 65,536 from 64K to 16M. False for anything else.
bool size_text_value(const char *text, uint32_t *bytes);

#endif
