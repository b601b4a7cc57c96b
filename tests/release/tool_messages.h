// The message lines MORVI.EXE can print, as printf formats, so that the manual can be checked
// against them: every one must appear there, with an example in place of each conversion.
#ifndef MORVI_TESTS_RELEASE_TOOL_MESSAGES_H
#define MORVI_TESTS_RELEASE_TOOL_MESSAGES_H

#include <string>
#include <vector>

// The "ERROR!!", "WARNING:" and "EC rom" texts in one source file, line end removed.
std::vector<std::string> messages_in_source(const std::string &source);

// The lines the tool prints without switches, and every message in the DOS build's sources
// (driver/ and platform/dos/ under source_dir), each once.
std::vector<std::string> tool_message_formats(const std::string &source_dir);

// True when line, without its leading blanks, is format with an example for each conversion:
// %s any word, %X upper-case hexadecimal digits, %lu and %u decimal digits, %c one character.
bool line_shows_format(const std::string &line, const std::string &format);

#endif
