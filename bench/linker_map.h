// The symbols of a linker map (ld.lld -Map) that lie in the program's code, to name addresses.
#ifndef MORVI_BENCH_LINKER_MAP_H
#define MORVI_BENCH_LINKER_MAP_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct MapSymbol {
    uint32_t address;
    uint32_t size; // 0 for assembly labels
    std::string name;
};

class LinkerMap {
  public:
    // Empty when the file cannot be read.
    static LinkerMap read(const std::string &path);
    explicit LinkerMap(const std::string &text);

    const std::vector<MapSymbol> &code_symbols() const { return symbols_; }
    // "dos_program+0x1219": the nearest code symbol at or below the address.
    std::string name(uint32_t address) const;

  private:
    std::vector<MapSymbol> symbols_; // by address
};

} // namespace bench

#endif
