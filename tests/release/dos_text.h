// The rules for the text files of the DOS release, which are read with TYPE and MORE on an
// 80-column screen: printable ASCII only, every line ended by CR LF, at most 79 characters a line
// (a line of 80 would wrap on some displays and shift MORE's page count).
#ifndef MORVI_TESTS_RELEASE_DOS_TEXT_H
#define MORVI_TESTS_RELEASE_DOS_TEXT_H

#include <string>
#include <vector>

const size_t DOS_TEXT_MAX_COLUMNS = 79;

// One entry per broken rule ("line 3: ..."), empty when the text keeps them all.
std::vector<std::string> dos_text_problems(const std::string &bytes);

// The lines without their CR LF.
std::vector<std::string> dos_text_lines(const std::string &bytes);

#endif
