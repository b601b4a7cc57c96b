/*
 * Steps the device one port access at a time: write() arms the busy count and passes the byte to
 * the command or data path, and read() returns the status or the output byte. Request codes and
 * their parameters both come through the command port, and the last parameter starts the erase,
 * program or read. The steps after that find the request in requests_.back(), which stays the
 * newest entry until another code is accepted. Busy time is counted in status reads, so a host
 * that does not poll the status never sees it run down.
 */
#include "sim/ec_model.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t CORRUPT_BIT = 0x01;
constexpr uint8_t FLAKY_READ_BIT = 0x01;
constexpr uint32_t FLAKY_READ_OFFSET = 4660; // block offset whose read flips under flaky-read

} // namespace

EcModel::EcModel(const MachineConfig &config)
    : ports_(EC_PORT_PAIRS[config.ec_pair]), flash_size_(config.flash_size),
      flash_id_(config.flash_id), latency_(config.ec_latency), erase_latency_(config.erase_latency),
      faults_(config.faults), corrupt_programs_(config.faults.size(), 0),
      flaky_reads_(config.faults.size(), 0), flash_(config.flash_size, ERASED_BYTE) {
    // A flash_in shorter than the chip leaves the rest at ERASED_BYTE; a longer one is cut at
    // flash_size.
    const size_t initial = std::min(config.flash_in.size(), flash_.size());
    std::copy_n(config.flash_in.begin(), initial, flash_.begin());
}

uint16_t EcModel::data_port() const {
    return ports_.data_port;
}

uint16_t EcModel::command_port() const {
    return ports_.command_port;
}

int EcModel::request_count(uint8_t code) const {
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                          [code](const EcRequest &r) { return r.code == code; }));
}

uint8_t EcModel::read(uint16_t port) {
    if (power_cut_) {
        return OPEN_BUS_VALUE;
    }
    return port == ports_.command_port ? read_status() : read_data();
}

void EcModel::write(uint16_t port, uint8_t value) {
    if (power_cut_) {
        return;
    }
    if (stuck_ || busy_ > 0) {
        ++writes_while_busy_;
    }
    if (stuck_) {
        return;
    }
    // Armed before the byte is handled, because the byte may complete an erase, which then
    // replaces this with erase_latency_. A byte written while busy restarts the count.
    busy_ = latency_;
    if (port == ports_.command_port) {
        write_command(value);
    } else {
        write_data(value);
    }
}

uint8_t EcModel::read_status() {
    if (stuck_) {
        return EC_STATUS_IBF;
    }
    // Comes before the output check, so IBF hides a waiting byte: with busy_ at 2, two status
    // reads show IBF and the third can show OBF.
    if (busy_ > 0) {
        --busy_;
        return EC_STATUS_IBF;
    }
    return output_full_ ? EC_STATUS_OBF : 0;
}

uint8_t EcModel::read_data() {
    const uint8_t value = output_byte_;
    // Reading an empty buffer repeats the last byte and changes nothing, so a stream neither
    // advances nor counts it.
    if (!output_full_) {
        return value;
    }
    output_full_ = false;
    busy_ = latency_;
    if (read_left_ > 0) {
        ++requests_.back().data_bytes;
        --read_left_;
        ++read_address_;
        if (read_left_ > 0) {
            offer_read_byte();
        }
    }
    return value;
}

void EcModel::write_command(uint8_t value) {
    // While parameters are due, every command-port byte is one, even if its value equals a request
    // code. This test therefore comes before anything that ends transfers or looks at codes.
    if (parameters_wanted_ > 0) {
        EcRequest &request = requests_.back();
        request.parameters[request.parameter_count++] = value;
        if (--parameters_wanted_ == 0) {
            finish_request();
        }
        return;
    }
    end_transfers();
    if (!flash_mode_ && value != FLASH_ENTER) {
        ++ignored_bytes_;
        return;
    }
    begin_request(value);
}

void EcModel::write_data(uint8_t value) {
    if (program_left_ == 0) {
        ++ignored_bytes_;
        return;
    }
    const uint32_t offset = FLASH_BLOCK_SIZE - program_left_;
    uint8_t stored = value;
    if (std::find(corrupt_offsets_.begin(), corrupt_offsets_.end(), offset) !=
        corrupt_offsets_.end()) {
        stored ^= CORRUPT_BIT;
    }
    // Programming can only clear bits: 0x0F stored over 0xF0 leaves 0x00. A block must be erased
    // first to hold the new data.
    flash_[flash_index(program_address_ + offset)] &= stored;
    ++requests_.back().data_bytes;
    --program_left_;
}

void EcModel::begin_request(uint8_t code) {
    switch (code) {
    case FLASH_ENTER:
        flash_mode_ = true;
        break;
    case FLASH_LEAVE:
        flash_mode_ = false;
        break;
    case FLASH_READ_ID:
        if (has_fault(FaultKind::SilentFromId)) {
            silent_ = true;
        }
        offer(flash_id_);
        break;
    case FLASH_ERASE:
        parameters_wanted_ = ERASE_PARAMETERS;
        break;
    case FLASH_PROGRAM:
        parameters_wanted_ = PROGRAM_PARAMETERS;
        break;
    case FLASH_READ:
        parameters_wanted_ = READ_PARAMETERS;
        break;
    default:
        ++ignored_bytes_;
        return;
    }
    // Logged before its parameters arrive, since write_command() fills them into this entry. An
    // unknown code has returned above and leaves no entry.
    requests_.push_back(EcRequest{code, {}, 0, 0});
}

void EcModel::finish_request() {
    switch (requests_.back().code) {
    case FLASH_ERASE:
        // Matches on the block alone, before erase() looks at the opcode. The complete request
        // stays last in the log, where the machine reads the block number from it.
        if (find_fault(faults_, FaultKind::PowerCut, requests_.back().parameters[1]) != nullptr) {
            power_cut_ = true;
            return;
        }
        erase();
        break;
    case FLASH_PROGRAM:
        begin_program();
        break;
    // Only a read can get here, as it is the one other request that asks for parameters.
    default:
        begin_read();
        break;
    }
}

uint32_t EcModel::request_address() const {
    const EcRequest &request = requests_.back();
    // Parameter 1 is the block, 2 and 3 the offset in it, high byte first: 0x12 and 0x34 give
    // offset 0x1234.
    return static_cast<uint32_t>(request.parameters[1]) << FLASH_BLOCK_SHIFT |
           static_cast<uint32_t>(request.parameters[2]) << 8 | request.parameters[3];
}

void EcModel::erase() {
    const EcRequest &request = requests_.back();
    if (request.parameters[0] != SPI_BLOCK_ERASE) {
        return;
    }
    // Acknowledged and busy as ever; only the flash keeps what it held.
    if (find_fault(faults_, FaultKind::IgnoreErase, request.parameters[1]) == nullptr) {
        // Rounds down to the start of the block, which relies on FLASH_BLOCK_SIZE being a power of
        // two.
        const uint32_t base = request_address() & ~(FLASH_BLOCK_SIZE - 1);
        for (uint32_t i = 0; i < FLASH_BLOCK_SIZE; ++i) {
            flash_[flash_index(base + i)] = ERASED_BYTE;
        }
    }
    busy_ = erase_latency_;
    // Checked after the erase step, so the block is already erased when the device sticks. Nothing
    // clears stuck_ again.
    if (find_fault(faults_, FaultKind::StuckIbf, request.parameters[1]) != nullptr) {
        stuck_ = true;
    }
}

void EcModel::begin_program() {
    const EcRequest &request = requests_.back();
    const uint8_t opcode = request.parameters[0];
    // With another opcode program_left_ stays 0, so the data bytes that follow are counted as
    // ignored.
    if (opcode != SPI_PAGE_PROGRAM && opcode != SPI_AAI_WORD_PROGRAM) {
        return;
    }
    program_address_ = request_address();
    program_left_ = FLASH_BLOCK_SIZE;
    corrupt_offsets_.clear();
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault &fault = faults_[i];
        // Each program request of the block uses up one of the fault's count: with a count of 2
        // the first two are corrupted and the third is stored as sent. Several faults may add
        // offsets to the same program.
        if (fault.kind == FaultKind::Corrupt && fault.block == request.parameters[1] &&
            corrupt_programs_[i] < fault.count) {
            ++corrupt_programs_[i];
            corrupt_offsets_.push_back(fault.offset);
        }
    }
}

void EcModel::begin_read() {
    // A read carries its block in parameter 0, where erase and program carry an opcode.
    const uint8_t block = requests_.back().parameters[0];
    if (find_fault(faults_, FaultKind::Silent, block) != nullptr) {
        silent_ = true;
    }
    read_flaky_ = false;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault &fault = faults_[i];
        if (fault.kind == FaultKind::FlakyRead && fault.block == block &&
            flaky_reads_[i] < fault.count) {
            ++flaky_reads_[i];
            read_flaky_ = true;
        }
    }
    read_address_ = static_cast<uint32_t>(block) << FLASH_BLOCK_SHIFT;
    read_left_ = FLASH_BLOCK_SIZE;
    offer_read_byte();
}

// The flash keeps the right byte; only what the host is offered is wrong.
void EcModel::offer_read_byte() {
    uint8_t value = flash_[flash_index(read_address_)];
    if (read_flaky_ && FLASH_BLOCK_SIZE - read_left_ == FLAKY_READ_OFFSET) {
        value ^= FLAKY_READ_BIT;
    }
    offer(value);
}

bool EcModel::has_fault(FaultKind kind) const {
    for (const Fault &fault : faults_) {
        if (fault.kind == kind) {
            return true;
        }
    }
    return false;
}

void EcModel::offer(uint8_t value) {
    // The buffer stays empty, so a read stream stops too: read_data() moves on only from a full
    // buffer.
    if (silent_) {
        return;
    }
    output_byte_ = value;
    output_full_ = true;
}

void EcModel::end_transfers() {
    program_left_ = 0;
    read_left_ = 0;
    output_full_ = false;
}

} // namespace sim
