// Item 5 of the report: every form of the command line on one image, each on the simulated PC
// and as MORVI.EXE on vpc: port traffic per data byte, against the plain flash, and the wall
// time it would take.
#ifndef MORVI_BENCH_FORMS_REPORT_H
#define MORVI_BENCH_FORMS_REPORT_H

#include <ostream>
#include <vector>

#include "bench/cpu_report.h"
#include "bench/forms.h"
#include "bench/wall_estimate.h"

namespace bench {

struct FormRow {
    const Form *form;
    FormRun sim;
    FormRun vpc;
    CpuSplit split; // of the vpc run, when the form was taken
};

// The vpc run must count what the simulated PC counts, or one of them is wrong; throws then.
void check_form_rows(const std::vector<FormRow> &rows);

// The /C goal: measured when the tool takes /C.
struct CompareGoal {
    bool measured = false;
    double ratio = 0;
    std::string why; // when not measured
    bool met() const { return measured && ratio <= UNCHANGED_COMPARE_GOAL_RATIO; }
};
CompareGoal compare_goal(const std::vector<FormRow> &rows);

void write_forms_section(std::ostream &out, const std::vector<FormRow> &rows,
                         const HostCosts &costs, const PcModel &pc);

} // namespace bench

#endif
