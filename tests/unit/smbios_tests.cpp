// SMBIOS: the entry points with their checksums, and the System Information structure read
// from hand-built tables, each malformation giving no SMBIOS.
#include "job/smbios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds a structure table: each structure its formatted area (header included) and its
// strings, as a firmware lays them out.
class Table {
  public:
    // A structure of the given type whose formatted area is `formatted` bytes long; the bytes
    // after the header are `fields`, then zeros.
    Table &add(uint8_t type, uint8_t formatted, std::vector<uint8_t> fields,
               std::vector<std::string> strings) {
        const size_t start = bytes_.size();
        bytes_.push_back(type);
        bytes_.push_back(formatted);
        bytes_.push_back(static_cast<uint8_t>(handle_));
        bytes_.push_back(static_cast<uint8_t>(handle_ >> 8));
        ++handle_;
        fields.resize(formatted < 4 ? 0 : formatted - 4u, 0);
        bytes_.insert(bytes_.end(), fields.begin(), fields.end());
        bytes_.resize(std::max(bytes_.size(), start + formatted), 0);
        for (const std::string &s : strings) {
            bytes_.insert(bytes_.end(), s.begin(), s.end());
            bytes_.push_back(0);
        }
        if (strings.empty()) {
            bytes_.push_back(0);
        }
        bytes_.push_back(0);
        return *this;
    }

    // Type 0, as every table begins: vendor, version, date.
    Table &bios() { return add(0, 0x18, {1, 2, 0, 0, 3}, {"Vendor BIOS", "1.23", "01/02/2026"}); }

    // Type 1 of SMBIOS 2.4 (27 bytes) with its strings numbered manufacturer 1, product 2,
    // version 3, serial 4.
    Table &system(const std::string &maker, const std::string &model, const std::string &serial) {
        return add(1, 0x1B, {1, 2, 3, 4}, {maker, model, "ThinkPad", serial});
    }

    Table &end() { return add(127, 4, {}, {}); }

    std::vector<uint8_t> &bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    uint16_t handle_ = 0;
};

const char UNTOUCHED[] = "untouched";

std::vector<uint8_t> first(std::vector<uint8_t> bytes, size_t count) {
    bytes.resize(count);
    return bytes;
}

struct Read {
    bool found;
    std::string manufacturer, product, serial, serial_stem;
    bool uuid_given;
    std::vector<uint8_t> uuid;
};

// Reads from an array of exactly the table's length, so a read past it is a read past the
// allocation (the fuzz build's ASan sees it).
Read read_table(const std::vector<uint8_t> &table, size_t length) {
    std::vector<uint8_t> exact(table.begin(), table.begin() + static_cast<long>(length));
    SmbiosSystem system;
    std::strcpy(system.manufacturer, UNTOUCHED);
    std::strcpy(system.product, UNTOUCHED);
    std::strcpy(system.serial, UNTOUCHED);
    std::strcpy(system.serial_stem, "UNTOUCH");
    system.uuid_given = true;
    std::memset(system.uuid, 0x5A, sizeof system.uuid);
    const bool found =
        smbios_read_system(exact.data(), static_cast<uint32_t>(exact.size()), &system);
    return {found,
            system.manufacturer,
            system.product,
            system.serial,
            system.serial_stem,
            system.uuid_given,
            std::vector<uint8_t>(system.uuid, system.uuid + sizeof system.uuid)};
}

Read read_table(const std::vector<uint8_t> &table) {
    return read_table(table, table.size());
}

TEST(Smbios, ReadsTheSystemInformationStrings) {
    const Read read =
        read_table(Table().bios().system("LENOVO", "20XW00ABUS", "PF12345A").end().bytes());
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.manufacturer, "LENOVO");
    EXPECT_EQ(read.product, "20XW00ABUS");
    EXPECT_EQ(read.serial, "PF12345A");
}

struct StemCase {
    const char *name;
    std::string serial;
    const char *stem;
};

class SmbiosSerialStem : public ::testing::TestWithParam<StemCase> {};

// Backup names come from the serial as the firmware wrote it, not from what the screen keeps.
TEST_P(SmbiosSerialStem, KeepsTheLastLettersAndDigitsOfTheWholeSerial) {
    const Read read = read_table(Table().bios().system("M", "P", GetParam().serial).end().bytes());
    ASSERT_TRUE(read.found);
    EXPECT_EQ(read.serial_stem, GetParam().stem);
}

const StemCase STEM_CASES[] = {
    {"Plain", "PF12345A", "PF12345A"},
    {"ShortAndLowerCase", "ab1", "AB1"},
    {"SignsAndBlanksLeftOut", "sn: 12-34 ab/cd.EF", "34ABCDEF"},
    {"PastTheSixtyFourShown", std::string(64, 'x') + "-0123456789", "23456789"},
    {"PastTheSixtyFourOnlyLetters", std::string(60, '-') + "abcdefghijkl", "EFGHIJKL"},
    {"NoLettersNorDigits", " -/.: ", ""},
    {"Empty", "", ""},
    {"UnprintableLeftOut",
     "AB\x01\xC3\xA9"
     "CD",
     "ABCD"},
};

INSTANTIATE_TEST_SUITE_P(Serials, SmbiosSerialStem, ::testing::ValuesIn(STEM_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Smbios, GivesNoStemWhereTheTableNamesNoSerial) {
    Table table;
    table.add(1, 0x1B, {1, 2, 0, 0}, {"Maker", "Model"}).end();
    const Read read = read_table(table.bytes());
    ASSERT_TRUE(read.found);
    EXPECT_EQ(read.serial, "");
    EXPECT_EQ(read.serial_stem, "");
}

const std::vector<uint8_t> STORED_UUID = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                          0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Built whole rather than grown by insert, which GCC 12 at -O3 takes for a write past the
// first four bytes (a false -Warray-bounds).
std::vector<uint8_t> system_fields_with_uuid() {
    std::vector<uint8_t> fields(4 + STORED_UUID.size());
    const uint8_t strings[] = {1, 2, 3, 4};
    std::copy(std::begin(strings), std::end(strings), fields.begin());
    std::copy(STORED_UUID.begin(), STORED_UUID.end(), fields.begin() + 4);
    return fields;
}

TEST(Smbios, GivesTheUuidInTheOrderItsTextIsWritten) {
    Table table;
    table.bios().add(1, 0x1B, system_fields_with_uuid(), {"M", "P", "V", "S"}).end();
    const Read read = read_table(table.bytes());
    ASSERT_TRUE(read.found);
    EXPECT_TRUE(read.uuid_given);
    EXPECT_EQ(read.uuid, std::vector<uint8_t>({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                               0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    EXPECT_EQ(read.serial, "S");
}

TEST(Smbios, TakesTheUuidFromTheShortestStructureThatHoldsIt) {
    Table table; // 2.1's type 1 ends with the wake-up type; 18h bytes hold the UUID's last byte
    table.add(1, 0x18, system_fields_with_uuid(), {"M", "P", "V", "S"}).end();
    const Read read = read_table(table.bytes());
    ASSERT_TRUE(read.found);
    EXPECT_TRUE(read.uuid_given);
    EXPECT_EQ(read.uuid.back(), 0xFF);
}

TEST(Smbios, GivesNoUuidWhereTheStructureIsTooShortForIt) {
    std::vector<uint8_t> fields = system_fields_with_uuid();
    fields.resize(0x17 - 4);
    Table table;
    table.add(1, 0x17, fields, {"M", "P", "V", "S"}).end();
    const Read read = read_table(table.bytes());
    ASSERT_TRUE(read.found);
    EXPECT_EQ(read.serial, "S");
    EXPECT_FALSE(read.uuid_given);
    EXPECT_EQ(read.uuid, std::vector<uint8_t>(16, 0));
}

TEST(Smbios, ReadsTheShortestSystemInformationAndItsStringsInAnyOrder) {
    // SMBIOS 2.0's type 1 ends with the serial number's field; the numbers need not follow
    // the fields' order.
    Table table;
    table.add(1, 8, {3, 1, 0, 2}, {"Model Z", "SN 9", "Maker Y"}).end();
    const Read read = read_table(table.bytes());
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.manufacturer, "Maker Y");
    EXPECT_EQ(read.product, "Model Z");
    EXPECT_EQ(read.serial, "SN 9");
}

TEST(Smbios, KeepsPrintableAsciiAndAtMostSixtyFourCharacters) {
    const std::string long_model(70, 'M');
    const Read read =
        read_table(Table()
                       .system("Caf\xc3\xa9\tCo", long_model, std::string("A\x7f") + "\x1f" + "~ ")
                       .bytes());
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.manufacturer, "Caf???Co");
    EXPECT_EQ(read.product, std::string(64, 'M'));
    EXPECT_EQ(read.serial, "A??~ ");
}

TEST(Smbios, GivesEmptyTextForAStringTheTableDoesNotHold) {
    Table none; // no strings at all: the set is two NULs
    none.add(1, 0x1B, {0, 0, 0, 0}, {}).end();
    Read read = read_table(none.bytes());
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.manufacturer, "");
    EXPECT_EQ(read.product, "");
    EXPECT_EQ(read.serial, "");

    Table past; // numbers past the last string, one of them the highest a field can hold
    past.add(1, 0x1B, {1, 2, 0, 255}, {"Maker"}).end();
    read = read_table(past.bytes());
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.manufacturer, "Maker");
    EXPECT_EQ(read.product, "");
    EXPECT_EQ(read.serial, "");
}

TEST(Smbios, TakesTheFirstSystemInformationAndReadsNothingAfterIt) {
    Table table;
    table.bios().system("First", "One", "1").system("Second", "Two", "2");
    std::vector<uint8_t> &bytes = table.bytes();
    EXPECT_EQ(read_table(bytes).manufacturer, "First");
    // A table whose maximum size (an _SM3_ entry point's) runs past what follows it: whatever
    // comes after the structure does not matter.
    bytes.insert(bytes.end(), {0xEE, 0x40, 0x00});
    EXPECT_TRUE(read_table(bytes).found);
}

struct Malformed {
    const char *name;
    std::vector<uint8_t> table;
};

std::vector<uint8_t> good_table() {
    return Table().bios().system("LENOVO", "20XW00ABUS", "PF12345A").end().bytes();
}

// Where good_table()'s System Information begins, after the BIOS structure.
const size_t SYSTEM_AT = Table().bios().bytes().size();

std::vector<uint8_t> changed(size_t at, uint8_t value) {
    std::vector<uint8_t> table = good_table();
    table.at(at) = value;
    return table;
}

std::vector<uint8_t> cut(size_t length) {
    std::vector<uint8_t> table = good_table();
    table.resize(length);
    return table;
}

// A good System Information and end-of-table after the given bytes.
std::vector<uint8_t> after(std::vector<uint8_t> bytes) {
    const std::vector<uint8_t> rest = Table().system("A", "B", "C").end().bytes();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

TEST(Smbios, TreatsAMalformedTableAsNoSmbios) {
    ASSERT_EQ(good_table().at(SYSTEM_AT), 1);
    ASSERT_TRUE(read_table(good_table()).found);
    std::vector<uint8_t> no_terminators = good_table();
    for (size_t at = SYSTEM_AT + 0x1B; at < no_terminators.size(); ++at) {
        no_terminators[at] = 'x';
    }
    const Malformed cases[] = {
        {"empty", {}},
        {"a header cut short", {1, 0x1B, 0}},
        {"no System Information", Table().bios().end().bytes()},
        {"System Information after the end-of-table",
         Table().bios().end().system("A", "B", "C").bytes()},
        {"a zero-length structure before it", changed(1, 0)},
        {"a formatted area shorter than a header", changed(1, 3)},
        // Each would end at the good System Information if taken at its word.
        {"a zero-length structure whose strings are its header", after({0x00, 0x00})},
        {"a two-byte structure", after({0x10, 0x02, 0x00, 0x00})},
        {"a formatted area past the end", changed(SYSTEM_AT + 1, 0xFF)},
        {"System Information shorter than its serial number's field",
         Table().add(1, 7, {1, 2, 0}, {"A", "B"}).end().bytes()},
        {"System Information of only a header", Table().add(1, 4, {}, {}).end().bytes()},
        {"strings without their terminators", no_terminators},
        {"cut inside the first structure's strings", cut(40)},
        {"cut inside System Information's formatted area", cut(SYSTEM_AT + 10)},
        {"cut inside System Information's strings", cut(SYSTEM_AT + 0x1B + 6)},
        {"an empty string set with one NUL", first(Table().add(1, 0x1B, {}, {}).bytes(), 0x1C)},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = read_table(c.table);
        EXPECT_FALSE(read.found);
        EXPECT_EQ(read.manufacturer, UNTOUCHED);
        EXPECT_EQ(read.serial, UNTOUCHED);
    }
}

TEST(Smbios, ReadsNoFurtherThanTheLengthItIsGiven) {
    // The same bytes follow in memory, but the length ends the table inside the System
    // Information's strings.
    const std::vector<uint8_t> table = good_table();
    size_t system_end = SYSTEM_AT + 0x1B;
    for (int nuls = 0; nuls < 5; ++nuls) { // four strings, then the set's own NUL
        while (table.at(system_end) != 0) {
            ++system_end;
        }
        ++system_end;
    }
    for (size_t length = 0; length < table.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        EXPECT_EQ(read_table(table, length).found, length >= system_end);
    }
}

// Entry points, built with their checksums right.
std::vector<uint8_t> entry_point_32(uint32_t address, uint16_t length) {
    std::vector<uint8_t> bytes(0x1F, 0);
    std::memcpy(bytes.data(), "_SM_", 4);
    bytes[0x05] = 0x1F;
    bytes[0x06] = 2;
    bytes[0x07] = 8;
    std::memcpy(bytes.data() + 0x10, "_DMI_", 5);
    bytes[0x16] = static_cast<uint8_t>(length);
    bytes[0x17] = static_cast<uint8_t>(length >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes[0x18 + i] = static_cast<uint8_t>(address >> (8 * i));
    }
    bytes[0x1C] = 12; // structures
    bytes[0x1E] = 0x28;
    uint8_t sum = 0;
    for (int i = 0x10; i < 0x1F; ++i) {
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    bytes[0x15] = static_cast<uint8_t>(0x100 - sum);
    sum = 0;
    for (uint8_t byte : bytes) {
        sum = static_cast<uint8_t>(sum + byte);
    }
    bytes[0x04] = static_cast<uint8_t>(0x100 - sum);
    return bytes;
}

std::vector<uint8_t> entry_point_64(uint64_t address, uint32_t maximum) {
    std::vector<uint8_t> bytes(0x18, 0);
    std::memcpy(bytes.data(), "_SM3_", 5);
    bytes[0x06] = 0x18;
    bytes[0x07] = 3;
    bytes[0x08] = 4;
    bytes[0x0A] = 1;
    for (int i = 0; i < 4; ++i) {
        bytes[0x0C + i] = static_cast<uint8_t>(maximum >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) {
        bytes[0x10 + i] = static_cast<uint8_t>(address >> (8 * i));
    }
    uint8_t sum = 0;
    for (uint8_t byte : bytes) {
        sum = static_cast<uint8_t>(sum + byte);
    }
    bytes[0x05] = static_cast<uint8_t>(0x100 - sum);
    return bytes;
}

struct EntryRead {
    SmbiosEntryPoint kind;
    SmbiosTablePlace place;
};

EntryRead read_entry(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> exact(bytes);
    SmbiosTablePlace place = {0x5A5A, 0x5A5A};
    const SmbiosEntryPoint kind =
        smbios_entry_point(exact.data(), static_cast<uint16_t>(exact.size()), &place);
    return {kind, place};
}

TEST(SmbiosEntryPoint, GivesTheTablesPlaceFromEitherKind) {
    EntryRead read = read_entry(entry_point_32(0x000F0E40, 0x0B27));
    EXPECT_EQ(read.kind, SMBIOS_ENTRY_POINT_32);
    EXPECT_EQ(read.place.address, 0x000F0E40u);
    EXPECT_EQ(read.place.length, 0x0B27u);

    read = read_entry(entry_point_64(0x0000000123456780ull, 0x00012345));
    EXPECT_EQ(read.kind, SMBIOS_ENTRY_POINT_64);
    EXPECT_EQ(read.place.address, 0x0000000123456780ull);
    EXPECT_EQ(read.place.length, 0x00012345u);

    // Read as the platforms read a candidate: 32 bytes, more than either needs.
    std::vector<uint8_t> longer = entry_point_32(0x7FFE0000, 0x1234);
    longer.resize(SMBIOS_ENTRY_POINT_MOST, 0xCC);
    EXPECT_EQ(read_entry(longer).kind, SMBIOS_ENTRY_POINT_32);
    longer = entry_point_64(0xFEDC0000, 0x2000);
    longer.resize(SMBIOS_ENTRY_POINT_MOST, 0xCC);
    EXPECT_EQ(read_entry(longer).kind, SMBIOS_ENTRY_POINT_64);
}

// Sets byte at to value and mends the checksum at checksum_at (over the first covered bytes from
// from), so only the change itself is wrong.
std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at, uint8_t value,
                          size_t checksum_at = SIZE_MAX, size_t from = 0, size_t covered = 0) {
    bytes.at(at) = value;
    if (checksum_at != SIZE_MAX) {
        bytes[checksum_at] = 0;
        uint8_t sum = 0;
        for (size_t i = from; i < from + covered; ++i) {
            sum = static_cast<uint8_t>(sum + bytes.at(i));
        }
        bytes[checksum_at] = static_cast<uint8_t>(0x100 - sum);
    }
    return bytes;
}

struct BadEntry {
    const char *name;
    std::vector<uint8_t> bytes;
};

TEST(SmbiosEntryPoint, RefusesAnyOtherBytes) {
    const std::vector<uint8_t> e32 = entry_point_32(0x000F0E40, 0x0B27);
    const std::vector<uint8_t> e64 = entry_point_64(0x000F0E40, 0x0B27);
    // The 32-bit one keeps its intermediate checksum right where its main one is mended.
    std::vector<uint8_t> no_dmi = e32;
    no_dmi.at(0x13) = 'X'; // "_DMX_"
    no_dmi = with(with(no_dmi, 0x15, 0, 0x15, 0x10, 0x0F), 0x04, 0, 0x04, 0, 0x1F);
    const BadEntry cases[] = {
        {"nothing", {}},
        {"another anchor", with(e32, 3, 'X')},
        {"_SM_: main checksum", with(e32, 0x04, static_cast<uint8_t>(e32[0x04] + 1))},
        {"_SM_: intermediate checksum",
         with(e32, 0x15, static_cast<uint8_t>(e32[0x15] + 1), 0x04, 0, 0x1F)},
        {"_SM_: no _DMI_", no_dmi},
        {"_SM_: length shorter than its fields", with(e32, 0x05, 0x1D, 0x04, 0, 0x1D)},
        {"_SM_: length longer than any", with(first(e32, 0x21), 0x05, 0x21, 0x04, 0, 0x21)},
        {"_SM_: fewer bytes than its length", first(e32, 0x1E)},
        {"_SM_: only its anchor and checksum", first(e32, 5)},
        {"_SM3_: checksum", with(e64, 0x05, static_cast<uint8_t>(e64[0x05] + 1))},
        {"_SM3_: length shorter than its fields", with(e64, 0x06, 0x17, 0x05, 0, 0x17)},
        {"_SM3_: length longer than any", with(first(e64, 0x21), 0x06, 0x21, 0x05, 0, 0x21)},
        {"_SM3_: fewer bytes than its length", first(e64, 0x17)},
        {"_SM3_: only its anchor and checksum", first(e64, 6)},
    };
    for (const BadEntry &c : cases) {
        SCOPED_TRACE(c.name);
        const EntryRead read = read_entry(c.bytes);
        EXPECT_EQ(read.kind, SMBIOS_ENTRY_POINT_NONE);
        EXPECT_EQ(read.place.address, 0x5A5Au);
        EXPECT_EQ(read.place.length, 0x5A5Au);
    }
}

struct PlaceCase {
    const char *name;
    std::vector<uint8_t> bytes;
    SmbiosEntryPoint kind;
};

class SmbiosEntryPlace : public ::testing::TestWithParam<PlaceCase> {};

// Address 0 holds the interrupt vectors, not a table; a table cannot end past what its entry
// point can address, and the sum that tells is never made where it could wrap.
TEST_P(SmbiosEntryPlace, TakesOnlyATableThatFitsItsAddresses) {
    const EntryRead read = read_entry(GetParam().bytes);
    EXPECT_EQ(read.kind, GetParam().kind);
    if (GetParam().kind == SMBIOS_ENTRY_POINT_NONE) {
        EXPECT_EQ(read.place.address, 0x5A5Au);
        EXPECT_EQ(read.place.length, 0x5A5Au);
    }
}

const PlaceCase PLACE_CASES[] = {
    {"SmAtZero", entry_point_32(0, 0x0400), SMBIOS_ENTRY_POINT_NONE},
    {"SmEndingAt4GiB", entry_point_32(0xFFFFF000, 0x1000), SMBIOS_ENTRY_POINT_32},
    {"SmEndingPast4GiB", entry_point_32(0xFFFFF000, 0x1001), SMBIOS_ENTRY_POINT_NONE},
    {"SmAtTheLastAddress", entry_point_32(0xFFFFFFFF, 0xFFFF), SMBIOS_ENTRY_POINT_NONE},
    {"Sm3AtZero", entry_point_64(0, 0x0400), SMBIOS_ENTRY_POINT_NONE},
    {"Sm3Above4GiB", entry_point_64(0x0000000480000000ull, 0x0400), SMBIOS_ENTRY_POINT_64},
    {"Sm3EndingAtTheTop", entry_point_64(0xFFFFFFFFFFFFF000ull, 0x1000), SMBIOS_ENTRY_POINT_64},
    {"Sm3EndingPastTheTop", entry_point_64(0xFFFFFFFFFFFFF000ull, 0x1001), SMBIOS_ENTRY_POINT_NONE},
    {"Sm3AtTheLastAddress", entry_point_64(UINT64_MAX, 0xFFFFFFFF), SMBIOS_ENTRY_POINT_NONE},
};

INSTANTIATE_TEST_SUITE_P(Places, SmbiosEntryPlace, ::testing::ValuesIn(PLACE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SmbiosEntryPoint, TakesTheLengthThatVersionTwoPointOneWrote) {
    // 2.1 gave the entry point's length as 1Eh; its bytes were the same 1Fh.
    const std::vector<uint8_t> e32 = entry_point_32(0x000E0000, 0x0400);
    EXPECT_EQ(read_entry(with(e32, 0x05, 0x1E, 0x04, 0, 0x1E)).kind, SMBIOS_ENTRY_POINT_32);
}

} // namespace
