#include "driver/output_file.h"

#include "controller/ec_flash_requests.h"
#include "driver/messages.h"

namespace {

Stream output_stream;
const char *output_name;
bool waiting;

} // namespace

bool output_file_create(const char *name, uint32_t bytes) {
    output_name = name;
    Stream stream = nullptr;
    CreateResult created = file_create_new(name, &stream);
    if (created == CREATE_EXISTS) {
        stdout_print(FILE_EXISTS, name);
        return false;
    }
    if (created != CREATE_OK) {
        stdout_print(FILE_CANNOT_BE_CREATED, name);
        return false;
    }
    // A device (NUL, CON, a port) is no place for a copy of the flash, and not ours to delete.
    if (!file_is_disk_file(stream)) {
        file_close(stream);
        stdout_print(FILE_NOT_A_DISK_FILE, name);
        return false;
    }
    // Where the bytes reach the disk only after the flash, a full disk must show now.
    if (!file_reserve(stream, bytes)) {
        file_close(stream);
        file_delete(name);
        stdout_print(FILE_WRITE_ERROR, name);
        return false;
    }
    output_stream = stream;
    return true;
}

const char *output_file_name(void) {
    return output_name;
}

bool output_file_write_block(Buffer half_a, Buffer half_b) {
    return file_write_buffer(output_stream, half_a, HALF_SIZE) &&
           file_write_buffer(output_stream, half_b, HALF_SIZE);
}

bool output_file_complete(void) {
    if (!file_access_while_keyboard_disabled()) {
        waiting = true;
        return true;
    }
    return output_file_finish();
}

bool output_file_waiting(void) {
    return waiting;
}

bool output_file_finish(void) {
    bool finished = file_finish(output_stream);
    output_stream = nullptr;
    waiting = false;
    if (!finished) {
        file_delete(output_name);
    }
    return finished;
}

void output_file_abandon(void) {
    if (output_stream == nullptr || waiting) {
        return;
    }
    file_close(output_stream);
    output_stream = nullptr;
    file_delete(output_name);
}

void reset_output_file_state(void) {
    output_stream = nullptr;
    output_name = nullptr;
    waiting = false;
}
