// The symbols of a linker map (ld.lld -Map) that lie in the program's code, to name addresses;
// its output sections and the script's symbols set to the location counter, to measure room.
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

struct MapSection {
    std::string name;
    uint32_t address;
    uint32_t size;
};

class LinkerMap {
  public:
    // Empty when the file cannot be read.
    static LinkerMap read(const std::string &path);
    explicit LinkerMap(const std::string &text);

    const std::vector<MapSymbol> &code_symbols() const { return symbols_; }
    const std::vector<MapSection> &sections() const { return sections_; }
    // The section of that name, or null.
    const MapSection *section(const std::string &name) const;
    // A script symbol set to "." (the map shows other assignments at the location counter, not
    // at their value); false when the map has none of that name.
    bool location_symbol(const std::string &name, uint32_t &address) const;
    // "dos_program+0x1219": the nearest code symbol at or below the address.
    std::string name(uint32_t address) const;

  private:
    std::vector<MapSymbol> symbols_; // by address
    std::vector<MapSection> sections_;
    std::vector<MapSymbol> location_symbols_;
};

} // namespace bench

#endif
