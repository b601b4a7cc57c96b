#include "driver/output_file.h"

#include "controller/ec_flash_requests.h"
#include "driver/messages.h"
#include "driver/run_lines.h"

bool output_file_create(OutputFile &output, const char *name, uint32_t bytes) {
    output.name = name;
    Stream stream = nullptr;
    CreateResult created = file_create_new(name, &stream);
    if (created == CREATE_EXISTS) {
        run_line(FILE_EXISTS, name);
        return false;
    }
    if (created != CREATE_OK) {
        run_line(FILE_CANNOT_BE_CREATED, name);
        return false;
    }
    // A device (NUL, CON, a port) is no place for a copy of the flash, and not ours to delete.
    if (!file_is_disk_file(stream)) {
        file_close(stream);
        run_line(FILE_NOT_A_DISK_FILE, name);
        return false;
    }
    // Where the bytes reach the disk only after the flash, a full disk must show now.
    if (!file_reserve(stream, bytes)) {
        file_close(stream);
        file_delete(name);
        run_line(FILE_WRITE_ERROR, name);
        return false;
    }
    output.stream = stream;
    return true;
}

bool output_file_write_block(const OutputFile &output, Buffer half_a, Buffer half_b) {
    return file_write_buffer(output.stream, half_a, HALF_SIZE) &&
           file_write_buffer(output.stream, half_b, HALF_SIZE);
}

bool output_file_complete(OutputFile &output) {
    if (!file_access_while_keyboard_disabled()) {
        output.waiting = true;
        return true;
    }
    return output_file_finish(output);
}

bool output_file_finish(OutputFile &output) {
    bool finished = file_finish(output.stream);
    output.stream = nullptr;
    output.waiting = false;
    output.kept = finished;
    if (!finished) {
        file_delete(output.name);
    }
    return finished;
}

bool output_file_name_earlier(OutputFile &output, const char *name) {
    output.name = name;
    output.stream = nullptr;
    output.kept = true;
    output.earlier = file_open_read(name);
    return output.earlier != nullptr;
}

void output_file_abandon(OutputFile &output) {
    if (output.earlier != nullptr) {
        file_close(output.earlier);
        output.earlier = nullptr;
    }
    if (output.stream == nullptr || output.waiting) {
        return;
    }
    file_close(output.stream);
    output.stream = nullptr;
    file_delete(output.name);
}
