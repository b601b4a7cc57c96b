// The host files the tool opens: the image, read by position with the read-error fault of each
// pass over the file, and the files it creates and writes, with the write-error fault.
#ifndef MORVI_PLATFORM_SIM_FILE_TABLE_H
#define MORVI_PLATFORM_SIM_FILE_TABLE_H

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/buffer_pool.h"
#include "sim/fault.h"

struct PlatformFile {
    int descriptor;
    uint64_t position;
    bool failed;
    bool regular;         // a regular file; anything else stands for a DOS character device
    uint32_t pass = 0;    // passes over the file so far: each read from position 0 begins one
    bool created = false; // made by file_create_new: written, never read
    uint64_t written = 0; // bytes appended so far, held ones among them
    std::vector<uint8_t> held = {}; // appended, not yet on the host file (held writes only)
    bool log = false;               // opened by open_append: appended to, never read
    uint64_t flushed = 0;           // bytes of a held file already on the host file
    // A file the tool writes on the server (platform/sim/server_files.h): its name and bytes.
    std::string server_name = {};
    std::vector<uint8_t> server_bytes = {};
    bool server_stored = false; // every byte held is on the server
};

namespace sim {

class FileTable {
  public:
    // faults: read-error:BLOCK:PASS entries make reads of that block's first half fail in that
    // pass over the file; write-error:BLOCK makes writes stop at BLOCK's data. With hold_writes
    // a created file's bytes are kept until it is finished, as MORVI.EFI keeps them while its
    // priority is raised, and the write-error fault hits when they go out.
    // A power-cut fault holds every write until the file is flushed or closed, so that the
    // cut shows what a missing flush loses; disk_free bounds what the files take in all.
    explicit FileTable(const std::vector<Fault> &faults, bool hold_writes = false,
                       uint64_t disk_free = UINT64_MAX);
    ~FileTable();
    FileTable(const FileTable &) = delete;
    FileTable &operator=(const FileTable &) = delete;
    // Null for a file that is missing, unreadable or a directory. The name is used as typed. A
    // FIFO opens without waiting for a writer.
    Stream open(const char *name);
    bool is_disk_file(Stream stream) const;
    uint32_t size(Stream stream) const;
    uint16_t read_items(BufferPool &buffers, Buffer buffer, uint16_t item_size, uint16_t item_count,
                        Stream stream);
    // Reads the whole file from its start and goes back there, handing each piece to the sink
    // when one is given; false on a read error.
    bool read_through(Stream stream, ReadThroughSink sink = nullptr, void *context = nullptr);
    // The log: a host file opened to append (O_APPEND), created when missing; null for a
    // folder, anything that is not a regular file, or a name that cannot be opened or created.
    Stream open_append(const char *name);
    // Appends to the log; false on a short write, which "write-error:log" makes of every one.
    bool write_text(const char *text, uint16_t count, Stream stream);
    bool rewind(Stream stream);
    bool failed(Stream stream) const;
    // A new host file (O_EXCL): CREATE_EXISTS for a name that is there already (a folder among
    // them), except a device or FIFO, which comes back open, as DOS opens a device name.
    CreateResult create_new(const char *name, Stream *stream);
    // Appends count bytes of the buffer; false on a short write, which a write-error:BLOCK fault
    // makes of any write that reaches BLOCK's data, as a full disk does.
    bool write_buffer(BufferPool &buffers, Buffer buffer, uint16_t count, Stream stream);
    bool remove(const char *name);
    // Writes out what a created file holds and closes it; false when a byte did not go out or
    // the close failed.
    bool finish(Stream stream);
    // Writes out what a file open for writing holds and commits it to the disk (fsync); false
    // when that failed.
    bool flush(Stream stream);
    // The free room the disk reports (--disk-free) less what the run wrote; UINT64_MAX: the
    // host's own.
    uint64_t disk_free() const {
        return disk_free_ == UINT64_MAX ? UINT64_MAX : disk_free_ - disk_taken_;
    }
    // The power went: what was not flushed or closed is lost, and every file is closed.
    void cut_power();
    void close(Stream stream);
    int open_count() const { return static_cast<int>(open_.size()); }
    int opened_total() const { return opened_total_; }
    void close_all();

  private:
    bool read_next(Stream stream, uint8_t *target, size_t length, size_t &got);
    void change_on_disk(Stream stream);
    void apply_changes(Stream stream, uint64_t position, uint8_t *target, size_t got);
    struct Change {
        dev_t device;
        ino_t inode;
        uint64_t offset;
    };
    std::vector<Change> changes_;
    void check(Stream stream) const;
    void check_reading(Stream stream) const;
    CreateResult device_or_exists(const char *name, Stream *stream);
    size_t write_out(Stream stream, const uint8_t *source, size_t count, uint64_t offset);
    std::vector<Fault> faults_;
    // Of count bytes, what the free room still takes; the room shrinks by that.
    size_t take_room(size_t count);
    bool write_held(Stream stream);
    bool hold_writes_;
    bool hold_until_flush_;
    uint64_t disk_free_;
    uint64_t disk_taken_ = 0;
    std::vector<std::unique_ptr<PlatformFile>> open_;
    int opened_total_ = 0;
};

} // namespace sim

#endif
