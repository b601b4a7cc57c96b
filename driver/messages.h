// Every text the tool prints, in one place.
#ifndef MORVI_DRIVER_MESSAGES_H
#define MORVI_DRIVER_MESSAGES_H

// Supplies the strings that callers hand to stdout_print and console_write as formats. Both take
// variable arguments, so the conversions are a contract with each call: %lu needs an unsigned
// long, %X an unsigned int, and the arguments have to follow the order of the text. Some strings
// are chosen at run time and printed by one shared call, so the members of such a group have to
// work with the same arguments.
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

// Also printed when both the job and the command line name a log; %s is then the typed switch.
const char SWITCH_NOT_VALID[] = "ERROR!! Switch %s is not valid.\n";
const char READ_NEEDS_SIZE[] = "ERROR!! Switch /R needs /S:SIZE.\n";
const char SIZE_NOT_VALID[] = "ERROR!! Size %s is not valid.\n";

// One 80x25 screen below the banner: rows 7 to 23, the cursor left on row 24.
const char HELP[] =
    "Usage: morvi IMAGE [OPTION] [/B:FILE] [/C]  flash IMAGE into the EC\n"
    "       morvi IMAGE [OPTION] /V              verify only: compare, write nothing\n"
    "       morvi /R:FILE /S:SIZE [OPTION]       read the flash into FILE\n"
    "       morvi /I [OPTION]                    show the flash ID and the machine\n"
    "       morvi /J:JOB [/L:FILE]               run the job in JOB (/? this help)\n"
    "OPTION   0-port 62/66 (also when left out), 1-port 68/6C, 2-port 299/29A\n"
    "/B:FILE  before the first erase, read every block IMAGE writes into FILE;\n"
    "         if the flash then fails, write them back from FILE\n"
    "/C       leave blocks that already equal IMAGE untouched (combines with /B)\n"
    "/V       read every block IMAGE would write and compare it with IMAGE\n"
    "/R:FILE  read SIZE bytes of the flash from address 0 into FILE\n"
    "/S:SIZE  bytes, or a number with K or M: a multiple of 64K from 64K to 16M\n"
    "/L:FILE  with any form: append a record of the run to FILE (made if missing)\n"
    "/B, /R: FILE must not exist yet. Keep a backup off this machine.\n"
    "Exit: 0 done  1 usage or switch error  2 a check failed, nothing was sent\n"
    "      3 failed after the EC was sent its first request (a flash: run again)\n"
    "      4 verify differs  5 flash failed, restored  6 not the job's EC\n";

const char INPUT_FILENAME_LINE[] = "Input Filename: %s\n";
// The command port comes first, then the data port, so option 0 prints 0x66 0x62.
const char PORT_DOES_NOT_OPEN[] = "ERROR!! Port 0x%X 0x%X does not open.\n";
const char KBC_DOES_NOT_OPEN[] = "ERROR!! Port 60/64 does not open.\n";
const char FILE_DOES_NOT_EXIST[] = "ERROR!! File %s does not exist.\n";
const char FILE_NOT_A_DISK_FILE[] = "ERROR!! File %s is not a disk file.\n";
// The refusal starts half a block past 16 MiB: 16,809,983 bytes still make 256 blocks, 16,809,984
// would make 257.
const char FILE_TOO_LARGE[] = "ERROR!! File %s is larger than 16 MiB.\n";
const char FILE_EXISTS[] = "ERROR!! File %s already exists.\n";
const char FILE_CANNOT_BE_CREATED[] = "ERROR!! File %s cannot be created.\n";
const char DRIVES_ARE_ONE_DRIVE[] =
    "ERROR!! Drives %c: and %c: are one drive; use one letter for all files.\n";

const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.\n";
const char BYTES_NOT_WRITTEN[] = "WARNING: %lu bytes at the end of the image were not written.\n";
const char BYTES_NOT_COMPARED[] = "WARNING: %lu bytes at the end of the image were not compared.\n";
const char NOT_ENOUGH_MEMORY[] = "ERROR!! Not enough memory.\n";
const char KBC_DOES_NOT_RESPOND[] = "ERROR!! Port 60/64 does not respond.\n";
const char BLOCK_VERIFY_FAILED[] = "ERROR!! Block %X verify failed.\n";
const char EC_DOES_NOT_RESPOND[] = "ERROR!! EC does not respond.\n";
const char FILE_READ_ERROR[] = "ERROR!! File %s read error.\n";
const char BLOCK_OVERWRITTEN[] = "ERROR!! Block %X was overwritten: image larger than the flash.\n";
const char BLOCK_NOT_ERASED[] = "ERROR!! Block %X was not erased.\n";
const char FILE_WRITE_ERROR[] = "ERROR!! File %s write error.\n";
const char BLOCK_NOT_SAME_TWICE[] = "ERROR!! Block %X does not read the same twice.\n";
const char BLOCK_DIFFERS[] = "ERROR!! Block %X differs from the image.\n";
const char VERIFY_OK[] = "EC rom verify ok. Please remove all power source to reset EC.\n";
const char READ_OK[] = "EC rom read ok. Please remove all power source to reset EC.\n";
const char FLASH_ID_LINE[] = "Flash ID: 0x%X (%s)\n";
const char MACHINE_LINE[] = "Machine: %s %s, serial %s\n";
const char MACHINE_UNKNOWN_LINE[] = "Machine: unknown (no SMBIOS)\n";
const char MACHINE_TEXT_NONE[] = "(none)"; // a string the table leaves empty
const char POWER_LINE[] = "Please remove all power source to reset EC.\n";
const char RESTORED[] = "EC rom restored from %s.\n";
const char LOG_CANNOT_BE_WRITTEN[] = "ERROR!! Log %s cannot be written.\n";
const char LOG_WRITE_ERROR[] = "ERROR!! Log %s write error.\n";
const char JOB_CANNOT_BE_READ[] = "ERROR!! Job %s cannot be read.\n";
const char JOB_LINE_NOT_VALID[] = "ERROR!! Job %s line %lu is not valid.\n";
const char NO_FREE_BACKUP_NAME[] = "ERROR!! No free backup name for %s.\n";
const char IMAGE_NOT_JOBS_SHA256[] = "ERROR!! Image %s does not match the job's SHA-256.\n";
const char IMAGE_LARGER_THAN_JOBS_FLASH[] =
    "ERROR!! Image %s is larger than the job's flash size.\n";
const char MACHINE_NAMES_NO_MODEL[] = "ERROR!! This machine does not name its model (no SMBIOS).\n";
const char MACHINE_NOT_THE_JOBS[] = "ERROR!! This machine is %s %s, not one the job names.\n";
const char FLASH_ID_NOT_THE_JOBS[] = "ERROR!! Flash ID 0x%X is not the job's 0x%X.\n";
const char CANCELLED[] = "Cancelled.\n";
const char SUMMARY_IMAGE[] = "Image  : %s, %lu bytes, SHA-256 ok\n";
const char SUMMARY_BLOCKS[] = "Blocks : %lu to erase and write\n";
const char SUMMARY_BLOCKS_CHANGED_ONLY[] = "Blocks : %lu, those that differ erased and written\n";
const char SUMMARY_BACKUP[] = "Backup : %s\n";
const char SUMMARY_NO_BACKUP[] = "Backup : none\n";
const char CONFIRM_PROMPT[] = "Press Y to flash, Esc to cancel.\n";
const char COUNTDOWN_START[] = "Flashing in 10 s; press any key to cancel.";
const char COUNTDOWN_SECOND[] = " %lu";
const char LINE_END[] = "\n";
const char LINE_START[] = "\r";
const char PRESS_ANY_KEY[] = "Press any key.\n";
const char NOT_RESTORED[] = "ERROR!! EC rom could not be restored from %s.\n";
const char LOG_IS_RUNS_FILE[] = "ERROR!! Log %s is one of the run's files.\n";
const char LOG_NOT_A_RECORD[] = "ERROR!! Log %s is not a record of this tool.\n";
const char IMAGE_CHANGED_LINE[] = "ERROR!! Image %s changed while it was read.\n";
const char NOT_ENOUGH_ROOM[] = "ERROR!! Not enough room on the disk for %s.\n";
const char JOB_SAVED_AS_UNICODE[] =
    "ERROR!! Job %s is saved as Unicode; save it as plain text (ANSI).\n";
const char JOB_TOO_LARGE[] = "ERROR!! Job %s is larger than 4096 bytes.\n";
const char NO_SERIAL_NUMBER[] =
    "This unit has no serial number: mark it with its backup's name, %s.\n";
const char RUN_DID_NOT_END[] = "The run of %s did not end.\n";
const char FLASHED_BEFORE[] = "This machine was flashed with this image at %s.\n";
const char SUMMARY_BACKUP_BEFORE[] = "Backup : %s (taken before the run that did not end)\n";
const char FILE_NOT_RECEIVED_WHOLE[] = "ERROR!! File %s was not received whole.\n";
const char SERVER_DOES_NOT_ANSWER[] = "ERROR!! Server %s does not answer.\n";
const char SERVER_ANSWERED[] = "ERROR!! Server %s answered %lu.\n";
const char FIRMWARE_HAS_NO_HTTP[] = "ERROR!! This firmware has no HTTP: nothing can be uploaded.\n";
const char LOG_NOT_SENT_RETRYING[] = "ERROR!! Log %s could not be sent; trying again.\n";
const char LOG_NOT_SENT[] = "ERROR!! Log %s could not be sent.\n";
const char MACHINE_NOTE_NOT_WRITTEN[] = "ERROR!! This machine's note cannot be written.\n";
const char NOTHING_TO_DO[] = "This machine was flashed with this image at %s; nothing to do.\n";
const char LAST_FLASH_LINE[] = "Last flash: %s, status %lu, image sha256 %s.\n";
const char LAST_FLASH_NOT_ENDED[] = "Last flash: %s, did not end, image sha256 %s.\n";
const char LAST_FLASH_NONE[] = "Last flash: none.\n";

#endif
