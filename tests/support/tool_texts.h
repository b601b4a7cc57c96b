// The texts the tool prints before any port is touched, line by line as it prints them: the
// banner, the usage text and the help of /?. Every harness (morvi-sim, DOSBox, the release zip,
// MORVI.EFI) expects these same lines.
#ifndef MORVI_TESTS_SUPPORT_TOOL_TEXTS_H
#define MORVI_TESTS_SUPPORT_TOOL_TEXTS_H

#include <string>
#include <vector>

namespace testsupport {

// The banner's six rows, the two empty ones included.
const std::vector<std::string> BANNER_ROWS = {
    "Copyright (c) morvi contributors.",
    "Program:MORVI.EXE    Tessaline EC flash tool.",
    "Date:2010/03/18",
    "Version:1.1",
    "",
    "",
};

const std::vector<std::string> USAGE_ROWS = {
    "Usage: morvi filename Option",
    "Option: 0-use port 62/66",
    "        1-use port 68/6C",
    "        2-use port 299/s9A",
};

const std::vector<std::string> HELP_ROWS = {
    "Usage: morvi IMAGE [OPTION] [/B:FILE] [/C]  flash IMAGE into the EC",
    "       morvi IMAGE [OPTION] /V              verify only: compare, write nothing",
    "       morvi /R:FILE /S:SIZE [OPTION]       read the flash into FILE",
    "       morvi /I [OPTION]                    show the flash ID and the machine",
    "       morvi /J:JOB [/L:FILE]               run the job in JOB (/? this help)",
    "OPTION   0-port 62/66 (also when left out), 1-port 68/6C, 2-port 299/29A",
    "/B:FILE  before the first erase, read every block IMAGE writes into FILE;",
    "         if the flash then fails, write them back from FILE",
    "/C       leave blocks that already equal IMAGE untouched (combines with /B)",
    "/V       read every block IMAGE would write and compare it with IMAGE",
    "/R:FILE  read SIZE bytes of the flash from address 0 into FILE",
    "/S:SIZE  bytes, or a number with K or M: a multiple of 64K from 64K to 16M",
    "/L:FILE  with any form: append a record of the run to FILE (made if missing)",
    "/B, /R: FILE must not exist yet. Keep a backup off this machine.",
    "Exit: 0 done  1 usage or switch error  2 a check failed, nothing was sent",
    "      3 failed after the EC was sent its first request (a flash: run again)",
    "      4 verify differs  5 flash failed, restored  6 not the job's EC",
};

} // namespace testsupport

#endif
