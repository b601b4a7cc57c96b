// References: Ralf Brown's Interrupt List, INT 10h.
#include "platform/dos/bios_video.h"

#include "platform/console_rules.h"

// Out of line, as the DOS services are (dos_calls.cpp).

[[gnu::noinline]] VideoMode bios_get_video_mode(void) {
    InterruptRegisters registers = interrupt_registers(high_low(VIDEO_GET_MODE, 0));
    video_interrupt(&registers);
    // AL holds the mode, AH the columns and BH the active page, so AX 5003h gives mode 3 with 80
    // columns.
    return VideoMode{static_cast<uint8_t>(registers.ax), static_cast<uint8_t>(registers.ax >> 8),
                     static_cast<uint8_t>(registers.bx >> 8)};
}

[[gnu::noinline]] CursorCell bios_get_cursor(uint8_t page) {
    InterruptRegisters registers = interrupt_registers(high_low(VIDEO_GET_CURSOR, 0));
    registers.bx = high_low(page, 0);
    video_interrupt(&registers);
    // DH is the row and DL the column: DX 1805h gives row 24, column 5. The cursor shape the BIOS
    // also returns, in CX, is dropped.
    return CursorCell{static_cast<uint8_t>(registers.dx), static_cast<uint8_t>(registers.dx >> 8)};
}

[[gnu::noinline]] void bios_set_cursor(uint8_t page, CursorCell cell) {
    InterruptRegisters registers = interrupt_registers(high_low(VIDEO_SET_CURSOR, 0));
    registers.bx = high_low(page, 0);
    // Row high, column low, the packing bios_get_cursor unpacks, so a cell read there can be
    // passed back unchanged.
    registers.dx = high_low(cell.row, cell.column);
    video_interrupt(&registers);
}

[[gnu::noinline]] void bios_bell(uint8_t page) {
    InterruptRegisters registers = interrupt_registers(high_low(VIDEO_TELETYPE, CODE_BELL));
    // BH picks the page.
    registers.bx = high_low(page, 0);
    video_interrupt(&registers);
}
