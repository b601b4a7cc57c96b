#include "driver/output_file.h"

#include "controller/ec_flash_requests.h"
#include "driver/messages.h"

namespace {

Stream output_stream;
const char *output_name;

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

void output_file_complete(void) {
    file_close(output_stream);
    output_stream = nullptr;
}

void output_file_abandon(void) {
    if (output_stream == nullptr) {
        return;
    }
    file_close(output_stream);
    output_stream = nullptr;
    file_delete(output_name);
}

void reset_output_file_state(void) {
    output_stream = nullptr;
    output_name = nullptr;
}
