// EC host interface: status bits and wait bounds.
// References: ACPI specification, embedded controller interface chapter (status register).
#ifndef MORVI_CONTROLLER_EC_HOST_INTERFACE_H
#define MORVI_CONTROLLER_EC_HOST_INTERFACE_H

#include <stdint.h>

struct PortPair {
    uint16_t data_port;
    uint16_t command_port; // also read as the status port
};

// Status register bits, the same for the EC and the 8042.
const uint8_t STATUS_OBF = 0x01; // output buffer full: a byte waits at the data port
const uint8_t STATUS_IBF = 0x02; // input buffer full: the last byte written is not taken yet

// Read wait: at most this many status reads, each after the first preceded by an idle pause.
const uint32_t EC_READ_MAX_POLLS = 65536;
const uint16_t EC_READ_PAUSE_STEPS = 50;

// Write waits are bounded by time; a 64 KiB block erase holds IBF for up to about 2 s.
const uint32_t EC_WRITE_TIMEOUT_MS = 10000;
// The clock is read only every this many status reads, so a ready device costs no extra access.
const uint16_t CLOCK_POLL_INTERVAL = 256;
// A port read on the ISA or LPC bus takes about 1 us or more, so a write wait also ends after
// its timeout in milliseconds times this many status reads: a clock that a program slowed
// without limit cannot hold a wait for ever, and none ends before its time on any PC.
const uint32_t STATUS_READS_PER_MS = 1000;
// This many read waits in a row that run out mean the EC has stopped answering.
const uint16_t EC_SILENT_READS = 16;
// What an EC operation yields once the EC is taken as not responding.
const uint8_t EC_NO_ANSWER = 0xFF;

#endif
