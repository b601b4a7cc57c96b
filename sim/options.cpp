#include "sim/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "sim/ec_interface.h"
#include "sim/host_file.h"
#include "sim/numbers.h"

namespace sim {

namespace {

constexpr size_t DOS_TAIL_MAX = 126; // the PSP's command tail, without its length and CR
constexpr int MIN_SCREEN_COLUMNS = 40;
constexpr int MAX_SCREEN_COLUMNS = 132;
constexpr int MIN_SCREEN_ROWS = 25;
constexpr int MAX_SCREEN_ROWS = 60;
constexpr uint64_t MAX_LATENCY = UINT32_MAX;
constexpr uint64_t MAX_BYTE = 0xFF;

const char *program_name(Program program) {
    return program == Program::Vpc ? "vpc" : "morvi-sim";
}

// Option values kept as text so that numbers take hex too and every message reads alike.
struct RawOptions {
    std::string ec_pair, flash_size, flash_id, ec_latency, erase_latency, screen_size;
    std::vector<std::string> faults;
};

class BadOption : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void define_options(CLI::App &app, Program program, SimOptions &options, RawOptions &raw) {
    app.add_option("--ec-pair", raw.ec_pair, "where the EC answers: 0 62/66, 1 68/6C, 2 299/29A");
    app.add_option("--flash-size", raw.flash_size, "size of the EC's flash in bytes");
    app.add_option("--flash-id", raw.flash_id, "identity byte the EC offers (0xBF: SST)");
    app.add_option("--flash-in", options.flash_in_path, "flash contents before the run");
    app.add_option("--flash-out", options.flash_out_path, "flash contents after the run");
    app.add_option("--fault", raw.faults,
                   "corrupt:BLOCK:OFFSET:COUNT, silent:BLOCK, silent:id, stuck-ibf:BLOCK, "
                   "read-error:BLOCK[:PASS], write-error:BLOCK, flaky-read:BLOCK:N, "
                   "no-memory:N, kbc-stuck:N");
    app.add_flag("--no-ec", options.config.no_ec, "nothing answers at any EC port");
    app.add_flag("--no-kbc", options.config.no_kbc, "nothing answers at 0x60/0x64");
    app.add_option("--ec-latency", raw.ec_latency, "busy status reads after each byte");
    app.add_option("--erase-latency", raw.erase_latency, "busy status reads after an erase");
    app.add_option("--screen-size", raw.screen_size, "text mode at start, COLSxROWS");
    app.add_option("--screen", options.screen_path, "final text screen to this file");
    app.add_option("--trace", options.trace_path, "EC and 8042 port accesses to this file");
    app.add_option("--stdout", options.stdout_path, "standard output redirected to this file");
    if (program == Program::MorviSim) {
        app.add_flag("--live", options.live, "draw the screen in the terminal while it runs");
    } else {
        app.add_flag("--count", options.count, "print instructions and port accesses");
    }
}

// Where the tool's command line begins: after "--", or at the first argument that is neither
// an option nor an option's value.
size_t tool_line_start(const CLI::App &app, const std::vector<std::string> &arguments,
                       bool &after_separator) {
    after_separator = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--") {
            after_separator = true;
            return i;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            return i;
        }
        const CLI::Option *option = app.get_option_no_throw(argument);
        if (option != nullptr && option->get_items_expected_min() > 0) {
            ++i;
        }
    }
    return arguments.size();
}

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
    const size_t x = text.find('x');
    uint64_t columns = 0;
    uint64_t rows = 0;
    if (x == std::string::npos ||
        !parse_number(text.substr(0, x), MIN_SCREEN_COLUMNS, MAX_SCREEN_COLUMNS, columns) ||
        !parse_number(text.substr(x + 1), MIN_SCREEN_ROWS, MAX_SCREEN_ROWS, rows)) {
        throw BadOption("--screen-size takes COLSxROWS with " + std::to_string(MIN_SCREEN_COLUMNS) +
                        " to " + std::to_string(MAX_SCREEN_COLUMNS) + " columns and " +
                        std::to_string(MIN_SCREEN_ROWS) + " to " + std::to_string(MAX_SCREEN_ROWS) +
                        " rows, not \"" + text + "\"");
    }
    config.screen_columns = static_cast<int>(columns);
    config.screen_rows = static_cast<int>(rows);
}

void apply_raw(const RawOptions &raw, MachineConfig &config) {
    if (!raw.ec_pair.empty()) {
        config.ec_pair =
            static_cast<int>(number_option("--ec-pair", raw.ec_pair, 0, EC_PAIR_COUNT - 1));
    }
    if (!raw.flash_size.empty()) {
        config.flash_size =
            static_cast<uint32_t>(number_option("--flash-size", raw.flash_size, 1, MAX_FLASH_SIZE));
    }
    if (!raw.flash_id.empty()) {
        config.flash_id =
            static_cast<uint8_t>(number_option("--flash-id", raw.flash_id, 0, MAX_BYTE));
    }
    if (!raw.ec_latency.empty()) {
        config.ec_latency =
            static_cast<uint32_t>(number_option("--ec-latency", raw.ec_latency, 0, MAX_LATENCY));
    }
    if (!raw.erase_latency.empty()) {
        config.erase_latency = static_cast<uint32_t>(
            number_option("--erase-latency", raw.erase_latency, 0, MAX_LATENCY));
    }
    if (!raw.screen_size.empty()) {
        apply_screen_size(raw.screen_size, config);
    }
    for (const std::string &text : raw.faults) {
        Fault fault{FaultKind::Corrupt};
        std::string error;
        if (!parse_fault(text, fault, error)) {
            throw BadOption("--fault \"" + text + "\": " + error);
        }
        config.faults.push_back(fault);
    }
}

void load_flash_in(SimOptions &options) {
    if (options.flash_in_path.empty()) {
        return;
    }
    std::vector<uint8_t> bytes;
    if (!read_host_file(options.flash_in_path, bytes)) {
        throw BadOption("--flash-in: cannot read \"" + options.flash_in_path + "\"");
    }
    if (bytes.size() > options.config.flash_size) {
        throw BadOption("--flash-in: \"" + options.flash_in_path + "\" holds " +
                        std::to_string(bytes.size()) + " bytes, more than the flash's " +
                        std::to_string(options.config.flash_size));
    }
    options.config.flash_in = std::move(bytes);
}

int complain(Program program, std::ostream &err, const std::string &message) {
    err << program_name(program) << ": " << message << "\n"
        << "Run with --help for more information.\n";
    return EXIT_BAD_OPTIONS;
}

} // namespace

ParseResult parse_options(int argc, const char *const *argv, Program program, SimOptions &options,
                          std::ostream &out, std::ostream &err) {
    const std::string name = program_name(program);
    const char *tool_line = program == Program::Vpc ? "MORVI.EXE IMAGE [OPTION]" : "IMAGE [OPTION]";
    CLI::App app{name + ": the EC flash tool on a simulated PC", name};
    app.footer("The tool's own command line follows the options: " + name + " [OPTIONS] -- " +
               tool_line);
    RawOptions raw;
    define_options(app, program, options, raw);

    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    bool after_separator = false;
    const size_t start = tool_line_start(app, arguments, after_separator);
    std::vector<std::string> own(arguments.begin(), arguments.begin() + start);
    std::reverse(own.begin(), own.end());
    try {
        app.parse(own);
        apply_raw(raw, options.config);
        load_flash_in(options);
    } catch (const CLI::CallForHelp &) {
        out << app.help();
        return ParseResult{false, 0};
    } catch (const CLI::ParseError &error) {
        return ParseResult{false, complain(program, err, error.what())};
    } catch (const BadOption &error) {
        return ParseResult{false, complain(program, err, error.what())};
    }
    options.tool_arguments.assign(arguments.begin() + start + (after_separator ? 1 : 0),
                                  arguments.end());
    return ParseResult{true, 0};
}

int check_dos_arguments(const std::vector<std::string> &tool_arguments, std::ostream &err) {
    if (tool_arguments.empty()) {
        return complain(Program::Vpc, err, "no MORVI.EXE given after the options");
    }
    size_t tail_length = 0;
    for (size_t i = 1; i < tool_arguments.size(); ++i) {
        const std::string &argument = tool_arguments[i];
        if (argument.empty() || argument.find_first_of(" \t\r") != std::string::npos) {
            return complain(Program::Vpc, err,
                            "argument \"" + argument +
                                "\" cannot be carried in a DOS command tail (empty, or a "
                                "blank, tab or carriage return inside)");
        }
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
