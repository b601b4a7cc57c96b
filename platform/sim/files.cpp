// The file operations, on host files; a network-booted machine's server files through
// server_files.h.
#include "platform/platform.h"
#include "platform/sim/session.h"

#include <cstdio>
#include <cstdlib>

// Host paths: "/home/me/EC.BIN" is a file, not a switch.
bool file_names_may_begin_with_slash(void) {
    return true;
}

namespace {

sim::ServerFiles &server(void) {
    return sim::Session::current().server();
}

} // namespace

Stream file_open_read(const char *name) {
    sim::Session &session = sim::Session::current();
    if (!server().on_server(name)) {
        return session.files().open(name);
    }
    Stream stream = session.files().open(server().host_path(name).c_str());
    if (!server().get(name, stream != nullptr)) {
        if (stream != nullptr) {
            session.files().close(stream);
        }
        return nullptr;
    }
    return stream;
}

bool file_is_disk_file(Stream stream) {
    return server().owns(stream) || sim::Session::current().files().is_disk_file(stream);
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
    if (server().on_server(name)) {
        return server().create(name);
    }
    return sim::Session::current().files().open_append(name);
}

bool file_write_text(Stream stream, const char *text, uint16_t count) {
    if (server().owns(stream)) {
        server().append(stream, reinterpret_cast<const uint8_t *>(text), count);
        return true;
    }
    return sim::Session::current().files().write_text(text, count, stream);
}

bool file_rewind(Stream stream) {
    return sim::Session::current().files().rewind(stream);
}

bool file_read_failed(Stream stream) {
    return sim::Session::current().files().failed(stream);
}

void file_close(Stream stream) {
    if (server().owns(stream)) {
        server().close(stream);
        return;
    }
    sim::Session::current().files().close(stream);
}

// A name on the server is made new by each PUT; the run's names are its own.
CreateResult file_create_new(const char *name, Stream *stream) {
    if (server().on_server(name)) {
        *stream = server().create(name);
        return CREATE_OK;
    }
    return sim::Session::current().files().create_new(name, stream);
}

bool file_write_buffer(Stream stream, Buffer buffer, uint16_t count) {
    sim::Session &session = sim::Session::current();
    if (server().owns(stream)) {
        server().append(stream, session.buffers().bytes(buffer, 0, count), count);
        return true;
    }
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
    if (server().owns(stream)) {
        const bool stored = server().put(stream);
        server().close(stream);
        return stored;
    }
    return session.files().finish(stream);
}

bool file_flush(Stream stream) {
    if (server().owns(stream)) {
        return server().put(stream);
    }
    return sim::Session::current().files().flush(stream);
}

// What the tool deletes it never completed, and so never stored on a server.
bool file_delete(const char *name) {
    if (server().on_server(name)) {
        return true;
    }
    return sim::Session::current().files().remove(name);
}

// Each write lands on the host file during the session, before the first erase, so a full disk
// shows in time without room made first.
bool file_reserve(Stream, uint32_t) {
    return true;
}
