// The command line: an argument that begins with "/" is a switch (its letter in either case, a
// value after a colon), every other one is positional. The switches choose the form of the run.
#ifndef MORVI_DRIVER_COMMAND_LINE_H
#define MORVI_DRIVER_COMMAND_LINE_H

#include <stdint.h>

#include "job/size_text.h" // /S:SIZE

// FORM_JOB lasts until the job is read: it then says the form, a flash, and fills the line.
enum Form { FORM_FLASH, FORM_VERIFY, FORM_READ, FORM_IDENTIFY, FORM_HELP, FORM_JOB };

struct CommandLine {
    Form form;
    const char *image_name;  // FORM_FLASH and FORM_VERIFY
    const char *option_text; // the interface option as typed; null when left out
    const char *backup_name; // /B:FILE, or null
    bool changed_only;       // /C
    const char *read_name;   // /R:FILE
    uint32_t read_size;      // /S:SIZE in bytes
    const char *log_name;    // /L:FILE, or null
    const char *job_name;    // /J:FILE, or null
    const char *log_switch;  // /L as typed, for its line when a job gives a log too
};

enum CommandLineCheck {
    COMMAND_LINE_OK,
    COMMAND_LINE_USAGE,      // the form's count of positional arguments is wrong
    COMMAND_LINE_BAD_SWITCH, // unknown, repeated, malformed or not allowed in its form
    COMMAND_LINE_READ_NEEDS_SIZE,
    COMMAND_LINE_BAD_SIZE,
};

// Which arguments beginning with "/" are switches. Under DOS and UEFI every one is; on the host a
// file name may begin with "/" too, so there only one in a switch's form is: a switch letter, then
// nothing, or a colon and a value for a switch that takes one.
enum SwitchRule { SWITCH_BY_SLASH, SWITCH_BY_FORM };

// argv[0] names the program. On an error *culprit is the text to name in its line: the switch
// as typed, or the size as typed.
CommandLineCheck read_command_line(int argc, char **argv, SwitchRule rule, CommandLine *line,
                                   const char **culprit);

#endif
