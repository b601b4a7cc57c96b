/*
 * Stands between the simulated bus and its devices, passing accesses on while recording writes and
 * enforcing the rule on a silent EC. The constructor puts the object on the bus; read and write
 * then part the 8042's port from the EC ports, and only the latter go through check_ec_access. A
 * broken rule ends in violated, which prints the text last given to set_context, so that has to be
 * set before the run.
 */
#include "fuzz/port_watch.h"

#include <cstdio>
#include <cstdlib>

#include "controller/handshake.h"
#include "fuzz/work_folder.h"
#include "sim/ec_interface.h"
#include "sim/kbc_model.h"

namespace fuzz {

PortWatch::PortWatch(sim::Machine &machine) : machine_(machine) {
    for (const sim::EcPortPair &pair : sim::EC_PORT_PAIRS) {
        machine.bus().attach(pair.data_port, this);
        machine.bus().attach(pair.command_port, this);
    }
    if (!machine.config().no_kbc) {
        machine.bus().attach(sim::KBC_COMMAND_PORT, this);
    }
}

bool PortWatch::is_ec_port(uint16_t port) const {
    // Enough of a test because the constructor attaches no ports but the EC pairs and this one.
    return port != sim::KBC_COMMAND_PORT;
}

bool PortWatch::ec_answers_at(uint16_t port) const {
    return !machine_.config().no_ec &&
           (port == machine_.ec().data_port() || port == machine_.ec().command_port());
}

// The read wait that marks the EC still reads the data port once, after the mark; nothing else
// may follow it.
void PortWatch::check_ec_access(uint16_t port, bool write) {
    if (!ec_not_responding()) {
        return;
    }
    const bool closing_read = !write && port == controller_state.port_pair.data_port;
    if (accesses_after_mark_++ == 0 && closing_read) {
        return;
    }
    std::fprintf(stderr, "%s of port 0x%X\n", write ? "write" : "read", port);
    violated("no EC port access after the EC was marked not responding");
}

uint8_t PortWatch::read(uint16_t port) {
    if (!is_ec_port(port)) {
        return machine_.kbc().read(port);
    }
    check_ec_access(port, false);
    return ec_answers_at(port) ? machine_.ec().read(port) : sim::OPEN_BUS_VALUE;
}

void PortWatch::write(uint16_t port, uint8_t value) {
    if (!is_ec_port(port)) {
        kbc_commands_.push_back(value);
        machine_.kbc().write(port, value);
        return;
    }
    check_ec_access(port, true);
    // Counted even where no EC answers, so a write to the wrong pair also counts as something
    // sent.
    ++ec_writes_;
    if (ec_answers_at(port)) {
        machine_.ec().write(port, value);
    }
}

namespace {

std::string context;

} // namespace

void set_context(const std::string &text) {
    context = text;
    if (std::getenv("MORVI_FUZZ_SHOW") != nullptr) {
        std::fprintf(stderr, "fuzz: the run: %s\n", context.c_str());
    }
}

void violated(const char *rule) {
    std::fprintf(stderr, "fuzz: invariant violated: %s\nfuzz: the run: %s\n", rule,
                 context.c_str());
    // Done by hand because abort runs no destructors or atexit handlers.
    remove_work_folder();
    std::abort();
}

} // namespace fuzz
