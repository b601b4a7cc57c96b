// What a flash run should have sent and left behind, built from the image the test wrote.
#ifndef MORVI_TESTS_SUPPORT_EXPECTATIONS_H
#define MORVI_TESTS_SUPPORT_EXPECTATIONS_H

#include "tests/support/screens.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

const uint8_t REQUEST_ENTER = 0xDC;
const uint8_t REQUEST_READ_ID = 0x04;
const uint8_t REQUEST_ERASE = 0x01;
const uint8_t REQUEST_PROGRAM = 0x02;
const uint8_t REQUEST_READ = 0x03;
const uint8_t REQUEST_LEAVE = 0xFE;
const uint8_t OPCODE_BLOCK_ERASE = 0xD8;
const uint8_t OPCODE_PAGE_PROGRAM = 0x02;
const uint8_t OPCODE_AAI_WORD_PROGRAM = 0xAD;
const uint8_t KBC_DISABLE = 0xAD;
const uint8_t KBC_ENABLE = 0xAE;
const size_t BLOCK = 65536;
const uint16_t KBC_PORT = 0x64;
const uint16_t PIC_MASTER_PORT = 0x21;
const uint16_t PIC_SLAVE_PORT = 0xA1;

// What ports 0x64, 0x21 and 0xA1 see of a run (trace_lines), with the BIOS's masks 0xB8:0x8F:
// the probe; IRQ 1 and IRQ 12 masked just before 0xAD; after 0xAE the keyboard's bytes drained
// for 100 ms; the masks put back.
const std::vector<uint16_t> KBC_AND_PIC_PORTS = {KBC_PORT, PIC_MASTER_PORT, PIC_SLAVE_PORT};
const std::string KBC_PROBE = "R 0064 1C\n";
const std::string PIC_MASKING = "R 0021 B8\nW 0021 BA\nR 00A1 8F\nW 00A1 9F\n";
const std::string KBC_DISABLING = "R 0064 1C\nW 0064 AD\n";
// With no key typed the drain is one status read per millisecond, KBC_DRAIN_STATUS_READS in a
// row: in the trace file "R 0064 1C x100"; trace_lines leaves the count out.
const uint64_t KBC_DRAIN_STATUS_READS = 100;
const std::string KBC_DRAINING = "R 0064 1C\n";
const std::string KBC_DRAIN_TRACE = "R 0064 1C x100\n";
const std::string KBC_ENABLING = "R 0064 1C\nW 0064 AE\n" + KBC_DRAINING;
const std::string PIC_RESTORING = "R 0021 BA\nW 0021 B8\nR 00A1 9F\nW 00A1 8F\n";
// A run that disabled the keyboard interface and enabled it again.
const std::string KEYBOARD_OFF_AND_ON =
    KBC_PROBE + PIC_MASKING + KBC_DISABLING + KBC_ENABLING + PIC_RESTORING;

inline bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct BlockPlan {
    bool has_data = true;
    int attempts = 1; // program-and-read-back rounds, each after an erase
};

// Byte by byte: GCC 12 at -O3 takes the inlined range insert for an out-of-bounds copy.
inline void append(std::vector<uint8_t> &to, const std::vector<uint8_t> &bytes) {
    for (uint8_t byte : bytes) {
        to.push_back(byte);
    }
}

inline std::vector<uint8_t> erase_request(uint8_t block) {
    return {REQUEST_ERASE, OPCODE_BLOCK_ERASE, block, 0x00, 0x00};
}

// One block written: its erase, then for a block with data each attempt's program and read-back,
// every retry after an erase of its own.
inline std::vector<uint8_t> write_requests(uint8_t block, int attempts = 1, bool has_data = true) {
    std::vector<uint8_t> bytes = erase_request(block);
    for (int attempt = 0; has_data && attempt < attempts; ++attempt) {
        if (attempt > 0) {
            append(bytes, erase_request(block));
        }
        append(bytes,
               {REQUEST_PROGRAM, OPCODE_PAGE_PROGRAM, block, 0x00, 0x00, REQUEST_READ, block});
    }
    return bytes;
}

// The command-port bytes of the block loop for these blocks, from block 0 on.
inline std::vector<uint8_t> block_loop_requests(const std::vector<BlockPlan> &blocks,
                                                uint8_t opcode = OPCODE_PAGE_PROGRAM) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < blocks.size(); ++k) {
        uint8_t block = static_cast<uint8_t>(k);
        for (int attempt = 0; attempt < (blocks[k].has_data ? blocks[k].attempts : 1); ++attempt) {
            append(bytes, erase_request(block));
            if (blocks[k].has_data) {
                append(bytes, {REQUEST_PROGRAM, opcode, block, 0x00, 0x00, REQUEST_READ, block});
            }
        }
    }
    return bytes;
}

// After the last block, each block the run erased is read once more, from block 0 on (the final
// pass): a flash smaller than the image wraps a later block onto an earlier one, and an erase may
// not have taken. Each read here equals what the block must hold.
inline std::vector<uint8_t> final_pass(size_t blocks) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < blocks; ++k) {
        append(bytes, {REQUEST_READ, static_cast<uint8_t>(k)});
    }
    return bytes;
}

// The data port reads of the final pass.
inline size_t final_pass_reads(size_t blocks) {
    return blocks * BLOCK;
}

// The final pass from block 0 on, each block read the given number of times in a row: a read
// that differs is read again, and a block read 10 times never equalled what it must hold.
inline std::vector<uint8_t> final_pass_rereading(const std::vector<int> &reads) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < reads.size(); ++k) {
        for (int read = 0; read < reads[k]; ++read) {
            append(bytes, {REQUEST_READ, static_cast<uint8_t>(k)});
        }
    }
    return bytes;
}

// A run that ended on a failure path after these blocks, the EC answering to the end.
inline std::vector<uint8_t> failed_run_requests(const std::vector<BlockPlan> &blocks,
                                                uint8_t opcode = OPCODE_PAGE_PROGRAM) {
    std::vector<uint8_t> bytes = {REQUEST_ENTER, REQUEST_READ_ID};
    append(bytes, block_loop_requests(blocks, opcode));
    bytes.push_back(REQUEST_LEAVE);
    return bytes;
}

// A whole run that wrote every block of the image, the EC answering to the end.
inline std::vector<uint8_t> run_requests(const std::vector<BlockPlan> &blocks,
                                         uint8_t opcode = OPCODE_PAGE_PROGRAM) {
    std::vector<uint8_t> bytes = {REQUEST_ENTER, REQUEST_READ_ID};
    append(bytes, block_loop_requests(blocks, opcode));
    append(bytes, final_pass(blocks.size()));
    bytes.push_back(REQUEST_LEAVE);
    return bytes;
}

// A run whose block loop wrote these blocks and whose final pass read them as given (the last
// block in that list is where it ended), the EC answering to the end.
inline std::vector<uint8_t> final_pass_run_requests(const std::vector<BlockPlan> &blocks,
                                                    const std::vector<int> &pass_reads) {
    std::vector<uint8_t> bytes = {REQUEST_ENTER, REQUEST_READ_ID};
    append(bytes, block_loop_requests(blocks));
    append(bytes, final_pass_rereading(pass_reads));
    bytes.push_back(REQUEST_LEAVE);
    return bytes;
}

inline std::vector<uint8_t> read_request(uint8_t block) {
    return {REQUEST_READ, block};
}

// The first byte of every request in the command-port bytes: a block number or an address byte
// is skipped by the length of its request.
inline std::vector<uint8_t> request_codes(const std::vector<uint8_t> &command_bytes) {
    std::vector<uint8_t> codes;
    for (size_t at = 0; at < command_bytes.size();) {
        uint8_t code = command_bytes[at];
        codes.push_back(code);
        at += code == REQUEST_ERASE || code == REQUEST_PROGRAM ? 5 : code == REQUEST_READ ? 2 : 1;
    }
    return codes;
}

inline bool has_request(const std::vector<uint8_t> &command_bytes, uint8_t code) {
    std::vector<uint8_t> codes = request_codes(command_bytes);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The read requests of blocks 0 to count - 1, each read `reads` times in a row.
inline std::vector<uint8_t> read_requests(size_t count, int reads = 2) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < count; ++k) {
        for (int read = 0; read < reads; ++read) {
            append(bytes, read_request(static_cast<uint8_t>(k)));
        }
    }
    return bytes;
}

// A run of a form that only reads: enter, identity, the reads, leave.
inline std::vector<uint8_t> reading_run_requests(const std::vector<uint8_t> &reads) {
    std::vector<uint8_t> bytes = {REQUEST_ENTER, REQUEST_READ_ID};
    append(bytes, reads);
    bytes.push_back(REQUEST_LEAVE);
    return bytes;
}

inline std::vector<BlockPlan> data_blocks(size_t count) {
    return std::vector<BlockPlan>(count);
}

// The flash after writing the first `blocks` blocks of the image into an erased flash.
inline std::vector<uint8_t> flashed(const std::vector<uint8_t> &image, size_t blocks,
                                    size_t flash_size) {
    std::vector<uint8_t> flash(flash_size, 0xFF);
    for (size_t i = 0; i < image.size() && i < blocks * BLOCK; ++i) {
        flash[i] = image[i];
    }
    return flash;
}

// The screen rows above the progress rows.
inline std::vector<std::string> startup_rows(const std::string &port_line = "Use port: 0x62/0x66") {
    return concat(BANNER_ROWS, {"Input Filename: IMAGE.BIN", port_line, ""});
}

// The rows above the Read row, which takes row 9.
inline std::vector<std::string> startup_rows_above_read(const std::string &first_line) {
    return concat(BANNER_ROWS, {first_line, "Use port: 0x62/0x66"});
}

inline std::string read_row(const std::string &marks) {
    return "Read    :" + marks;
}

// The screen of a flash that read first (/B, /C): the Read row above the three progress rows,
// then the lines below them from row 14.
inline std::vector<std::string> reading_flash_screen(const std::string &read,
                                                     const std::vector<std::string> &progress,
                                                     const std::vector<std::string> &lines,
                                                     const std::string &image = "IMAGE.BIN") {
    std::vector<std::string> rows = concat(
        concat(startup_rows_above_read("Input Filename: " + image), {read_row(read)}), progress);
    rows.push_back("");
    rows = concat(rows, lines);
    return screen_of(rows, 1, static_cast<int>(rows.size()) + 1);
}

inline std::vector<std::string> progress_rows(const std::string &erase, const std::string &program,
                                              const std::string &verify) {
    return {"Erase   :" + erase, "Program :" + program, "Verify  :" + verify};
}

inline std::string marks(size_t count) {
    return std::string(count, '*');
}

} // namespace testsupport

#endif
