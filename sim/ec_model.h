// The simulated EC: its host interface (status, data and command port), an SPI flash behind it
// and the flash-update mode that erases, programs and reads the flash on request.
//
// Bytes it does not understand are taken and dropped: outside flash-update mode every command
// byte but FLASH_ENTER, in the mode an unknown request code or an erase or program with an
// opcode it does not know, and data bytes while no program request wants any. A command byte
// ends a program transfer or a read stream still under way and drops a byte still waiting to be
// read. A byte written while the EC is busy
// is still taken (and counted); under stuck-ibf nothing more is taken at all.
#ifndef MORVI_SIM_EC_MODEL_H
#define MORVI_SIM_EC_MODEL_H

#include <cstdint>
#include <vector>

#include "sim/ec_interface.h"
#include "sim/machine_config.h"
#include "sim/port_bus.h"

namespace sim {

// One decoded request, as taken in flash-update mode (FLASH_ENTER also outside it).
struct EcRequest {
    uint8_t code;
    uint8_t parameters[MAX_PARAMETERS];
    int parameter_count;
    uint32_t data_bytes; // program: data bytes stored; read: bytes taken by the host
};

class EcModel : public PortDevice {
  public:
    EcModel(const MachineConfig &config);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    uint16_t data_port() const;
    uint16_t command_port() const;
    const std::vector<uint8_t> &flash() const { return flash_; }
    bool in_flash_mode() const { return flash_mode_; }
    const std::vector<EcRequest> &requests() const { return requests_; }
    int request_count(uint8_t code) const;
    // Bytes written while IBF showed set (a host that skipped its wait).
    uint64_t writes_while_busy() const { return writes_while_busy_; }
    uint64_t ignored_bytes() const { return ignored_bytes_; }
    bool stuck() const { return stuck_; }
    bool silent() const { return silent_; }
    // A power-cut fault's erase request was taken: the EC did not act on it and takes nothing
    // more.
    bool power_cut() const { return power_cut_; }

  private:
    uint8_t read_status();
    uint8_t read_data();
    void write_command(uint8_t value);
    void write_data(uint8_t value);
    void begin_request(uint8_t code);
    void finish_request();
    void erase();
    void begin_program();
    void begin_read();
    void offer(uint8_t value);
    void offer_read_byte();
    bool has_fault(FaultKind kind) const;
    void end_transfers();
    uint32_t request_address() const;
    uint32_t flash_index(uint32_t address) const { return address % flash_size_; }

    EcPortPair ports_;
    uint32_t flash_size_;
    uint8_t flash_id_;
    uint32_t latency_;
    uint32_t erase_latency_;
    std::vector<Fault> faults_;
    std::vector<uint32_t> corrupt_programs_; // per fault: corrupt programs done so far
    std::vector<uint32_t> flaky_reads_;      // per fault: flaky read requests done so far

    std::vector<uint8_t> flash_;
    bool flash_mode_ = false;
    uint32_t busy_ = 0; // status reads left that show IBF
    bool stuck_ = false;
    bool silent_ = false;
    bool power_cut_ = false;
    bool output_full_ = false;
    uint8_t output_byte_ = 0;

    int parameters_wanted_ = 0; // of the request in requests_.back()
    uint32_t program_address_ = 0;
    uint32_t program_left_ = 0;
    std::vector<uint32_t> corrupt_offsets_; // of the program under way
    uint32_t read_address_ = 0;
    uint32_t read_left_ = 0;
    bool read_flaky_ = false; // the read under way flips its byte at FLAKY_READ_OFFSET

    std::vector<EcRequest> requests_;
    uint64_t writes_while_busy_ = 0;
    uint64_t ignored_bytes_ = 0;
};

} // namespace sim

#endif
