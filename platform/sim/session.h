// One run of the tool bound to a simulated PC: the state behind the platform operations of
// platform/platform.h while they are served by a sim::Machine.
#ifndef MORVI_PLATFORM_SIM_SESSION_H
#define MORVI_PLATFORM_SIM_SESSION_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/buffer_pool.h"
#include "platform/sim/file_table.h"
#include "platform/sim/server_files.h"
#include "sim/machine.h"

namespace sim {

// Bit 7 of an attribute: blink (or bright background); console text never uses it.
constexpr uint8_t ATTRIBUTE_BLINK = 0x80;

// The keyboard operations the tool called, each with the number of port accesses made before it,
// so that a test sees where they fall in the trace.
enum class KeyboardCall {
    BufferFlush,
    WindowOpen,
    WindowClose,
    KeysDiscard,
    KeyWait,      // a key asked for (key_wait)
    PowerOffWait, // the wait for the power to go (power_off_wait)
};

// The tool waits for a key without end and --keys has none left: the run cannot go on.
struct NoKeyLeft {};
struct KeyboardCallAt {
    KeyboardCall call;
    uint64_t accesses_before;
};

// Binds the platform operations to a machine for as long as it lives; one at a time. At the
// start it takes the text attribute from the cell under the cursor; at the end it closes what
// the tool left open and frees what it left held, as program end does under DOS.
class Session {
  public:
    Session(Machine &machine, bool stdout_redirected);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    // The bound session; aborts when none is.
    static Session &current();

    Machine &machine() { return machine_; }
    bool stdout_redirected() const { return stdout_redirected_; }
    uint8_t text_attribute() const { return text_attribute_; }
    // What the tool wrote to a redirected standard output, line ends as CR LF.
    const std::string &stdout_bytes() const { return stdout_bytes_; }
    void append_stdout(char character) { stdout_bytes_ += character; }
    BufferPool &buffers() { return buffers_; }
    const BufferPool &buffers() const { return buffers_; }
    FileTable &files() { return files_; }
    const FileTable &files() const { return files_; }
    ServerFiles &server() { return server_; }

    // Called every `every` port accesses and after each screen or standard-output write, so a
    // live view can redraw while the tool runs.
    void set_progress_hook(std::function<void()> hook, uint32_t every = DEFAULT_HOOK_INTERVAL);
    void count_port_access() {
        if (hook_ && ++accesses_since_hook_ >= hook_interval_) {
            accesses_since_hook_ = 0;
            hook_();
        }
    }
    void report_progress() {
        if (hook_) {
            hook_();
        }
    }
    void record_keyboard_call(KeyboardCall call) {
        keyboard_calls_.push_back({call, machine_.bus().access_count()});
    }
    const std::vector<KeyboardCallAt> &keyboard_calls() const { return keyboard_calls_; }
    // The next of the keys pressed (--keys), or false when none is left.
    bool next_key_pressed(char &key) {
        const std::string &keys = machine_.config().keys_pressed;
        if (keys_taken_ == keys.size()) {
            return false;
        }
        key = keys[keys_taken_++];
        return true;
    }

    static constexpr uint32_t DEFAULT_HOOK_INTERVAL = 4096;

  private:
    Machine &machine_;
    bool stdout_redirected_;
    uint8_t text_attribute_;
    std::string stdout_bytes_;
    BufferPool buffers_;
    FileTable files_;
    ServerFiles server_;
    std::vector<KeyboardCallAt> keyboard_calls_;
    size_t keys_taken_ = 0;
    std::function<void()> hook_;
    uint32_t hook_interval_ = DEFAULT_HOOK_INTERVAL;
    uint32_t accesses_since_hook_ = 0;
};

} // namespace sim

#endif
