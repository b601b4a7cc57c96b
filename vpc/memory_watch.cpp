#include "vpc/memory_watch.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vpc {

MemoryWatch::MemoryWatch(Guest &guest, const AccessMap &access) : guest_(guest), access_(access) {
    uc_hook access_hook = 0;
    uc_hook unmapped_hook = 0;
    if (uc_hook_add(guest.engine(), &access_hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void *>(&on_access), this, 1, 0) != UC_ERR_OK ||
        uc_hook_add(guest.engine(), &unmapped_hook, UC_HOOK_MEM_UNMAPPED,
                    reinterpret_cast<void *>(&on_unmapped), this, 1, 0) != UC_ERR_OK) {
        throw std::runtime_error("cannot hook memory accesses");
    }
}

void MemoryWatch::refuse(bool write, uint64_t address, int size) {
    char text[16];
    std::snprintf(text, sizeof text, "%05llX", static_cast<unsigned long long>(address));
    guest_.fault(std::string(write ? "write" : "read") + " of " + std::to_string(size) +
                 " bytes at " + text + "h, outside the program's memory (at " + guest_.where() +
                 ")");
}

void MemoryWatch::on_access(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t,
                            void *self) {
    MemoryWatch &watch = *static_cast<MemoryWatch *>(self);
    const bool write = type == UC_MEM_WRITE;
    if (!watch.access_.allows(uint32_t(address), uint32_t(size),
                              write ? ACCESS_WRITE : ACCESS_READ)) {
        watch.refuse(write, address, size);
    }
}

bool MemoryWatch::on_unmapped(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t,
                              void *self) {
    MemoryWatch &watch = *static_cast<MemoryWatch *>(self);
    if (type == UC_MEM_FETCH_UNMAPPED) {
        // The translator ran off the end of memory before the block could be checked.
        char text[16];
        std::snprintf(text, sizeof text, "%05llX", static_cast<unsigned long long>(address));
        watch.guest_.fault(std::string("code runs at ") + text +
                           "h, outside the program's memory (CS:IP " + watch.guest_.where() + ")");
        return false;
    }
    watch.refuse(type == UC_MEM_WRITE_UNMAPPED, address, size);
    return false;
}

} // namespace vpc
