// The simulated PC: its devices, each owning its state, on one port bus with a virtual clock.
// Shared by morvi-sim (through platform/sim) and by the vpc rig (through its CPU emulator).
#ifndef MORVI_SIM_MACHINE_H
#define MORVI_SIM_MACHINE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// Microseconds of simulated time. Every port access costs PORT_ACCESS_US; a read of the
// platform clock costs CLOCK_READ_US (a latched PIT read: three port accesses).
constexpr uint64_t PORT_ACCESS_US = 1;
constexpr uint64_t CLOCK_READ_US = 3;

class VirtualClock {
  public:
    uint64_t now_us() const { return now_us_; }
    void advance_us(uint64_t us) { now_us_ += us; }

  private:
    uint64_t now_us_ = 0;
};

class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

struct TraceEntry {
    bool write;
    uint16_t port;
    uint8_t value;
    uint64_t repeat; // identical consecutive accesses folded into one entry
};

// Routes each access to the device registered at the port (0xFF and a lost write where none
// is), advances the clock, and records accesses to the traced ports (the EC pairs, 0x60, 0x64).
class PortBus {
  public:
    explicit PortBus(VirtualClock &clock) : clock_(clock) {}
    void attach(uint16_t port, PortDevice *device);
    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);
    const std::vector<TraceEntry> &trace() const { return trace_; }
    // The trace file format: "R 0066 00", "W 0062 5A", " xN" for N > 1 identical lines; LF.
    std::string trace_text() const;
    uint64_t access_count() const { return access_count_; }

  private:
    void record(bool write, uint16_t port, uint8_t value);
    VirtualClock &clock_;
    std::vector<std::pair<uint16_t, PortDevice *>> devices_;
    std::vector<TraceEntry> trace_;
    uint64_t access_count_ = 0;
};

enum class FaultKind { Corrupt, Silent, StuckIbf, ReadError, NoMemory, KbcStuck };

struct Fault {
    FaultKind kind;
    uint32_t block = 0;  // Corrupt, Silent, StuckIbf, ReadError
    uint32_t offset = 0; // Corrupt
    uint32_t count = 0;  // Corrupt: programs affected; NoMemory / KbcStuck: which one (1-based)
};

struct MachineConfig {
    int ec_pair = 0; // 0: 0x62/0x66, 1: 0x68/0x6C, 2: 0x299/0x29A
    bool no_ec = false;
    bool no_kbc = false;
    uint32_t flash_size = 16777216;
    uint8_t flash_id = 0xEF;
    std::vector<uint8_t> flash_in; // empty: all 0xFF
    uint32_t ec_latency = 1;
    uint32_t erase_latency = 100;
    std::vector<Fault> faults;
    int screen_columns = 80;
    int screen_rows = 25;
    uint8_t screen_attribute = 0x07; // attribute of every cell before the run
};


// The EC host interface with its SPI flash and flash-update mode.
class EcModel : public PortDevice {
  public:
    EcModel(const MachineConfig &config);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    uint16_t data_port() const;
    uint16_t command_port() const;
    const std::vector<uint8_t> &flash() const { return flash_; }
    bool in_flash_mode() const { return flash_mode_; }

  private:
    // implementation state: flash, busy count, output byte, request decoder, faults
    std::vector<uint8_t> flash_;
    bool flash_mode_ = false;
};

// The 8042 at 0x60/0x64: status 0x1C, records the commands it takes.
class KbcModel : public PortDevice {
  public:
    KbcModel(const MachineConfig &config);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    const std::vector<uint8_t> &commands() const { return commands_; }
    bool keyboard_enabled() const { return keyboard_enabled_; }

  private:
    std::vector<uint8_t> commands_;
    bool keyboard_enabled_ = true;
};

// 8254 channel 0 in mode 3 with reload 0, as the BIOS leaves it, on the virtual clock
// (1,193,182 Hz input). Ports 0x40 and 0x43; only the latch command is honoured.
class Pit : public PortDevice {
  public:
    explicit Pit(const VirtualClock &clock) : clock_(clock) {}
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

  private:
    const VirtualClock &clock_;
};

// A PC text screen: W x H cells of (character, attribute) laid out as in video memory, and one
// cursor. Cells may live in memory the caller owns (the vpc maps them into the guest).
class TextScreen {
  public:
    TextScreen(int columns, int rows, uint8_t initial_attribute, uint8_t *external_cells = nullptr);
    int columns() const;
    int rows() const;
    uint8_t character_at(int column, int row) const; // 1-based
    uint8_t attribute_at(int column, int row) const;
    int cursor_column() const;
    int cursor_row() const;
    void set_cursor(int column, int row);
    uint8_t *cells();
    // The console_write rules for one character (7 bell, 8 back, 10 down, 13 column 1, else write
    // with attribute; wrap and scroll) and the terminal rules of standard output on the console.
    void console_put(uint8_t code, uint8_t attribute);
    void terminal_put(uint8_t code);
    void clear(uint8_t attribute);
    void scroll_up(uint8_t blank_attribute);
    uint32_t bell_count() const;
    // The --screen format: H lines of CP437 glyphs in UTF-8, trailing blanks removed, then
    // "cursor COLUMN ROW"; LF line ends.
    std::string render() const;
};

// One simulated PC built from a MachineConfig: the clock, the bus and every device on it.
class Machine {
  public:
    explicit Machine(const MachineConfig &config);
    const MachineConfig &config() const;
    VirtualClock &clock();
    PortBus &bus();
    EcModel &ec();
    KbcModel &kbc();
    TextScreen &screen();
    Pit &pit();
};

} // namespace sim

#endif
