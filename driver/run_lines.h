// The lines that end a run: its outcome (the ok line with its power line, an ERROR line, the
// restore's line) and what follows it. They tell the user to pull the power, so from the first
// EC session on they are held, and printed only once every file of the run, the record's tail
// included, is written, flushed and closed.
#ifndef MORVI_DRIVER_RUN_LINES_H
#define MORVI_DRIVER_RUN_LINES_H

// From now on the lines are held, until run_lines_release.
void run_lines_hold(void);
// A line of the run's outcome, printed now or held; the record's result line is the last one.
void run_line(const char *format, ...);
// A line after the outcome that is not it (a WARNING, the serial number's line).
void run_note(const char *format, ...);
// Prints what is held, in order, and holds no more.
void run_lines_release(void);
// The last outcome line, without its line end; "" before the first.
const char *run_outcome_line(void);
// Back to no line and no hold, for host runs that start the program again.
void run_lines_reset(void);

#endif
