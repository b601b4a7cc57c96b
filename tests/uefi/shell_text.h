// What the UEFI shell writes into a file for `>` (UCS-2 with a byte-order mark) and its lines,
// for the tests that read such files back from the disk.
#ifndef MORVI_TESTS_UEFI_SHELL_TEXT_H
#define MORVI_TESTS_UEFI_SHELL_TEXT_H

#include <string>
#include <vector>

// The text as ASCII, every other character as '?'; a note in angle brackets when it is not UCS-2.
std::string from_ucs2(const std::string &bytes);
// The CR LF lines; a last line without its end gets "<no line end>".
std::vector<std::string> lines_of(const std::string &text);

#endif
