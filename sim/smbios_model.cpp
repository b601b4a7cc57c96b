#include "sim/smbios_model.h"

#include <algorithm>
#include <string>

namespace sim {

namespace {

constexpr uint8_t TYPE_BIOS_INFORMATION = 0;
constexpr uint8_t TYPE_SYSTEM_INFORMATION = 1;
constexpr uint8_t TYPE_END_OF_TABLE = 127;
constexpr uint8_t BIOS_INFORMATION_LENGTH = 0x18;   // as 2.4 and later
constexpr uint8_t SYSTEM_INFORMATION_LENGTH = 0x1B; // as 2.4 and later
constexpr uint8_t END_OF_TABLE_LENGTH = 4;
constexpr uint8_t NO_STRING = 0;

constexpr uint8_t SMBIOS_MAJOR = 2;
constexpr uint8_t SMBIOS_MINOR = 8;
// Repeats SMBIOS_MAJOR and SMBIOS_MINOR, one per nibble, so the three must change together: 2 and
// 8 give 0x28.
constexpr uint8_t BCD_REVISION = 0x28;
constexpr uint8_t INTERMEDIATE_AT = 0x10;
constexpr uint8_t INTERMEDIATE_BYTES = 0x0F;
constexpr uint8_t ENTRY_CHECKSUM_AT = 0x04;
constexpr uint8_t INTERMEDIATE_CHECKSUM_AT = 0x15;

// The "_SM3_" entry point.
constexpr uint8_t SMBIOS3_MAJOR = 3;
constexpr uint8_t SMBIOS3_MINOR = 0;
constexpr uint8_t SMBIOS3_ENTRY_REVISION = 0x01;
constexpr uint8_t SMBIOS3_CHECKSUM_AT = 0x05;
constexpr uint8_t SMBIOS3_LENGTH_AT = 0x06;
constexpr uint8_t SMBIOS3_MAJOR_AT = 0x07;
constexpr uint8_t SMBIOS3_MINOR_AT = 0x08;
constexpr uint8_t SMBIOS3_REVISION_AT = 0x0A;
constexpr uint8_t SMBIOS3_MAXIMUM_AT = 0x0C;
constexpr uint8_t SMBIOS3_ADDRESS_AT = 0x10;

// System Information's UUID: 16 bytes, the first three fields little-endian since 2.6.
constexpr uint8_t UUID_AT = 0x08;
constexpr size_t UUID_BYTES = 16;
constexpr size_t UUID_LITTLE_ENDIAN_FIELDS[] = {4, 2, 2};

constexpr uint64_t FIRST_MEGABYTE = 0x100000;
constexpr uint64_t FOUR_GIGABYTES = 0x100000000;

const char BIOS_VENDOR[] = "morvi sim";
const char BIOS_VERSION[] = "1.0";
const char BIOS_DATE[] = "12/25/2026";

// Works with offsets into the vector, not pointers, since appending a string may move its storage.
// A complete structure takes start, its string_field calls in string order, end_strings, then
// note_end.
class TableWriter {
  public:
    explicit TableWriter(std::vector<uint8_t> &bytes) : bytes_(bytes) {}

    // A structure's formatted area: type, length, handle; the rest zero until set.
    size_t start(uint8_t type, uint8_t length) {
        const size_t at = bytes_.size();
        bytes_.resize(at + length, 0);
        bytes_[at] = type;
        bytes_[at + 1] = length;
        bytes_[at + 2] = uint8_t(handle_);
        bytes_[at + 3] = uint8_t(handle_ >> 8);
        ++handle_;
        strings_ = 0;
        return at;
    }
    // The next string of the current structure, its number put at field; an empty one is none.
    void string_field(size_t field, const std::string &text) {
        if (text.empty()) {
            bytes_[field] = NO_STRING;
            return;
        }
        // Numbers count the strings present, not the fields: without a manufacturer the product
        // becomes string 1.
        bytes_[field] = ++strings_;
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    // The string set's last NUL, or two for a set without strings.
    void end_strings() {
        bytes_.push_back(0);
        if (strings_ == 0) {
            bytes_.push_back(0);
        }
    }
    // Handles start at 0 and rise by one, so the next handle is also the count: after 0, 1 and 2
    // it is 3.
    uint16_t structures() const { return handle_; }
    size_t largest() const { return largest_; }
    // Comes after end_strings, so that the size takes in the strings and their NULs: BIOS
    // Information has 24 + 10 + 4 + 11 + 1 = 50 bytes.
    void note_end(size_t start) { largest_ = std::max(largest_, bytes_.size() - start); }

  private:
    std::vector<uint8_t> &bytes_;
    uint16_t handle_ = 0;
    uint8_t strings_ = 0;
    size_t largest_ = 0;
};

void add_bios_information(TableWriter &writer) {
    const size_t at = writer.start(TYPE_BIOS_INFORMATION, BIOS_INFORMATION_LENGTH);
    writer.string_field(at + 0x04, BIOS_VENDOR);
    writer.string_field(at + 0x05, BIOS_VERSION);
    writer.string_field(at + 0x08, BIOS_DATE);
    writer.end_strings();
    writer.note_end(at);
}

int hex_value(char digit) {
    return digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

// The UUID's 32 digits as written, its first three fields stored least significant byte first.
void put_uuid(std::vector<uint8_t> &table, size_t at, const std::string &uuid) {
    if (uuid.size() != 2 * UUID_BYTES) {
        return;
    }
    uint8_t written[UUID_BYTES];
    for (size_t i = 0; i < UUID_BYTES; ++i) {
        written[i] = uint8_t(hex_value(uuid[2 * i]) << 4 | hex_value(uuid[2 * i + 1]));
    }
    size_t field_start = 0;
    for (const size_t field : UUID_LITTLE_ENDIAN_FIELDS) {
        std::reverse(written + field_start, written + field_start + field);
        field_start += field;
    }
    std::copy(written, written + UUID_BYTES, table.begin() + long(at));
}

void add_system_information(TableWriter &writer, const SmbiosStrings &strings, bool malformed,
                            std::vector<uint8_t> &table) {
    const size_t at = writer.start(TYPE_SYSTEM_INFORMATION, SYSTEM_INFORMATION_LENGTH);
    writer.string_field(at + 0x04, strings.manufacturer);
    writer.string_field(at + 0x05, strings.product);
    writer.string_field(at + 0x07, strings.serial);
    put_uuid(table, at + UUID_AT, strings.uuid);
    if (malformed) {
        // Cut inside the strings: no terminator of the set, nothing after it.
        while (!table.empty() && table.back() == 0 &&
               table.size() > at + SYSTEM_INFORMATION_LENGTH) {
            table.pop_back();
        }
        return;
    }
    writer.end_strings();
    writer.note_end(at);
}

// Stores the low 16 bits, low byte first. A 32-bit value takes two calls, the second shifted by
// 16: 0x7FEE1000 becomes 00 10 EE 7F.
void put_word(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// The byte that brings the range's sum to 0 modulo 256: a sum of 0x30 gives 0xD0. The checksum's
// own byte must still be 0 when this runs.
uint8_t checksum(const std::vector<uint8_t> &bytes, size_t first, size_t count) {
    uint8_t sum = 0;
    for (size_t i = first; i < first + count; ++i) {
        sum = uint8_t(sum + bytes[i]);
    }
    return uint8_t(0x100 - sum);
}

std::vector<uint8_t> entry_point_for(const std::vector<uint8_t> &table, uint64_t address,
                                     uint16_t structures, size_t largest) {
    std::vector<uint8_t> bytes(SMBIOS_ENTRY_POINT_LENGTH, 0);
    const char anchor[] = "_SM_";
    const char intermediate[] = "_DMI_";
    std::copy(anchor, anchor + 4, bytes.begin());
    bytes[0x05] = SMBIOS_ENTRY_POINT_LENGTH;
    bytes[0x06] = SMBIOS_MAJOR;
    bytes[0x07] = SMBIOS_MINOR;
    put_word(bytes, 0x08, uint32_t(largest));
    std::copy(intermediate, intermediate + 5, bytes.begin() + INTERMEDIATE_AT);
    put_word(bytes, 0x16, uint32_t(table.size()));
    // A 32-bit field: the command line gives no wider address with this entry point.
    put_word(bytes, 0x18, uint32_t(address));
    put_word(bytes, 0x1A, uint32_t(address) >> 16);
    put_word(bytes, 0x1C, structures);
    bytes[0x1E] = BCD_REVISION;
    bytes[INTERMEDIATE_CHECKSUM_AT] = checksum(bytes, INTERMEDIATE_AT, INTERMEDIATE_BYTES);
    bytes[ENTRY_CHECKSUM_AT] = checksum(bytes, 0, SMBIOS_ENTRY_POINT_LENGTH);
    return bytes;
}

std::vector<uint8_t> entry_point_64_for(const std::vector<uint8_t> &table, uint64_t address) {
    std::vector<uint8_t> bytes(SMBIOS3_ENTRY_POINT_LENGTH, 0);
    const char anchor[] = "_SM3_";
    std::copy(anchor, anchor + 5, bytes.begin());
    bytes[SMBIOS3_LENGTH_AT] = SMBIOS3_ENTRY_POINT_LENGTH;
    bytes[SMBIOS3_MAJOR_AT] = SMBIOS3_MAJOR;
    bytes[SMBIOS3_MINOR_AT] = SMBIOS3_MINOR;
    bytes[SMBIOS3_REVISION_AT] = SMBIOS3_ENTRY_REVISION;
    put_word(bytes, SMBIOS3_MAXIMUM_AT, uint32_t(table.size()));
    put_word(bytes, SMBIOS3_MAXIMUM_AT + 2, uint32_t(table.size()) >> 16);
    for (size_t i = 0; i < sizeof address; ++i) {
        bytes[SMBIOS3_ADDRESS_AT + i] = uint8_t(address >> (8 * i));
    }
    bytes[SMBIOS3_CHECKSUM_AT] = checksum(bytes, 0, SMBIOS3_ENTRY_POINT_LENGTH);
    return bytes;
}

} // namespace

SmbiosModel::SmbiosModel(const MachineConfig &config)
    : present_(config.smbios.present), table_address_(config.smbios_table_address) {
    if (!present_) {
        return;
    }
    TableWriter writer(table_);
    add_bios_information(writer);
    add_system_information(writer, config.smbios, config.smbios_malformed, table_);
    if (!config.smbios_malformed) {
        const size_t at = writer.start(TYPE_END_OF_TABLE, END_OF_TABLE_LENGTH);
        writer.end_strings();
        writer.note_end(at);
    }
    if (config.smbios_entry != SmbiosEntry::Anchor64) {
        entry_point_ =
            entry_point_for(table_, table_address_, writer.structures(), writer.largest());
    }
    if (config.smbios_entry != SmbiosEntry::Anchor32) {
        entry_point_64_ = entry_point_64_for(table_, table_address_);
    }
}

bool SmbiosModel::read_table(uint64_t address, uint8_t *out, size_t count) const {
    if (!present_ || table_address_ < FIRST_MEGABYTE || table_address_ >= FOUR_GIGABYTES) {
        return false;
    }
    const uint64_t memory =
        std::min<uint64_t>(SMBIOS_MEMORY_BYTES, FOUR_GIGABYTES - table_address_);
    if (address < table_address_ || address - table_address_ > memory ||
        count > memory - (address - table_address_)) {
        return false;
    }
    const size_t first = size_t(address - table_address_);
    for (size_t i = 0; i < count; ++i) {
        out[i] = first + i < table_.size() ? table_[first + i] : 0;
    }
    return true;
}

} // namespace sim
