/*
 * Looks up a flash identity byte in a fixed table of maker codes, first match first, and falls
 * back to a fixed text, so callers can print the result without a null test.
 */
#include "driver/flash_makers.h"

#include <stddef.h>

namespace {

struct FlashMaker {
    uint8_t code;
    const char *name;
};

const FlashMaker FLASH_MAKERS[] = {
    {0xEF, "Winbond"}, {0xC2, "Macronix"}, {0xBF, "SST"},  {0xC8, "GigaDevice"},
    {0x1F, "Adesto"},  {0x20, "Micron"},   {0x9D, "ISSI"}, {0x01, "Infineon"},
    {0x1C, "EON"},     {0x37, "AMIC"},     {0x8C, "ESMT"}, {0x85, "Puya"},
};

const char UNKNOWN_MAKER[] = "unknown maker";

} // namespace

const char *flash_maker_name(uint8_t flash_id) {
    for (size_t i = 0; i < sizeof(FLASH_MAKERS) / sizeof(FLASH_MAKERS[0]); ++i) {
        if (FLASH_MAKERS[i].code == flash_id) {
            return FLASH_MAKERS[i].name;
        }
    }
    return UNKNOWN_MAKER;
}
