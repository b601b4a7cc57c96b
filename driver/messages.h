// Every text the tool prints, in one place.
#ifndef MORVI_DRIVER_MESSAGES_H
#define MORVI_DRIVER_MESSAGES_H

const char BANNER[] = "Copyright (c) morvi contributors.\n"
                      "Program:MORVI.EXE    Tessaline EC flash tool.\n"
                      "Date:2010/03/18\n"
                      "Version:1.1\n"
                      "\n"
                      "\n";

const char USAGE[] = "Usage: morvi filename Option\n"
                     "Option: 0-use port 62/66\n"
                     "        1-use port 68/6C\n"
                     "        2-use port 299/s9A\n";

const char INPUT_FILENAME_LINE[] = "Input Filename: %s\n";
const char PORT_DOES_NOT_OPEN[] = "ERROR!! Port 0x%X 0x%X does not open.\n";
const char KBC_DOES_NOT_OPEN[] = "ERROR!! Port 60/64 does not open.\n";
const char FILE_DOES_NOT_EXIST[] = "ERROR!! File %s does not exist.\n";
const char FILE_NOT_A_DISK_FILE[] = "ERROR!! File %s is not a disk file.\n";
const char FILE_TOO_LARGE[] = "ERROR!! File %s is larger than 16 MiB.\n";

const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.\n";
const char BYTES_NOT_WRITTEN[] = "WARNING: %lu bytes at the end of the image were not written.\n";
const char NOT_ENOUGH_MEMORY[] = "ERROR!! Not enough memory.\n";
const char KBC_DOES_NOT_RESPOND[] = "ERROR!! Port 60/64 does not respond.\n";
const char BLOCK_VERIFY_FAILED[] = "ERROR!! Block %X verify failed.\n";
const char EC_DOES_NOT_RESPOND[] = "ERROR!! EC does not respond.\n";
const char FILE_READ_ERROR[] = "ERROR!! File %s read error.\n";
const char BLOCK_0_OVERWRITTEN[] =
    "ERROR!! Block 0 was overwritten: image larger than the flash.\n";

#endif
