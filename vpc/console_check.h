// What DOS does with the keyboard before console output: it looks at the first key waiting in
// the BIOS buffer. ^C is taken and breaks the program (INT 23h); ^P is taken and toggles the
// printer echo; ^S is taken and DOS waits for the next key (a ^C then breaks); any other key
// stays where it is.
// References: the DOS interrupt list (INT 21h console output; Ctrl-C, Ctrl-S, Ctrl-P checking).
#ifndef MORVI_VPC_CONSOLE_CHECK_H
#define MORVI_VPC_CONSOLE_CHECK_H

#include "vpc/bios_keyboard.h"

namespace vpc {

enum class ConsoleBreak {
    None,        // the call goes on
    CtrlC,       // DOS calls INT 23h
    WaitsForKey, // after ^S, with no key in the buffer: DOS would wait
};

class ConsoleCheck {
  public:
    explicit ConsoleCheck(BiosKeyboard &keyboard);
    ConsoleBreak check();
    bool printer_echo() const { return printer_echo_; }

  private:
    BiosKeyboard &keyboard_;
    bool printer_echo_ = false;
};

} // namespace vpc

#endif
