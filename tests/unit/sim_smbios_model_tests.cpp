// The simulated machine's SMBIOS: the table's exact bytes with and without a UUID, the entry
// points each --smbios-entry gives, and the memory the table has at the address it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/smbios_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each string ends in one NUL; the extra NUL that closes a structure's string set is not added
// here, so expected_table puts a separate {0} after the last string.
Bytes text(const std::string &s) {
    Bytes bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The table as the model has always written it, the UUID's 16 bytes given.
Bytes expected_table(const Bytes &uuid) {
    // The formatted area is 0x18 bytes, its length repeated in byte 1. Bytes 4, 5 and 8 hold
    // string numbers counted from 1, in the order the strings follow the area. With 26 bytes of
    // strings the structure takes 50 bytes.
    Bytes bios(0x18, 0);
    bios[0] = 0x00;
    bios[1] = 0x18;
    bios[4] = 1;
    bios[5] = 2;
    bios[8] = 3;
    Bytes system(0x1B, 0);
    system[0] = 0x01;
    // Byte 2 is the low byte of the handle: 0 for the BIOS structure, 1 here, 2 for the
    // end-of-table.
    system[1] = 0x1B;
    system[2] = 0x01;
    system[4] = 1;
    system[5] = 2;
    // Byte 6, the version's string number, stays 0, meaning no string, so the serial number is
    // string 3 rather than 4.
    system[7] = 3;
    // The UUID takes bytes 8 to 23 of the 27. The caller must pass 16 bytes already in stored
    // order, since nothing is swapped or checked here.
    std::copy(uuid.begin(), uuid.end(), system.begin() + 8);
    // The sizes add up to 50 for the BIOS, 27 + 28 for the system and 6 for the end-of-table: 111
    // bytes, a number the entry point tests repeat.
    return joined({bios,
                   text("morvi sim"),
                   text("1.0"),
                   text("12/25/2026"),
                   {0},
                   system,
                   text("LENOVO"),
                   text("20XW00ABUS"),
                   text("PF12345A"),
                   {0},
                   {0x7F, 0x04, 0x02, 0x00, 0x00, 0x00}});
}

sim::MachineConfig machine_with(const std::string &uuid) {
    sim::MachineConfig config;
    // These strings must match those in expected_table; a change of length also alters the 111 and
    // 55 that the entry point tests expect.
    config.smbios = sim::SmbiosStrings{true, "LENOVO", "20XW00ABUS", "PF12345A", uuid};
    return config;
}

// Adds modulo 256, so a range that includes its own checksum byte gives 0. The at() throws if the
// range runs past the end.
uint8_t sum(const Bytes &bytes, size_t first, size_t count) {
    uint8_t total = 0;
    for (size_t i = first; i < first + count; ++i) {
        total = uint8_t(total + bytes.at(i));
    }
    return total;
}

TEST(SimSmbiosModel, WithoutAUuidTheTableIsAsEver) {
    const sim::SmbiosModel model(machine_with(""));
    EXPECT_EQ(model.table(), expected_table(Bytes(16, 0)));
}

// 2.6 and later store the first three fields least significant byte first.
TEST(SimSmbiosModel, TheUuidGoesIntoSystemInformationInItsByteOrder) {
    const sim::SmbiosModel model(machine_with("00112233445566778899AABBCCDDEEFF"));
    // The fields are 4, 2 and 2 bytes long: 00112233 becomes 33 22 11 00, 4455 becomes 55 44 and
    // 6677 becomes 77 66. The last eight bytes keep their order.
    EXPECT_EQ(model.table(), expected_table({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88,
                                             0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
}

TEST(SimSmbiosModel, TheSmEntryPointGivesTheTable) {
    const sim::SmbiosModel model(machine_with(""));
    const Bytes &entry = model.entry_point();
    // Stops the test here on a wrong size, because the iterator ranges below would run past a
    // shorter vector.
    ASSERT_EQ(entry.size(), 0x1Fu);
    EXPECT_EQ(Bytes(entry.begin(), entry.begin() + 4), Bytes({'_', 'S', 'M', '_'}));
    // Byte 4, the checksum, is skipped and proved by the sums below. The 55 is the size of the
    // largest structure, System Information with its strings (27 + 28).
    EXPECT_EQ(Bytes(entry.begin() + 5, entry.begin() + 0x10),
              Bytes({0x1F, 2, 8, 55, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(entry.begin() + 0x10, entry.begin() + 0x15), Bytes({'_', 'D', 'M', 'I', '_'}));
    // From 0x16: table length 111, address 0x7FEE1000 low byte first, three structures, and the
    // revision 2.8 as 0x28. Byte 0x15 is the intermediate checksum, covered by the second sum.
    EXPECT_EQ(Bytes(entry.begin() + 0x16, entry.end()),
              Bytes({111, 0, 0x00, 0x10, 0xEE, 0x7F, 3, 0, 0x28}));
    EXPECT_EQ(sum(entry, 0, 0x1F), 0);
    EXPECT_EQ(sum(entry, 0x10, 0x0F), 0);
    EXPECT_TRUE(model.entry_point_64().empty());
    EXPECT_EQ(model.table().size(), 111u);
}

Bytes expected_entry_64(uint64_t address) {
    // Byte 5 is left 0 for the checksum, and 111 is the table's maximum size in four bytes. The
    // loop appends the address low byte first, making 0x18 bytes in all.
    Bytes bytes = {'_', 'S', 'M', '3', '_', 0, 0x18, 3, 0, 0, 1, 0, 111, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(uint8_t(address >> (8 * i)));
    }
    return bytes;
}

struct EntryCase {
    const char *name;
    sim::SmbiosEntry entry;
    uint64_t address;
    bool has_32;
    bool has_64;
};

class SimSmbiosEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SimSmbiosEntry, HoldsTheEntryPointsAskedForWithTheAddressGiven) {
    sim::MachineConfig config = machine_with("");
    config.smbios_entry = GetParam().entry;
    config.smbios_table_address = GetParam().address;
    const sim::SmbiosModel model(config);
    EXPECT_EQ(model.table_address(), GetParam().address);
    EXPECT_EQ(model.table(), expected_table(Bytes(16, 0)));
    const Bytes &entry_32 = model.entry_point();
    ASSERT_EQ(entry_32.size(), GetParam().has_32 ? 0x1Fu : 0u);
    if (GetParam().has_32) {
        // Loses nothing, as each case with a 32-bit entry point has an address below 4 GiB.
        const uint32_t address = uint32_t(GetParam().address);
        EXPECT_EQ(Bytes(entry_32.begin() + 0x18, entry_32.begin() + 0x1C),
                  Bytes({uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                         uint8_t(address >> 24)}));
        EXPECT_EQ(sum(entry_32, 0, 0x1F), 0);
        EXPECT_EQ(sum(entry_32, 0x10, 0x0F), 0);
    }
    const Bytes &entry_64 = model.entry_point_64();
    if (!GetParam().has_64) {
        EXPECT_TRUE(entry_64.empty());
        return;
    }
    ASSERT_EQ(entry_64.size(), 0x18u);
    Bytes expected = expected_entry_64(GetParam().address);
    // Takes the model's own checksum so that the comparison covers the other bytes; the sum below
    // then proves the checksum itself.
    expected[5] = entry_64[5];
    EXPECT_EQ(entry_64, expected);
    EXPECT_EQ(sum(entry_64, 0, 0x18), 0);
}

const EntryCase ENTRY_CASES[] = {
    {"Only32", sim::SmbiosEntry::Anchor32, 0x7FEE1000, true, false},
    {"Only64", sim::SmbiosEntry::Anchor64, 0x7FEE1000, false, true},
    {"Both", sim::SmbiosEntry::Both, 0x7FEE1000, true, true},
    {"Only64Above4GiB", sim::SmbiosEntry::Anchor64, 0x0000123456789000, false, true},
    {"BothAtZero", sim::SmbiosEntry::Both, 0, true, true},
    {"Only32BelowOneMiB", sim::SmbiosEntry::Anchor32, 0xE0000, true, false},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SimSmbiosEntry, ::testing::ValuesIn(ENTRY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimSmbiosModel, NoSmbiosHasNoEntryPointNorTable) {
    const sim::SmbiosModel model(sim::MachineConfig{});
    EXPECT_FALSE(model.present());
    EXPECT_TRUE(model.entry_point().empty());
    EXPECT_TRUE(model.entry_point_64().empty());
    uint8_t byte = 0;
    EXPECT_FALSE(model.read_table(sim::SMBIOS_TABLE_ADDRESS, &byte, 1));
}

struct MemoryCase {
    const char *name;
    uint64_t table_at;
    uint64_t read_at;
    size_t count;
    bool readable;
};

class SimSmbiosMemory : public ::testing::TestWithParam<MemoryCase> {};

// The table, then zeros, for 64 KiB from its address, but never at 4 GiB or beyond nor below
// 1 MiB, where the machine's own memory is.
TEST_P(SimSmbiosMemory, IsThereFromOneMiBUpTo4GiB) {
    sim::MachineConfig config = machine_with("");
    config.smbios_entry = sim::SmbiosEntry::Anchor64;
    config.smbios_table_address = GetParam().table_at;
    const sim::SmbiosModel model(config);
    // The filler shows whether a refused read wrote anything: the buffer must still be all 0xA5
    // afterwards.
    std::vector<uint8_t> bytes(GetParam().count, 0xA5);
    EXPECT_EQ(model.read_table(GetParam().read_at, bytes.data(), bytes.size()),
              GetParam().readable);
    if (!GetParam().readable) {
        EXPECT_EQ(bytes, Bytes(GetParam().count, 0xA5));
        return;
    }
    Bytes expected = expected_table(Bytes(16, 0));
    expected.resize(0x10000, 0);
    // A readable case must start at or after the table and end within its 64 KiB, or this offset
    // and the range below would leave the expected bytes.
    const size_t first = size_t(GetParam().read_at - GetParam().table_at);
    EXPECT_EQ(bytes, Bytes(expected.begin() + long(first),
                           expected.begin() + long(first + GetParam().count)));
}

const MemoryCase MEMORY_CASES[] = {
    {"AtTheDefault", 0x7FEE1000, 0x7FEE1000, 112, true},
    {"ElsewhereAbove1MiB", 0x12345000, 0x12345000, 0x10000, true},
    {"NotAtTheDefaultOnceMoved", 0x12345000, 0x7FEE1000, 2, false},
    {"PastItsSixtyFourKiB", 0x12345000, 0x12345000, 0x10002, false},
    {"UpTo4GiB", 0xFFFFF000, 0xFFFFF000, 0x1000, true},
    {"NotAcross4GiB", 0xFFFFF000, 0xFFFFF000, 0x1002, false},
    {"NotAt4GiB", 0x100000000, 0x100000000, 2, false},
    {"NotAtZero", 0, 0, 2, false},
    {"NotBelow1MiB", 0xF0000, 0xF0000, 2, false},
    {"NotBeforeIt", 0x12345000, 0x12344FFE, 4, false},
};

INSTANTIATE_TEST_SUITE_P(Places, SimSmbiosMemory, ::testing::ValuesIn(MEMORY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
