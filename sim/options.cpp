#include "sim/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "sim/ec_interface.h"
#include "sim/host_file.h"
#include "sim/numbers.h"
#include "sim/option_values.h"
#include "sim/pit.h"
#include "sim/scan_codes.h"
#include "sim/smbios_model.h"

namespace sim {

namespace {

constexpr size_t DOS_TAIL_MAX = 126; // the PSP's command tail, without its length and CR
constexpr unsigned char CONTROL_CHARACTERS_END = 0x20;
constexpr unsigned char DELETE_CHARACTER = 0x7F;
constexpr uint64_t MAX_LATENCY = UINT32_MAX;
constexpr uint64_t MAX_BYTE = 0xFF;

const char *program_name(Program program) {
    return program == Program::Vpc ? "vpc" : "morvi-sim";
}

// Option values kept as text so that numbers take hex too and every message reads alike.
struct RawOptions {
    std::string ec_pair, flash_size, flash_id, ec_latency, erase_latency, screen_size, pic_masks;
    std::string dos_version, typeahead, pit_reload, shared_drives, smbios, date_time;
    std::string keys_during_flash, keys_pressed, disk_free, smbios_entry, smbios_table_at;
    std::vector<std::string> faults;
};

// Carries the complete message for the user up to parse_options, which catches it beside CLI11's
// own errors.
class BadOption : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void define_vpc_options(CLI::App &app, SimOptions &options, RawOptions &raw) {
    VpcOptions &vpc = options.vpc;
    app.add_flag("--count", options.count, "print instructions and port accesses");
    app.add_flag("--scramble-registers", vpc.scramble_registers,
                 "DOS and BIOS calls return random upper register halves, FS and GS");
    app.add_option("--dos-version", raw.dos_version,
                   "DOS version the rig reports (default 6.22; 3.1 is 3.10)")
        ->type_name("X.Y");
    app.add_flag("--windows", vpc.windows, "INT 2Fh AX=1600h reports Windows running");
    app.add_flag("--nt-dos-box", vpc.nt_dos_box, "INT 21h AX=3306h reports the NT DOS box");
    app.add_option("--typeahead", raw.typeahead,
                   "keys in the BIOS keyboard buffer at start, ^X for a control key")
        ->type_name("KEYS");
    app.add_flag("--at-keyboard-bios", vpc.at_keyboard_bios,
                 "INT 09h sends 0xAD/0xAE as an AT BIOS does; IRQ 1 once after the tool's 0xAD");
    app.add_option("--pit-reload", raw.pit_reload,
                   "timer channel 0's reload value, as a program that speeds up the timer leaves "
                   "it (even, 2 to 65536; default 65536)");
    app.add_option("--shared-drives", raw.shared_drives,
                   "DOS serves these two drive letters from one physical drive (INT 21h "
                   "AX=440Eh), as on a machine with one floppy drive")
        ->type_name("XY");
    app.add_flag("--write-protect", vpc.write_protect,
                 "every write to the disk meets the write-protect critical error (INT 24h)");
    app.add_option("--smbios-entry", raw.smbios_entry,
                   "the SMBIOS entry points in the BIOS segment: 2 (\"_SM_\", the default), 3 "
                   "(\"_SM3_\") or both")
        ->type_name("2|3|both");
    app.add_option("--smbios-table-at", raw.smbios_table_at,
                   "the table address the entry points give (default 0x7FEE1000); one the rig "
                   "has no memory at is written all the same")
        ->type_name("ADDRESS");
}

void define_options(CLI::App &app, Program program, SimOptions &options, RawOptions &raw) {
    app.add_option("--ec-pair", raw.ec_pair, "where the EC answers: 0 62/66, 1 68/6C, 2 299/29A");
    app.add_option("--flash-size", raw.flash_size, "size of the EC's flash in bytes");
    app.add_option("--flash-id", raw.flash_id, "identity byte the EC offers (0xBF: SST)");
    app.add_option("--flash-in", options.flash_in_path, "flash contents before the run");
    app.add_option("--flash-out", options.flash_out_path, "flash contents after the run");
    app.add_option("--fault", raw.faults,
                   "corrupt:BLOCK:OFFSET:COUNT, silent:BLOCK, silent:id, stuck-ibf:BLOCK, "
                   "read-error:BLOCK[:PASS], write-error:BLOCK, write-error:log, "
                   "flaky-read:BLOCK:N, no-memory:N, kbc-stuck:N, ignore-erase:BLOCK, "
                   "image-changes:PASS, power-cut:BLOCK (status 72)");
    app.add_flag("--no-ec", options.config.no_ec, "nothing answers at any EC port");
    app.add_flag("--no-kbc", options.config.no_kbc, "nothing answers at 0x60/0x64");
    app.add_option("--ec-latency", raw.ec_latency, "busy status reads after each byte");
    app.add_option("--erase-latency", raw.erase_latency, "busy status reads after an erase");
    app.add_option("--screen-size", raw.screen_size, "text mode at start")->type_name("COLSxROWS");
    app.add_option("--date-time", raw.date_time,
                   "date and time of day the clock gives all run long (2026-01-01T12:00:00)")
        ->type_name("YYYY-MM-DDTHH:MM:SS");
    app.add_option("--screen", options.screen_path, "final text screen to this file");
    app.add_option("--trace", options.trace_path, "EC, 8042 and PIC mask accesses to this file");
    app.add_flag("--trace-times", options.trace_times,
                 "each trace line starts with the time of its first access in microseconds");
    app.add_option("--stdout", options.stdout_path, "standard output redirected to this file");
    app.add_option("--pic-masks", raw.pic_masks,
                   "interrupt controller masks at start (default 0xB8:0x8F)")
        ->type_name("M1:M2");
    app.add_option("--keys-during-flash", raw.keys_during_flash,
                   "keys typed while the keyboard is disabled, sent by the 8042 after 0xAE: "
                   "letters, digits and signs as on a US keyboard, \\r Enter, ^C Ctrl-C, "
                   "^B Ctrl-Break, ^D Ctrl-Alt-Del, \\\\ and ^^ for \\ and ^ (at most " +
                       std::to_string(MAX_FLASH_KEYS) + " keys)")
        ->type_name("TEXT");
    app.add_option("--keys", raw.keys_pressed,
                   "keys pressed while the tool waits for one (a job's confirmation, \"Press any "
                   "key.\"), one per wait: \\r Enter, \\e Esc, \\\\ for \\; none left when it "
                   "waits: the run ends with status 70")
        ->type_name("TEXT");
    app.add_option("--disk-free", raw.disk_free,
                   "bytes free on the disk; a write past them is short, as on a full disk "
                   "(default: no limit)")
        ->type_name("BYTES");
    app.add_option("--smbios", raw.smbios,
                   "the machine's SMBIOS System Information, its UUID 32 hex digits (dashes "
                   "allowed), or none (the default)" +
                       std::string(program == Program::Vpc
                                       ? "; the table lies above 1 MiB, reached through INT 15h "
                                         "AH=87h"
                                       : ""))
        ->type_name("MAKER:MODEL:SERIAL[:UUID]");
    if (program == Program::MorviSim) {
        app.add_flag("--live", options.live, "draw the screen in the terminal while it runs");
        app.add_option("--boot", options.boot_job_path,
                       "run as MORVI.EFI started by the firmware, with this job in the place of "
                       "the stick's MORVI.JOB (no tool command line then)")
            ->type_name("JOB");
    } else {
        define_vpc_options(app, options, raw);
    }
}

// True for a known option that needs a value, false for flags and unknown names. The form
// "--trace=x" is looked up with its "=x" and so is not found, which suits the callers: no separate
// value follows it.
bool takes_value(const CLI::App &app, const std::string &argument) {
    const CLI::Option *option = app.get_option_no_throw(argument);
    return option != nullptr && option->get_items_expected_min() > 0;
}

// A missing value must not take the next option's name as its own.
bool looks_like_option(const std::string &argument) {
    // Two dashes are needed, so a value such as "-1" passes as a value here. The separator "--"
    // counts as an option too, which makes "--trace -- IMAGE" a missing value.
    return argument.size() >= 2 && argument[0] == '-' && argument[1] == '-';
}

// Where the tool's command line begins: after "--", or at the first argument that is neither
// an option nor an option's value.
size_t tool_line_start(const CLI::App &app, const std::vector<std::string> &arguments,
                       bool &after_separator) {
    after_separator = false;
    // Walks the arguments before CLI11 sees them, so that the tool's own options are not taken for
    // the simulator's. In "--ec-pair 1 IMAGE --x" the 1 is skipped as a value and the result is 2,
    // the index of IMAGE.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--") {
            after_separator = true;
            // The index is that of the "--" itself; the caller uses after_separator to step over
            // it.
            return i;
        }
        // An empty argument and a single "-" also begin the tool's line.
        if (argument.size() < 2 || argument[0] != '-') {
            return i;
        }
        // Skips the value, which would otherwise look like the start of the tool's line. Unknown
        // options are passed over alone and left for CLI11 to report.
        if (takes_value(app, argument)) {
            ++i;
        }
    }
    // Reached when there is no tool command line. A value-taking option at the very end moves i
    // past the size, so the size is returned and not i.
    return arguments.size();
}

std::string empty_value_message(const std::string &name) {
    return name + " needs a value, not an empty one";
}

// CLI11 would call "--trace=" a missing value; it is an empty one.
void refuse_empty_after_equals(const CLI::App &app, const std::string &argument) {
    // The first '=' ends the name; any later ones belong to the value. Flags and unknown names
    // written with a bare '=' are left to CLI11.
    const size_t equals = argument.find('=');
    if (equals != std::string::npos && equals + 1 == argument.size() &&
        takes_value(app, argument.substr(0, equals))) {
        throw BadOption(empty_value_message(argument.substr(0, equals)));
    }
}

// Runs before CLI11 parses, on the arguments in their original order. It steps from option to
// option, so that a value is not examined as if it were an option.
void require_values(const CLI::App &app, const std::vector<std::string> &own) {
    for (size_t i = 0; i < own.size(); ++i) {
        refuse_empty_after_equals(app, own[i]);
        if (!takes_value(app, own[i])) {
            continue;
        }
        // "--trace --no-ec" is refused here, as "--no-ec" would otherwise become the name of the
        // trace file. To give such a value on purpose, it has to be joined with '='.
        if (i + 1 == own.size() || looks_like_option(own[i + 1])) {
            throw BadOption(own[i] + " needs a value");
        }
        ++i;
    }
}

// An empty value is a mistake in a script, not a way of leaving an option out.
void refuse_empty_values(const CLI::App &app) {
    // Catches an empty value given as a separate argument, as from --trace "$FILE" with FILE
    // unset. It needs the parsed results, so it runs after app.parse().
    for (const CLI::Option *option : app.get_options()) {
        // Flags take no value and are left out of the check.
        if (option->get_items_expected_min() == 0) {
            continue;
        }
        for (const std::string &value : option->results()) {
            if (value.empty()) {
                throw BadOption(empty_value_message(option->get_name()));
            }
        }
    }
}

// Converts a value or throws with the option's name and bounds in decimal: with --ec-pair 3 the
// message says "takes a number from 0 to 2". The bounds passed in must fit the type the caller
// casts to, because the casts do not check again.
uint64_t number_option(const std::string &name, const std::string &text, uint64_t minimum,
                       uint64_t maximum) {
    uint64_t value = 0;
    if (!parse_number(text, minimum, maximum, value)) {
        throw BadOption(name + " takes a number from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum) + ", not \"" + text + "\"");
    }
    return value;
}

void apply_screen_size(const std::string &text, MachineConfig &config) {
    if (!parse_screen_size(text, config.screen_columns, config.screen_rows)) {
        throw BadOption("--screen-size takes COLSxROWS with " + std::to_string(MIN_SCREEN_COLUMNS) +
                        " to " + std::to_string(MAX_SCREEN_COLUMNS) + " columns and " +
                        std::to_string(MIN_SCREEN_ROWS) + " to " + std::to_string(MAX_SCREEN_ROWS) +
                        " rows, not \"" + text + "\"");
    }
}

void apply_pic_masks(const std::string &text, MachineConfig &config) {
    if (!parse_pic_masks(text, config.pic_master_mask, config.pic_slave_mask)) {
        throw BadOption("--pic-masks takes M1:M2, two bytes from 0 to 255 (0xB8:0x8F), not \"" +
                        text + "\"");
    }
}

void apply_smbios(const std::string &text, MachineConfig &config) {
    if (!parse_smbios(text, config.smbios)) {
        throw BadOption("--smbios takes MAKER:MODEL:SERIAL (printable ASCII, at most " +
                        std::to_string(SMBIOS_STRING_MOST) +
                        " characters each, no ':' inside), then :UUID if the machine has one (32 "
                        "hex digits, dashes allowed), or none, not \"" +
                        text + "\"");
    }
}

void apply_faults(const std::vector<std::string> &texts, MachineConfig &config) {
    // The faults are added in the order given and --fault may be repeated. With no --fault the
    // loop does nothing, so no app.count() test is needed.
    for (const std::string &text : texts) {
        Fault fault{FaultKind::Corrupt};
        std::string error;
        if (!parse_fault(text, fault, error)) {
            throw BadOption("--fault \"" + text + "\": " + error);
        }
        config.faults.push_back(fault);
    }
}

void apply_numbers(const CLI::App &app, const RawOptions &raw, MachineConfig &config) {
    if (app.count("--ec-pair") > 0) {
        config.ec_pair =
            static_cast<int>(number_option("--ec-pair", raw.ec_pair, 0, EC_PAIR_COUNT - 1));
    }
    if (app.count("--flash-size") > 0) {
        config.flash_size =
            static_cast<uint32_t>(number_option("--flash-size", raw.flash_size, 1, MAX_FLASH_SIZE));
    }
    if (app.count("--flash-id") > 0) {
        config.flash_id =
            static_cast<uint8_t>(number_option("--flash-id", raw.flash_id, 0, MAX_BYTE));
    }
    if (app.count("--ec-latency") > 0) {
        config.ec_latency =
            static_cast<uint32_t>(number_option("--ec-latency", raw.ec_latency, 0, MAX_LATENCY));
    }
    if (app.count("--erase-latency") > 0) {
        config.erase_latency = static_cast<uint32_t>(
            number_option("--erase-latency", raw.erase_latency, 0, MAX_LATENCY));
    }
    if (app.count("--disk-free") > 0) {
        config.disk_free = number_option("--disk-free", raw.disk_free, 0, UINT64_MAX);
    }
}

void apply_smbios_place(const CLI::App &app, const RawOptions &raw, MachineConfig &config) {
    if (app.count("--smbios-entry") > 0) {
        if (raw.smbios_entry == "2") {
            config.smbios_entry = SmbiosEntry::Anchor32;
        } else if (raw.smbios_entry == "3") {
            config.smbios_entry = SmbiosEntry::Anchor64;
        } else if (raw.smbios_entry == "both") {
            config.smbios_entry = SmbiosEntry::Both;
        } else {
            throw BadOption("--smbios-entry takes 2, 3 or both, not \"" + raw.smbios_entry + "\"");
        }
    }
    if (app.count("--smbios-table-at") > 0) {
        config.smbios_table_address =
            number_option("--smbios-table-at", raw.smbios_table_at, 0, UINT64_MAX);
        if (config.smbios_table_address > UINT32_MAX &&
            config.smbios_entry != SmbiosEntry::Anchor64) {
            throw BadOption("--smbios-table-at \"" + raw.smbios_table_at +
                            "\" needs --smbios-entry 3: an \"_SM_\" entry point holds a "
                            "32-bit address");
        }
    }
}

void apply_vpc(const CLI::App &app, const RawOptions &raw, VpcOptions &vpc, MachineConfig &config) {
    if (app.count("--pit-reload") > 0) {
        config.pit_reload = static_cast<uint32_t>(
            number_option("--pit-reload", raw.pit_reload, PIT_MODE3_STEP, PIT_RELOAD));
        if (config.pit_reload % PIT_MODE3_STEP != 0) {
            throw BadOption("--pit-reload takes an even number, not \"" + raw.pit_reload + "\"");
        }
    }
    if (app.count("--dos-version") > 0 &&
        !parse_dos_version(raw.dos_version, vpc.dos_major, vpc.dos_minor)) {
        throw BadOption("--dos-version takes X.Y with X from " + std::to_string(MIN_DOS_MAJOR) +
                        " to " + std::to_string(MAX_DOS_MAJOR) +
                        " and Y one or two digits (3.1 is 3.10), not \"" + raw.dos_version + "\"");
    }
    if (app.count("--shared-drives") > 0 &&
        !parse_shared_drives(raw.shared_drives, vpc.shared_drives)) {
        throw BadOption("--shared-drives takes two different drive letters (AB), not \"" +
                        raw.shared_drives + "\"");
    }
    if (app.count("--typeahead") > 0 && !parse_typeahead(raw.typeahead, vpc.typeahead)) {
        throw BadOption("--typeahead takes at most " + std::to_string(MAX_TYPEAHEAD_KEYS) +
                        " keys, ^@ to ^_ for control keys, not \"" + raw.typeahead + "\"");
    }
    apply_smbios_place(app, raw, config);
}

void apply_keys_during_flash(const std::string &text, MachineConfig &config) {
    if (!parse_flash_keys(text, config.keys_during_flash)) {
        throw BadOption("--keys-during-flash takes at most " + std::to_string(MAX_FLASH_KEYS) +
                        " keys: printable ASCII, \\r, ^C, ^B, ^D, \\\\ or ^^, not \"" + text +
                        "\"");
    }
}

// Turns the raw texts into settings once parsing has succeeded, stopping at the first bad one.
// Values already stored by then stay in options, so options should not be used after a failure.
void apply_raw(const CLI::App &app, Program program, const RawOptions &raw, SimOptions &options) {
    apply_numbers(app, raw, options.config);
    if (app.count("--screen-size") > 0) {
        apply_screen_size(raw.screen_size, options.config);
    }
    if (app.count("--pic-masks") > 0) {
        apply_pic_masks(raw.pic_masks, options.config);
    }
    if (app.count("--date-time") > 0 && !parse_date_time(raw.date_time, options.config.date_time)) {
        throw BadOption("--date-time takes YYYY-MM-DDTHH:MM:SS from 1980 to 2099, not \"" +
                        raw.date_time + "\"");
    }
    apply_faults(raw.faults, options.config);
    if (app.count("--keys-during-flash") > 0) {
        apply_keys_during_flash(raw.keys_during_flash, options.config);
    }
    if (app.count("--keys") > 0 &&
        !parse_keys_pressed(raw.keys_pressed, options.config.keys_pressed)) {
        throw BadOption("--keys takes at most " + std::to_string(MAX_KEYS_PRESSED) +
                        " keys: printable ASCII, \\r, \\e or \\\\, not \"" + raw.keys_pressed +
                        "\"");
    }
    if (app.count("--smbios") > 0) {
        apply_smbios(raw.smbios, options.config);
    }
    // The guard is needed and not just a shortcut: the vpc options are not defined for morvi-sim,
    // and asking CLI11 about them would throw.
    if (program == Program::Vpc) {
        apply_vpc(app, raw, options.vpc, options.config);
    }
}

// Must run after apply_raw, because the file is measured against the final flash_size. In the
// other order, --flash-size would have no effect on the limit.
void load_flash_in(const CLI::App &app, SimOptions &options) {
    if (app.count("--flash-in") == 0) {
        return;
    }
    const std::string &path = options.flash_in_path;
    std::string problem;
    if (!check_input_file(path, problem)) {
        throw BadOption("--flash-in: \"" + path + "\" " + problem);
    }
    uint64_t size = 0;
    // Asking for the size first gives an exact message and avoids reading a file that is too
    // large. If the size cannot be had, the read goes ahead.
    if (host_file_size(path, size) && size > options.config.flash_size) {
        throw BadOption("--flash-in: \"" + path + "\" holds " + std::to_string(size) +
                        " bytes, more than the flash's " +
                        std::to_string(options.config.flash_size));
    }
    std::vector<uint8_t> bytes;
    // The size is tested again on the bytes really read, for a file whose size was not available
    // above or that grew in between.
    if (!read_host_file(path, bytes) || bytes.size() > options.config.flash_size) {
        throw BadOption("--flash-in: cannot read \"" + path + "\"");
    }
    // A file smaller than the flash is accepted and handed on at its own length, without filling
    // it up here.
    options.config.flash_in = std::move(bytes);
}

// Returns the exit status, so that a caller can report an error and pass the status on in one
// expression.
int complain(Program program, std::ostream &err, const std::string &message) {
    err << program_name(program) << ": " << message << "\n"
        << "Run with --help for more information.\n";
    return EXIT_BAD_OPTIONS;
}

bool holds_control_character(const std::string &text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code < CONTROL_CHARACTERS_END || code == DELETE_CHARACTER;
    });
}

std::string printable(const std::string &text) {
    std::string shown;
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < CONTROL_CHARACTERS_END || code == DELETE_CHARACTER) {
            static const char HEX[] = "0123456789ABCDEF";
            shown += std::string("\\x") + HEX[code >> 4] + HEX[code & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

ParseResult parse_options(int argc, const char *const *argv, Program program, SimOptions &options,
                          std::ostream &out, std::ostream &err) {
    const std::string name = program_name(program);
    const char *tool_line = program == Program::Vpc ? "MORVI.EXE IMAGE [OPTION]" : "IMAGE [OPTION]";
    CLI::App app{name + ": the EC flash tool on a simulated PC", name};
    app.footer("The tool's own command line follows the options: " + name + " [OPTIONS] -- " +
               tool_line + "\nA value that begins with \"--\" is given as --OPTION=VALUE.");
    RawOptions raw;
    define_options(app, program, options, raw);

    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    bool after_separator = false;
    const size_t start = tool_line_start(app, arguments, after_separator);
    std::vector<std::string> own(arguments.begin(), arguments.begin() + start);
    try {
        require_values(app, own);
        std::reverse(own.begin(), own.end());
        app.parse(own);
        refuse_empty_values(app);
        apply_raw(app, program, raw, options);
        load_flash_in(app, options);
    } catch (const CLI::CallForHelp &) {
        out << app.help();
        return ParseResult{false, 0};
    } catch (const CLI::Error &error) {
        return ParseResult{false, complain(program, err, error.what())};
    } catch (const BadOption &error) {
        return ParseResult{false, complain(program, err, error.what())};
    }
    options.tool_arguments.assign(arguments.begin() + start + (after_separator ? 1 : 0),
                                  arguments.end());
    // No command line of DOS or of the UEFI shell can carry one, and a line feed would let an
    // argument forge a line of the record.
    for (const std::string &argument : options.tool_arguments) {
        if (holds_control_character(argument)) {
            return ParseResult{false, complain(program, err,
                                               "a tool argument holds a control character: \"" +
                                                   printable(argument) + "\"")};
        }
    }
    if (!options.boot_job_path.empty() && !options.tool_arguments.empty()) {
        return ParseResult{false, complain(program, err,
                                           "--boot takes no tool command line: the firmware gives "
                                           "MORVI.EFI none")};
    }
    return ParseResult{true, 0};
}

// Returns 0 when the arguments can be carried to the DOS program, otherwise the exit status after
// a message. The first argument names the program to load, so the loop starts at the second.
int check_dos_arguments(const std::vector<std::string> &tool_arguments, std::ostream &err) {
    if (tool_arguments.empty()) {
        return complain(Program::Vpc, err, "no MORVI.EXE given after the options");
    }
    size_t tail_length = 0;
    for (size_t i = 1; i < tool_arguments.size(); ++i) {
        const std::string &argument = tool_arguments[i];
        // DOS passes one line of text and not a list. A blank or tab would split an argument in
        // two, a carriage return would end the tail, and an empty argument would vanish.
        if (argument.empty() || argument.find_first_of(" \t\r") != std::string::npos) {
            return complain(Program::Vpc, err,
                            "argument \"" + argument +
                                "\" cannot be carried in a DOS command tail (empty, or a "
                                "blank, tab or carriage return inside)");
        }
        // The 1 is the blank before each argument: "A.BIN" and "/Q" make 1 + 5 + 1 + 2 = 9
        // characters.
        tail_length += 1 + argument.size();
    }
    if (tail_length > DOS_TAIL_MAX) {
        return complain(Program::Vpc, err,
                        "the arguments make a DOS command tail of " + std::to_string(tail_length) +
                            " characters, more than " + std::to_string(DOS_TAIL_MAX));
    }
    return 0;
}

} // namespace sim
