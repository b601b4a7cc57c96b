// Entry point: command line, port pair, start-up probes and the image file check. Every check
// here only reads ports; a failure ends the run before any hardware state has changed.
#include "driver/morvi_main.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "controller/kbc.h"
#include "controller/kbc_interrupts.h"
#include "driver/flash_sequence.h"
#include "driver/messages.h"
#include "driver/option_text.h"
#include "platform/platform.h"

namespace {

// A status port that reads this has nothing behind it.
const uint8_t PORT_NOT_ANSWERING = 0xFF;

// The stop rule writes (size + 32768) / 65536 blocks; from this size on that is more than 256.
const uint32_t IMAGE_SIZE_LIMIT = MAX_BLOCKS * BLOCK_SIZE + BLOCK_SIZE / 2;

struct InterfaceChoice {
    PortPair ports;
    const char *line;
};

const InterfaceChoice INTERFACE_CHOICES[] = {
    {{0x62, 0x66}, "Use port: 0x62/0x66\n"},
    {{0x68, 0x6C}, "Use port: 0x68/0x6c\n"},
    {{0x299, 0x29A}, "Use port: 0x299/0x29a\n"},
};

bool ec_ports_answer(void) {
    port_read_byte(port_pair.data_port); // drops a byte the EC may have left waiting
    if (port_read_byte(port_pair.command_port) == PORT_NOT_ANSWERING) {
        stdout_print(PORT_DOES_NOT_OPEN, static_cast<unsigned int>(port_pair.command_port),
                     static_cast<unsigned int>(port_pair.data_port));
        return false;
    }
    return true;
}

bool kbc_answers(void) {
    if (port_read_byte(KBC_COMMAND_PORT) == PORT_NOT_ANSWERING) {
        stdout_print(KBC_DOES_NOT_OPEN);
        return false;
    }
    return true;
}

// Why the open image cannot be flashed, as the line to print with its name; null when it can.
// A device is refused before anything else asks it for its size: CON as the image would wait for
// a key once the keyboard is disabled, and NUL or /dev/zero never ends.
const char *image_problem(Stream image, uint32_t &image_size) {
    if (!file_is_disk_file(image)) {
        return FILE_NOT_A_DISK_FILE;
    }
    image_size = file_size(image);
    if (image_size >= IMAGE_SIZE_LIMIT) {
        return FILE_TOO_LARGE;
    }
    // A bad sector found in the middle of a flash would leave a mix of old and new blocks.
    if (!file_read_through(image)) {
        return FILE_READ_ERROR;
    }
    return nullptr;
}

} // namespace

int morvi_main(int argc, char **argv) {
    console_clear();
    stdout_print(BANNER);
    if (argc != 2 && argc != 3) {
        stdout_print(USAGE);
        return EXIT_USAGE;
    }
    const char *image_name = argv[1];
    int16_t option = argc == 3 ? interface_option_from_text(argv[2]) : 0;
    stdout_print(INPUT_FILENAME_LINE, image_name);
    port_pair = INTERFACE_CHOICES[option].ports;
    stdout_print(INTERFACE_CHOICES[option].line);
    if (!ec_ports_answer() || !kbc_answers()) {
        return EXIT_NOTHING_SENT;
    }
    Stream image = file_open_read(image_name);
    if (image == nullptr) {
        stdout_print(FILE_DOES_NOT_EXIST, image_name);
        return EXIT_NOTHING_SENT;
    }
    uint32_t image_size = 0;
    const char *problem = image_problem(image, image_size);
    if (problem != nullptr) {
        stdout_print(problem, image_name);
        file_close(image);
        return EXIT_NOTHING_SENT;
    }
    return run_flash_sequence(image, image_name, image_size);
}

void reset_program_state(void) {
    reset_controller_state();
    reset_kbc_interrupts_state();
    reset_flash_sequence_state();
    flash_id = 0;
}
