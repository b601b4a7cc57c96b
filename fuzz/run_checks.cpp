/*
 * Judges a finished run from three sources: the machine's final state, the accesses PortWatch
 * recorded, and the exit status and leftovers in SimRun. check_run must therefore be called after
 * the run, while the machine and the watch still exist. Its rules are tested in turn and violated
 * does not return, so only the first broken one is reported. quoted is separate: it prepares the
 * command line that such a report shows.
 */
#include "fuzz/run_checks.h"

#include <algorithm>
#include <cstdio>

#include "controller/handshake.h"
#include "sim/kbc_model.h"

namespace fuzz {

namespace {

const int HIGHEST_EXIT_STATUS = 5;
const int EXIT_USAGE = 1;
const int EXIT_NOTHING_SENT = 2;
const int EXIT_FLASH_FAILED = 3;
// The keyboard is disabled by the first command and enabled by the second, so a fault on command 2
// hits the enable.
const uint32_t KBC_ENABLE_COMMAND_NUMBER = 2;

bool kbc_loses_enable(const sim::MachineConfig &config) {
    return std::any_of(config.faults.begin(), config.faults.end(), [](const sim::Fault &fault) {
        return fault.kind == sim::FaultKind::KbcStuck && fault.count == KBC_ENABLE_COMMAND_NUMBER;
    });
}

void check_kbc_commands(const sim::Machine &machine, const PortWatch &watch, int status) {
    const std::vector<uint8_t> &commands = watch.kbc_commands();
    const auto disable = std::find(commands.begin(), commands.end(), sim::KBC_DISABLE_KEYBOARD);
    const auto enable = std::find(commands.begin(), commands.end(), sim::KBC_ENABLE_KEYBOARD);
    // With repeats ruled out here, the positions found above are the only ones, and comparing them
    // settles the order.
    if (std::count(commands.begin(), commands.end(), sim::KBC_DISABLE_KEYBOARD) > 1 ||
        std::count(commands.begin(), commands.end(), sim::KBC_ENABLE_KEYBOARD) > 1) {
        violated("0xAD and 0xAE are sent at most once each");
    }
    // A missing command is found as end(), so an enable without any disable needs its own test.
    if (enable != commands.end() && (disable == commands.end() || enable < disable)) {
        violated("0xAE only after 0xAD");
    }
    // Both conditions are needed: with the fault planned, a run that ends with 0 but never sent
    // the enable still breaks the rule.
    const bool lost_on_purpose = kbc_loses_enable(machine.config()) && status == EXIT_FLASH_FAILED;
    if (disable != commands.end() && enable == commands.end() && !lost_on_purpose) {
        violated("every 0xAD is followed by 0xAE");
    }
}

} // namespace

void check_run(const sim::Machine &machine, const PortWatch &watch, const sim::SimRun &run) {
    const int status = run.exit_status;
    if (status < 0 || status > HIGHEST_EXIT_STATUS) {
        std::fprintf(stderr, "exit status %d\n", status);
        violated("the exit status is one the tool has");
    }
    if (run.files_left_open != 0 || !run.buffers_left.empty()) {
        violated("every path closes the file and frees the buffers");
    }
    if (status == EXIT_USAGE && machine.bus().access_count() != 0) {
        violated("usage and switch errors come before any port is touched");
    }
    // Only writes count here; reading the EC's ports is allowed before exit 2.
    if (status == EXIT_NOTHING_SENT && watch.ec_writes() != 0) {
        violated("exit 2 only when the EC was sent nothing");
    }
    check_kbc_commands(machine, watch, status);
    // An EC that went silent can no longer be told anything, so it may be left in that mode.
    if (machine.ec().in_flash_mode() && !ec_not_responding()) {
        violated("an EC that still answers is told to leave flash-update mode");
    }
    if (status == 0 && (!machine.kbc().keyboard_enabled() || machine.ec().in_flash_mode())) {
        violated("exit 0 leaves the keyboard enabled and the EC out of flash-update mode");
    }
}

std::string quoted(const std::vector<std::string> &arguments) {
    std::string text;
    for (const std::string &argument : arguments) {
        // The quotes are added even around an empty argument, which shows as '' and keeps its
        // place. They also make text non-empty after the first argument, so each later one gets a
        // space before it.
        text += text.empty() ? "'" : " '";
        for (char c : argument) {
            if (c == '\'') {
                // A single quote cannot stand inside single quotes, so the string is closed, an
                // escaped quote added and the string reopened: it's becomes 'it'\''s'.
                text += "'\\''";
            } else if (static_cast<unsigned char>(c) < 0x20 ||
                       static_cast<unsigned char>(c) > 0x7E) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "'$'\\x%02X''",
                              static_cast<unsigned char>(c));
                text += escaped;
            } else {
                text += c;
            }
        }
        text += "'";
    }
    return text;
}

} // namespace fuzz
