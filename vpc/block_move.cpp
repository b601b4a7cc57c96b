#include "vpc/block_move.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vpc {

namespace {

constexpr uint8_t BIOS_BLOCK_MOVE = 0x87;
constexpr uint8_t BLOCK_MOVE_DONE = 0x00;
constexpr uint32_t BIOS_SEGMENT_BASE = 0xF0000;
constexpr uint32_t BIOS_SEGMENT_BYTES = 0x10000;

// The move table: six descriptors of 8 bytes; the caller fills the source (10h) and the
// destination (18h), the rest must be zero.
constexpr uint32_t DESCRIPTOR_BYTES = 8;
constexpr uint32_t TABLE_BYTES = 6 * DESCRIPTOR_BYTES;
constexpr uint32_t SOURCE_AT = 0x10;
constexpr uint32_t DESTINATION_AT = 0x18;
constexpr uint8_t DATA_READ_WRITE = 0x93; // present, ring 0, data, writable, accessed

// A descriptor as decoded from the table; the limit holds only its low 16 bits, and
// descriptor_problem() refuses any high bits by requiring flags to be 0.
struct Descriptor {
    uint32_t limit;
    uint32_t base;
    uint8_t access;
    uint8_t flags; // byte 6: 386 granularity, size and limit bits 16 to 19
};

// The base is scattered over bytes 2, 3, 4 and 7. For example FF 7F 00 00 10 93 00 00 gives limit
// 7FFFh, base 100000h, access 93h and flags 0. Byte 7 is widened before its shift by 24, which
// could otherwise reach the sign bit of an int.
Descriptor descriptor_at(const uint8_t *bytes) {
    return Descriptor{
        uint32_t(bytes[0] | bytes[1] << 8),
        uint32_t(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t(bytes[7]) << 24), bytes[5],
        bytes[6]};
}

// digits is the least width, padded with zeros; a larger value still prints in full, at most 8
// digits.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Why the descriptor cannot carry count bytes, or empty when it can.
std::string descriptor_problem(const Descriptor &descriptor, uint32_t count) {
    // The whole byte must match, so even a writable data segment with the accessed bit clear (92h)
    // is refused.
    if (descriptor.access != DATA_READ_WRITE) {
        return "access byte " + hex(descriptor.access, 2) + "h, not 93h";
    }
    if (descriptor.flags != 0) {
        return "byte 6 is " + hex(descriptor.flags, 2) +
               "h, not 0 (a 16-bit segment, byte granular)";
    }
    // A limit is the last valid offset, not a size: 8000h bytes need a limit of 7FFFh. The count
    // is at least 2 here, since interrupt() refuses CX = 0, so the subtraction cannot wrap.
    if (descriptor.limit < count - 1) {
        return "limit " + hex(descriptor.limit, 4) + "h is below the " + std::to_string(count) +
               " bytes moved";
    }
    return "";
}

} // namespace

BlockMove::BlockMove(Guest &guest, const AccessMap &access, const sim::SmbiosModel &smbios)
    : guest_(guest), access_(access), smbios_(smbios) {}

void BlockMove::install(AccessMap &access) {
    access.set(BIOS_SEGMENT_BASE, BIOS_SEGMENT_BYTES, ACCESS_READ);
    const std::vector<uint8_t> &entry_point = smbios_.entry_point();
    if (!entry_point.empty()) {
        guest_.write(sim::SMBIOS_ENTRY_POINT_ADDRESS, entry_point.data(), entry_point.size());
    }
    const std::vector<uint8_t> &entry_point_64 = smbios_.entry_point_64();
    if (!entry_point_64.empty()) {
        guest_.write(sim::SMBIOS3_ENTRY_POINT_ADDRESS, entry_point_64.data(),
                     entry_point_64.size());
    }
}

void BlockMove::interrupt() {
    const uint8_t function = guest_.reg8(UC_X86_REG_AH);
    if (function != BIOS_BLOCK_MOVE) {
        guest_.fault("INT 15h AH=" + hex(function, 2) + "h is not modelled (called at " +
                     guest_.where() + ")");
        return;
    }
    const uint16_t words = guest_.reg(UC_X86_REG_CX);
    // CX counts words, so the largest move, 4000h, is 8000h bytes.
    if (words == 0 || words > BLOCK_MOVE_MOST_WORDS) {
        guest_.fault("INT 15h AH=87h with CX=" + hex(words, 4) + "h: a move of 1 to " +
                     hex(BLOCK_MOVE_MOST_WORDS, 4) + "h words is modelled (called at " +
                     guest_.where() + ")");
        return;
    }
    // Success is reported only after the copy; on false the guest has already been faulted.
    if (move(words)) {
        guest_.set_reg8(UC_X86_REG_AH, BLOCK_MOVE_DONE);
        guest_.set_carry(false);
    }
}

bool BlockMove::move(uint16_t words) {
    const std::string at = " (called at " + guest_.where() + ")";
    const uint32_t table_address = linear(guest_.reg(UC_X86_REG_ES), guest_.reg(UC_X86_REG_SI));
    // The table address comes from the guest, so all 48 bytes are checked before they are read.
    if (!access_.allows(table_address, TABLE_BYTES, ACCESS_READ)) {
        guest_.fault("INT 15h AH=87h: the move table at ES:SI is not the program's memory" + at);
        return false;
    }
    uint8_t table[TABLE_BYTES];
    guest_.read(table_address, table, sizeof table);
    for (uint32_t i = 0; i < TABLE_BYTES; ++i) {
        // Source and destination descriptors are neighbours, so one range, 10h to 1Fh, covers
        // both; bytes 00h to 0Fh and 20h to 2Fh must be zero.
        const bool filled = (i >= SOURCE_AT && i < DESTINATION_AT + DESCRIPTOR_BYTES);
        if (!filled && table[i] != 0) {
            guest_.fault("INT 15h AH=87h: byte " + hex(i, 2) +
                         "h of the move table is not zero (the BIOS owns it)" + at);
            return false;
        }
    }
    const uint32_t count = uint32_t(words) * 2;
    const Descriptor source = descriptor_at(table + SOURCE_AT);
    const Descriptor destination = descriptor_at(table + DESTINATION_AT);
    // The source is checked first, so it is the one named when both descriptors are bad.
    for (const auto &[name, descriptor] :
         {std::pair<const char *, Descriptor>{"source", source}, {"destination", destination}}) {
        const std::string problem = descriptor_problem(descriptor, count);
        if (!problem.empty()) {
            guest_.fault(std::string("INT 15h AH=87h: the ") + name + " descriptor's " + problem +
                         at);
            return false;
        }
    }
    if (!access_.allows(destination.base, count, ACCESS_WRITE)) {
        guest_.fault("INT 15h AH=87h: the destination " + hex(destination.base, 8) +
                     "h is not the program's memory for " + std::to_string(count) + " bytes" + at);
        return false;
    }
    // The block passes through a buffer of its own, so overlapping source and destination still
    // copy correctly.
    std::vector<uint8_t> bytes(count);
    // The program's own memory is tried first; a source it may not read is then looked up in the
    // SMBIOS table, and the move fails if that cannot supply the bytes either.
    if (access_.allows(source.base, count, ACCESS_READ)) {
        guest_.read(source.base, bytes.data(), count);
    } else if (!smbios_.read_table(source.base, bytes.data(), count)) {
        guest_.fault("INT 15h AH=87h: the source " + hex(source.base, 8) + "h for " +
                     std::to_string(count) + " bytes is memory the rig does not have" + at);
        return false;
    }
    guest_.write(destination.base, bytes.data(), count);
    return true;
}

} // namespace vpc
