// The firmware's serial console as a screen: the text and the ANSI cursor and erase sequences
// that OVMF's terminal driver sends, replayed into rows, so that a test sees the cells a user
// would.
#ifndef MORVI_TESTS_UEFI_TERMINAL_SCREEN_H
#define MORVI_TESTS_UEFI_TERMINAL_SCREEN_H

#include <string>
#include <vector>

// The rows 1 to row_count after replaying the output, trailing blanks removed.
std::vector<std::string> terminal_rows(const std::string &output, size_t row_count);
// The lines as they were sent, each up to its CR LF, with the control sequences left out: for
// text printed line by line, where the rows it lands on do not matter.
std::vector<std::string> terminal_lines(const std::string &output);

#endif
