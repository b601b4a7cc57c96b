// Checks every data access of the guest against the access map, so a stray pointer or a write
// to memory the program gave back stops the rig at the instruction that did it.
#ifndef MORVI_VPC_MEMORY_WATCH_H
#define MORVI_VPC_MEMORY_WATCH_H

#include <string>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

class MemoryWatch {
  public:
    MemoryWatch(Guest &guest, const AccessMap &access);

  private:
    static void on_access(uc_engine *uc, uc_mem_type type, uint64_t address, int size,
                          int64_t value, void *self);
    static bool on_unmapped(uc_engine *uc, uc_mem_type type, uint64_t address, int size,
                            int64_t value, void *self);
    void refuse(bool write, uint64_t address, int size);
    std::string where() const;
    void mend_far_return(uint32_t address);

    Guest &guest_;
    const AccessMap &access_;
};

} // namespace vpc

#endif
