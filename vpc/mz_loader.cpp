/*
 * Checks an EXE image held in memory, claims DOS memory for it and leaves the guest ready to run
 * its first instruction. load_mz drives the rest: the header is parsed before anything is
 * allocated, the environment gets its block first, and the program gets a second one for PSP and
 * load module together. Relocations patch the copy in guest memory, so they follow the copying. A
 * bad file or too little memory ends in std::runtime_error.
 */
#include "vpc/mz_loader.h"

#include <stdexcept>

namespace vpc {

namespace {

constexpr uint16_t MZ_SIGNATURE = 0x5A4D; // "MZ"
constexpr uint16_t ZM_SIGNATURE = 0x4D5A; // "ZM", also accepted by DOS
constexpr uint32_t MZ_HEADER_SIZE = 0x1C;
constexpr uint32_t PAGE_SIZE = 512;
constexpr uint16_t PSP_PARAGRAPHS = 0x10;
// The tail area runs from 80h to FFh, 128 bytes: one for the length, 126 for text, one for the
// carriage return.
constexpr uint32_t TAIL_MAX = 126;

// PSP fields.
constexpr uint16_t PSP_INT20 = 0x00;
constexpr uint16_t PSP_MEMORY_TOP = 0x02;
constexpr uint16_t PSP_PARENT = 0x16;
constexpr uint16_t PSP_HANDLES = 0x18;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_HANDLE_COUNT = 0x32;
constexpr uint16_t PSP_HANDLE_POINTER = 0x34;
constexpr uint16_t PSP_DOS_CALL = 0x50;
constexpr uint16_t PSP_FCB1 = 0x5C;
constexpr uint16_t PSP_FCB2 = 0x6C;
constexpr uint16_t PSP_TAIL = 0x80;
constexpr uint8_t HANDLE_COUNT = 20;
constexpr uint8_t UNUSED_HANDLE = 0xFF;
constexpr uint8_t STANDARD_HANDLES[] = {1, 1, 1, 0, 2}; // CON, CON, CON, AUX, PRN
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
constexpr uint32_t FCB_NAME_SIZE = 11;
// DOS starts a program with interrupts on and the direction flag clear (bit 1 always reads 1).
constexpr uint16_t FLAGS_AT_START = 0x0202;

const char ENVIRONMENT[] = "PATH=C:\\";

// Reads a little-endian word, so the bytes 4D 5A give 5A4Dh. There is no bounds check: callers
// must know that offset + 1 lies inside the file.
uint16_t word_at(const std::vector<uint8_t> &file, uint32_t offset) {
    return uint16_t(file[offset] | file[offset + 1] << 8);
}

// Rounds up, since DOS hands out whole paragraphs: 16 bytes take one, 17 take two.
uint16_t paragraphs_for(uint32_t bytes) {
    return uint16_t((bytes + PARAGRAPH - 1) / PARAGRAPH);
}

uint16_t place_environment(Guest &guest, DosMemory &memory, const std::string &program_path) {
    // sizeof counts the literal's closing zero, which ends the PATH string; the zero pushed next
    // is therefore the empty string.
    std::vector<uint8_t> block(ENVIRONMENT, ENVIRONMENT + sizeof ENVIRONMENT);
    block.push_back(0); // the strings end with an empty one
    block.push_back(1); // one more string follows: the program's own name
    block.push_back(0);
    block.insert(block.end(), program_path.begin(), program_path.end());
    block.push_back(0);
    const MemoryResult result = memory.allocate(paragraphs_for(uint32_t(block.size())), 1);
    if (!result.ok) {
        throw std::runtime_error("no memory for the environment");
    }
    guest.write(linear(result.value, 0), block.data(), block.size());
    return result.value;
}

// Builds the whole PSP in a buffer and writes it in one go. top is the first segment past the
// program's block. The tail must already be within TAIL_MAX, as nothing here checks it.
void write_psp(Guest &guest, uint16_t psp, uint16_t top, uint16_t environment,
               const std::string &tail) {
    std::vector<uint8_t> bytes(PSP_PARAGRAPHS * PARAGRAPH, 0);
    bytes[PSP_INT20] = 0xCD; // INT 20h, as every PSP begins
    bytes[PSP_INT20 + 1] = 0x20;
    bytes[PSP_MEMORY_TOP] = uint8_t(top);
    bytes[PSP_MEMORY_TOP + 1] = uint8_t(top >> 8);
    // The program is entered as its own parent, for no other program's PSP exists to name.
    bytes[PSP_PARENT] = uint8_t(psp);
    bytes[PSP_PARENT + 1] = uint8_t(psp >> 8);
    for (uint8_t i = 0; i < HANDLE_COUNT; ++i) {
        bytes[PSP_HANDLES + i] = i < sizeof STANDARD_HANDLES ? STANDARD_HANDLES[i] : UNUSED_HANDLE;
    }
    bytes[PSP_ENVIRONMENT] = uint8_t(environment);
    bytes[PSP_ENVIRONMENT + 1] = uint8_t(environment >> 8);
    bytes[PSP_HANDLE_COUNT] = HANDLE_COUNT;
    // A far pointer to the handle table in this same PSP: offset first, then segment. The offset's
    // high byte stays zero, as 18h fits in one byte.
    bytes[PSP_HANDLE_POINTER] = PSP_HANDLES;
    bytes[PSP_HANDLE_POINTER + 2] = uint8_t(psp);
    bytes[PSP_HANDLE_POINTER + 3] = uint8_t(psp >> 8);
    bytes[PSP_DOS_CALL] = 0xCD; // INT 21h; RETF
    bytes[PSP_DOS_CALL + 1] = 0x21;
    bytes[PSP_DOS_CALL + 2] = 0xCB;
    for (uint32_t i = 0; i < FCB_NAME_SIZE; ++i) {
        // The + 1 skips the drive byte, which stays 0 for the default drive; the blanks make an
        // empty file name.
        bytes[PSP_FCB1 + 1 + i] = ' ';
        bytes[PSP_FCB2 + 1 + i] = ' ';
    }
    // The length leaves out the carriage return that ends the text.
    bytes[PSP_TAIL] = uint8_t(tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        bytes[PSP_TAIL + 1 + i] = uint8_t(tail[i]);
    }
    bytes[PSP_TAIL + 1 + tail.size()] = CARRIAGE_RETURN;
    guest.write(linear(psp, 0), bytes.data(), bytes.size());
}

// Adds the load segment to each word the table lists, since the linker counted segments from 0.
// With load segment 1000h, an entry of offset 0010h and segment 0002h patches the word at
// 1002h:0010h, linear 10030h.
void apply_relocations(Guest &guest, const std::vector<uint8_t> &file, const MzHeader &header,
                       uint16_t load_segment) {
    for (uint32_t i = 0; i < header.relocation_count; ++i) {
        const uint32_t entry = header.relocation_offset + 4 * i;
        const uint32_t target =
            linear(uint16_t(word_at(file, entry + 2) + load_segment), word_at(file, entry));
        guest.write_word(target, uint16_t(guest.read_word(target) + load_segment));
    }
}

} // namespace

MzHeader parse_mz_header(const std::vector<uint8_t> &file) {
    if (file.size() < MZ_HEADER_SIZE) {
        throw std::runtime_error("too short for an EXE header");
    }
    const uint16_t signature = word_at(file, 0);
    if (signature != MZ_SIGNATURE && signature != ZM_SIGNATURE) {
        throw std::runtime_error("no MZ signature");
    }
    // The values follow the order of MzHeader's members; offset 18, the checksum, is passed over.
    MzHeader header{word_at(file, 2),  word_at(file, 4),  word_at(file, 6),  word_at(file, 8),
                    word_at(file, 10), word_at(file, 12), word_at(file, 14), word_at(file, 16),
                    word_at(file, 20), word_at(file, 22), word_at(file, 24)};
    // The page count includes a partly filled last page, and 0 bytes in it means it is full. 3
    // pages with 100 bytes in the last give 1536 - 412 = 1124.
    const uint32_t image_end =
        uint32_t(header.pages) * PAGE_SIZE -
        (header.bytes_in_last_page ? PAGE_SIZE - header.bytes_in_last_page : 0);
    const uint32_t header_size = uint32_t(header.header_paragraphs) * PARAGRAPH;
    // These tests keep the later copy inside the file and the subtraction in load_module_size from
    // wrapping. Data after image_end is allowed and not loaded.
    if (header.pages == 0 || image_end > file.size() || header_size > image_end) {
        throw std::runtime_error("the header's sizes do not fit the file");
    }
    // With this passed, apply_relocations can read every entry without a check of its own.
    if (header.relocation_offset + 4u * header.relocation_count > file.size()) {
        throw std::runtime_error("the relocation table runs past the file");
    }
    return header;
}

// Needs a header that parse_mz_header accepted. An image end of 1124 with 32 header paragraphs
// leaves 1124 - 512 = 612 bytes.
uint32_t load_module_size(const MzHeader &header) {
    const uint32_t image_end =
        uint32_t(header.pages) * PAGE_SIZE -
        (header.bytes_in_last_page ? PAGE_SIZE - header.bytes_in_last_page : 0);
    return image_end - uint32_t(header.header_paragraphs) * PARAGRAPH;
}

std::string command_tail(const std::vector<std::string> &arguments) {
    std::string tail;
    for (const std::string &argument : arguments) {
        // Each argument brings its own leading space, so no arguments give an empty tail.
        tail += ' ' + argument;
    }
    if (tail.size() > TAIL_MAX) {
        throw std::runtime_error("the command tail is longer than DOS holds");
    }
    return tail;
}

LoadedProgram load_mz(Guest &guest, DosMemory &memory, const std::vector<uint8_t> &file,
                      const std::string &tail, const std::string &program_path) {
    const MzHeader header = parse_mz_header(file);
    const uint32_t module_size = load_module_size(header);
    // Both sums are 32 bits wide because a maximum of FFFFh would overflow 16. A 612-byte module
    // takes 39 paragraphs; with the PSP and a minimum of 10 that is 65, with FFFFh extra it is
    // 65590.
    const uint32_t minimum =
        PSP_PARAGRAPHS + paragraphs_for(module_size) + header.min_extra_paragraphs;
    const uint32_t wanted =
        PSP_PARAGRAPHS + paragraphs_for(module_size) + header.max_extra_paragraphs;
    // Allocated before largest_free is asked, so that the figure no longer includes the memory the
    // environment takes.
    const uint16_t environment = place_environment(guest, memory, program_path);
    const uint32_t available = memory.largest_free();
    if (available < minimum) {
        throw std::runtime_error("the program needs more memory than there is");
    }
    const uint16_t paragraphs = uint16_t(wanted < available ? wanted : available);
    const MemoryResult block = memory.allocate(paragraphs, 1);
    const uint16_t psp = block.value;
    const uint16_t load_segment = uint16_t(psp + PSP_PARAGRAPHS);
    write_psp(guest, psp, uint16_t(psp + paragraphs), environment, tail);
    guest.write(linear(load_segment, 0),
                file.data() + uint32_t(header.header_paragraphs) * PARAGRAPH, module_size);
    apply_relocations(guest, file, header, load_segment);

    guest.set_reg(UC_X86_REG_DS, psp);
    guest.set_reg(UC_X86_REG_ES, psp);
    // The header's segments are relative to the load module and the sum wraps at 16 bits: with the
    // module at 1010h, an initial CS of FFF0h gives 1000h, the PSP itself.
    guest.set_reg(UC_X86_REG_SS, uint16_t(load_segment + header.initial_ss));
    guest.set_reg(UC_X86_REG_SP, header.initial_sp);
    guest.set_reg(UC_X86_REG_CS, uint16_t(load_segment + header.initial_cs));
    guest.set_reg(UC_X86_REG_IP, header.initial_ip);
    guest.set_reg(UC_X86_REG_FLAGS, FLAGS_AT_START);
    return {environment, psp, load_segment};
}

} // namespace vpc
