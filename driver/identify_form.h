// /I: the flash identity byte and its maker.
#ifndef MORVI_DRIVER_IDENTIFY_FORM_H
#define MORVI_DRIVER_IDENTIFY_FORM_H

// Returns the exit status.
int run_identify(void);

#endif
