// Writes a line to standard output and ends with status 3.
#include "mz.inc"
start:
    SET_DS
    WRITE text, text_end - text
    EXIT 3
text:
    .ascii "Hello\r\n"
text_end:
image_end:
