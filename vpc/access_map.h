// What the program may do with each byte of the guest's memory: its own DOS blocks, the BIOS
// data area (read only but for the keyboard buffer's head and tail) and the text screen's cells.
// Everything else is off limits, so a stray pointer stops the rig instead of passing unseen.
#ifndef MORVI_VPC_ACCESS_MAP_H
#define MORVI_VPC_ACCESS_MAP_H

#include <cstdint>
#include <vector>

namespace vpc {

enum Access : uint8_t {
    ACCESS_NONE = 0,
    ACCESS_READ = 0x01,
    ACCESS_WRITE = 0x02,
    ACCESS_EXECUTE = 0x04,
    ACCESS_DATA = ACCESS_READ | ACCESS_WRITE,
    ACCESS_OWNED = ACCESS_READ | ACCESS_WRITE | ACCESS_EXECUTE,
};

class AccessMap {
  public:
    AccessMap();
    // Whole paragraphs from the one holding first to the one holding first + size - 1.
    void set(uint32_t first, uint32_t size, uint8_t access);
    // Exactly the bytes [first, first + size).
    void set_bytes(uint32_t first, uint32_t size, uint8_t access);
    // Whole paragraphs as set() takes them, each byte keeping what it allowed already.
    void add(uint32_t first, uint32_t size, uint8_t access);
    // True when every byte of [address, address + size) grants all bits of access.
    bool allows(uint32_t address, uint32_t size, uint8_t access) const;

  private:
    std::vector<uint8_t> bytes_;
};

} // namespace vpc

#endif
