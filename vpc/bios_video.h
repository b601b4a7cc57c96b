// The video BIOS of a colour text mode: the BIOS data area fields a program reads, and the
// INT 10h functions, all on the simulated text screen whose cells are the guest's video memory.
// References: IBM PC/AT Technical Reference (BIOS data area), the BIOS interrupt list (INT 10h).
#ifndef MORVI_VPC_BIOS_VIDEO_H
#define MORVI_VPC_BIOS_VIDEO_H

#include <cstdint>

#include "sim/text_screen.h"
#include "vpc/access_map.h"
#include "vpc/bios_data_area.h"
#include "vpc/guest.h"

namespace vpc {

class BiosVideo {
  public:
    BiosVideo(Guest &guest, sim::TextScreen &screen, AccessMap &access);
    // Fills the BIOS data area for the screen's mode and grants the program its reads.
    void install();
    void interrupt();
    // The BIOS keeps the cursor in its data area; DOS output moves it too.
    void sync_cursor();

  private:
    void get_mode();
    void set_cursor();
    void get_cursor();
    void scroll_window_up();
    void read_cell();
    void write_cells();
    void teletype();
    bool page_zero();

    Guest &guest_;
    sim::TextScreen &screen_;
    AccessMap &access_;
};

} // namespace vpc

#endif
