// The image files the tool opens: host files read by position, with the read-error fault.
#ifndef MORVI_PLATFORM_SIM_FILE_TABLE_H
#define MORVI_PLATFORM_SIM_FILE_TABLE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/buffer_pool.h"
#include "sim/fault.h"

struct PlatformFile {
    int descriptor;
    uint64_t position;
    bool failed;
    bool regular; // a regular file; anything else stands for a DOS character device
};

namespace sim {

class FileTable {
  public:
    // faults: read-error:BLOCK entries make reads of that block's first half fail.
    explicit FileTable(const std::vector<Fault> &faults);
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
    bool failed(Stream stream) const;
    void close(Stream stream);
    int open_count() const { return static_cast<int>(open_.size()); }
    int opened_total() const { return opened_total_; }
    void close_all();

  private:
    bool read_fails(uint64_t position, uint64_t length) const;
    void check(Stream stream) const;
    std::vector<uint32_t> failing_blocks_;
    std::vector<std::unique_ptr<PlatformFile>> open_;
    int opened_total_ = 0;
};

} // namespace sim

#endif
