// The file operations, on host files.
#include "platform/platform.h"
#include "platform/sim/session.h"

#include <cstdio>
#include <cstdlib>

// Host paths: "/home/me/EC.BIN" is a file, not a switch.
bool file_names_may_begin_with_slash(void) {
    return true;
}

Stream file_open_read(const char *name) {
    return sim::Session::current().files().open(name);
}

bool file_is_disk_file(Stream stream) {
    return sim::Session::current().files().is_disk_file(stream);
}

uint32_t file_size(Stream stream) {
    return sim::Session::current().files().size(stream);
}

uint16_t file_read_items(Buffer buffer, uint16_t item_size, uint16_t item_count, Stream stream) {
    sim::Session &session = sim::Session::current();
    return session.files().read_items(session.buffers(), buffer, item_size, item_count, stream);
}

ReadThroughResult file_read_through(Stream stream, ReadThroughSink sink, void *context) {
    sim::Session &session = sim::Session::current();
    if (session.machine().config().image_short_of_memory) {
        return READ_THROUGH_NO_MEMORY;
    }
    return session.files().read_through(stream, sink, context) ? READ_THROUGH_OK
                                                               : READ_THROUGH_FAILED;
}

Stream file_open_append(const char *name) {
    return sim::Session::current().files().open_append(name);
}

bool file_write_text(Stream stream, const char *text, uint16_t count) {
    return sim::Session::current().files().write_text(text, count, stream);
}

bool file_rewind(Stream stream) {
    return sim::Session::current().files().rewind(stream);
}

bool file_read_failed(Stream stream) {
    return sim::Session::current().files().failed(stream);
}

void file_close(Stream stream) {
    sim::Session::current().files().close(stream);
}

CreateResult file_create_new(const char *name, Stream *stream) {
    return sim::Session::current().files().create_new(name, stream);
}

bool file_write_buffer(Stream stream, Buffer buffer, uint16_t count) {
    sim::Session &session = sim::Session::current();
    return session.files().write_buffer(session.buffers(), buffer, count, stream);
}

bool file_access_while_keyboard_disabled(void) {
    return !sim::Session::current().machine().config().files_wait_for_keyboard;
}

// Answering as MORVI.EFI, a file finished while the keyboard is disabled would be a file-system
// call at its raised priority: a fault of the tool, which stops the run.
bool file_finish(Stream stream) {
    sim::Session &session = sim::Session::current();
    if (!file_access_while_keyboard_disabled() && !session.machine().kbc().keyboard_enabled()) {
        std::fprintf(stderr, "platform/sim: a file finished while the keyboard is disabled\n");
        std::abort();
    }
    return session.files().finish(stream);
}

bool file_flush(Stream stream) {
    return sim::Session::current().files().flush(stream);
}

bool file_delete(const char *name) {
    return sim::Session::current().files().remove(name);
}

// Each write lands on the host file during the session, before the first erase, so a full disk
// shows in time without room made first.
bool file_reserve(Stream, uint32_t) {
    return true;
}
