#include "driver/command_line.h"

#include <stddef.h>

namespace {

const char SWITCH_MARK = '/';
const char VALUE_MARK = ':';

enum SwitchBit {
    SWITCH_BACKUP = 0x01,
    SWITCH_CHANGED = 0x02,
    SWITCH_VERIFY = 0x04,
    SWITCH_READ = 0x08,
    SWITCH_SIZE = 0x10,
    SWITCH_IDENTIFY = 0x20,
    SWITCH_HELP = 0x40,
    SWITCH_LOG = 0x80,
    SWITCH_JOB = 0x100,
};

struct SwitchEntry {
    char letter; // upper case
    bool takes_value;
    uint16_t bit;
    // Kept symmetric in the table: take_switch looks only at the later switch's mask, so a pair
    // listed on one side alone would be allowed in one order and refused in the other.
    uint16_t combines_with; // the only other switches allowed in the same run
};

// /L joins every form but the help; a job says all the rest itself.
const SwitchEntry SWITCH_TABLE[] = {
    {'B', true, SWITCH_BACKUP, SWITCH_CHANGED | SWITCH_LOG},
    {'C', false, SWITCH_CHANGED, SWITCH_BACKUP | SWITCH_LOG},
    {'V', false, SWITCH_VERIFY, SWITCH_LOG},
    {'R', true, SWITCH_READ, SWITCH_SIZE | SWITCH_LOG},
    {'S', true, SWITCH_SIZE, SWITCH_READ | SWITCH_LOG},
    {'I', false, SWITCH_IDENTIFY, SWITCH_LOG},
    {'?', false, SWITCH_HELP, 0},
    {'L', true, SWITCH_LOG,
     SWITCH_BACKUP | SWITCH_CHANGED | SWITCH_VERIFY | SWITCH_READ | SWITCH_SIZE | SWITCH_IDENTIFY |
         SWITCH_JOB},
    {'J', true, SWITCH_JOB, SWITCH_LOG},
};

// Positional arguments each form takes: the image and its option, or the option alone.
struct FormShape {
    Form form;
    int fewest;
    int most;
};

const FormShape FORM_SHAPES[] = {
    {FORM_FLASH, 1, 2},    {FORM_VERIFY, 1, 2}, {FORM_READ, 0, 1},
    {FORM_IDENTIFY, 0, 1}, {FORM_HELP, 0, 0},   {FORM_JOB, 0, 0},
};

const int MOST_POSITIONAL = 2; // more than any form takes: the count alone is then wrong

struct Scan {
    uint16_t seen;
    // Runs parallel to SWITCH_TABLE. Null means the switch was not given, "" that it was given and
    // takes no value.
    const char *values[sizeof(SWITCH_TABLE) / sizeof(SWITCH_TABLE[0])];
    const char *size_switch; // as typed, for its line when /R is missing
    const char *log_switch;  // as typed
    const char *positional[MOST_POSITIONAL];
    // Stops at MOST_POSITIONAL + 1, so it can exceed the number of texts stored.
    int positional_count;
};

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

const SwitchEntry *entry_for(char letter, size_t *index) {
    for (size_t i = 0; i < sizeof(SWITCH_TABLE) / sizeof(SWITCH_TABLE[0]); ++i) {
        if (SWITCH_TABLE[i].letter == upper_case(letter)) {
            *index = i;
            return &SWITCH_TABLE[i];
        }
    }
    return nullptr;
}

// The value after "/X:", or "" for a switch that takes none; null when the text is malformed.
const char *switch_value(const SwitchEntry &entry, const char *after_letter) {
    if (!entry.takes_value) {
        return *after_letter == '\0' ? "" : nullptr;
    }
    if (*after_letter != VALUE_MARK || after_letter[1] == '\0') {
        return nullptr;
    }
    return after_letter + 1;
}

bool is_switch(const char *text, SwitchRule rule) {
    if (text[0] != SWITCH_MARK) {
        return false;
    }
    if (rule == SWITCH_BY_SLASH) {
        return true;
    }
    // By form, "/bin/fw" is positional: B is a switch letter, but no colon follows it. "/c" is
    // still taken as a switch.
    size_t index = 0;
    const SwitchEntry *entry = text[1] == '\0' ? nullptr : entry_for(text[1], &index);
    return entry != nullptr && switch_value(*entry, text + 2) != nullptr;
}

// A switch is taken when it is known, well formed, not seen before and allowed with every
// switch before it.
bool take_switch(const char *text, Scan *scan) {
    size_t index = 0;
    const SwitchEntry *entry = text[1] == '\0' ? nullptr : entry_for(text[1], &index);
    if (entry == nullptr) {
        return false;
    }
    const char *value = switch_value(*entry, text + 2);
    // The complement of combines_with also holds the switch's own bit, but a repeat is tested by
    // itself, so it is refused whatever the mask says. After /B, /V fails because its mask allows
    // only /L.
    if (value == nullptr || (scan->seen & entry->bit) != 0 ||
        (scan->seen & ~entry->combines_with) != 0) {
        return false;
    }
    scan->seen = static_cast<uint16_t>(scan->seen | entry->bit);
    scan->values[index] = value;
    if (entry->bit == SWITCH_SIZE) {
        scan->size_switch = text;
    }
    if (entry->bit == SWITCH_LOG) {
        scan->log_switch = text;
    }
    return true;
}

const char *value_of(const Scan &scan, uint16_t bit) {
    for (size_t i = 0; i < sizeof(SWITCH_TABLE) / sizeof(SWITCH_TABLE[0]); ++i) {
        if (SWITCH_TABLE[i].bit == bit) {
            return scan.values[i];
        }
    }
    return nullptr;
}

// No bit for a form, or just /B, /C or /L, means a flash. The order of the tests settles nothing
// between forms, since take_switch never lets two of them into one scan.
Form form_of(uint16_t seen) {
    if ((seen & SWITCH_HELP) != 0) {
        return FORM_HELP;
    }
    if ((seen & SWITCH_JOB) != 0) {
        return FORM_JOB;
    }
    if ((seen & (SWITCH_READ | SWITCH_SIZE)) != 0) {
        return FORM_READ;
    }
    if ((seen & SWITCH_IDENTIFY) != 0) {
        return FORM_IDENTIFY;
    }
    return (seen & SWITCH_VERIFY) != 0 ? FORM_VERIFY : FORM_FLASH;
}

bool count_fits(Form form, int count) {
    for (const FormShape &shape : FORM_SHAPES) {
        if (shape.form == form) {
            return count >= shape.fewest && count <= shape.most;
        }
    }
    return false;
}

void fill_line(const Scan &scan, CommandLine *line) {
    line->form = form_of(scan.seen);
    line->backup_name = value_of(scan, SWITCH_BACKUP);
    line->changed_only = (scan.seen & SWITCH_CHANGED) != 0;
    line->read_name = value_of(scan, SWITCH_READ);
    line->log_name = value_of(scan, SWITCH_LOG);
    line->job_name = value_of(scan, SWITCH_JOB);
    line->log_switch = scan.log_switch;
    // With an image the option is the second positional argument, otherwise the first. count_fits
    // has already passed, so the index stays inside the array and the image is present. read_size
    // is left alone here because check_scan has set it.
    bool takes_image = line->form == FORM_FLASH || line->form == FORM_VERIFY;
    int option_at = takes_image ? 1 : 0;
    line->image_name = takes_image ? scan.positional[0] : nullptr;
    line->option_text = scan.positional_count > option_at ? scan.positional[option_at] : nullptr;
}

// Switches first, left to right, then what they need of each other, then the count.
CommandLineCheck check_scan(const Scan &scan, CommandLine *line, const char **culprit) {
    if ((scan.seen & SWITCH_SIZE) != 0 && (scan.seen & SWITCH_READ) == 0) {
        *culprit = scan.size_switch;
        return COMMAND_LINE_BAD_SWITCH;
    }
    // No text is at fault here, nor for a wrong count, so the culprit stays null for both.
    if ((scan.seen & SWITCH_READ) != 0 && (scan.seen & SWITCH_SIZE) == 0) {
        return COMMAND_LINE_READ_NEEDS_SIZE;
    }
    const char *size = value_of(scan, SWITCH_SIZE);
    // A null size means no /S. The value goes straight into the line, so read_size may be set even
    // when the count then fails.
    if (size != nullptr && !size_text_value(size, &line->read_size)) {
        *culprit = size;
        return COMMAND_LINE_BAD_SIZE;
    }
    if (!count_fits(form_of(scan.seen), scan.positional_count)) {
        return COMMAND_LINE_USAGE;
    }
    fill_line(scan, line);
    return COMMAND_LINE_OK;
}

// Out of line: a caller built for size would clear them with string instructions of its own.
[[gnu::noinline]] void clear_line_and_scan(CommandLine *line, Scan *scan) {
    *line = CommandLine();
    *scan = Scan();
}

} // namespace

CommandLineCheck read_command_line(int argc, char **argv, SwitchRule rule, CommandLine *line,
                                   const char **culprit) {
    Scan scan;
    clear_line_and_scan(line, &scan);
    *culprit = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *text = argv[i];
        if (!is_switch(text, rule)) {
            if (scan.positional_count < MOST_POSITIONAL) {
                scan.positional[scan.positional_count] = text;
            }
            if (scan.positional_count <= MOST_POSITIONAL) {
                ++scan.positional_count;
            }
        } else if (!take_switch(text, &scan)) {
            *culprit = text;
            return COMMAND_LINE_BAD_SWITCH;
        }
    }
    return check_scan(scan, line, culprit);
}
