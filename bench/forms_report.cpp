/*
 * Checks and prints the measurements of the command-line forms, one table row per form, with the
 * plain flash as the yardstick. Rows are found by the address of their form, and the figures come
 * from the vpc run; the simulated run serves only for the cross-check in check_form_rows. Forms
 * that were not taken keep a row of dashes and are explained in a sentence below the table.
 * compare_goal works out the /C ratio separately, so it can be asked for without printing
 * anything.
 */
#include "bench/forms_report.h"

#include <stdexcept>

#include "bench/report_format.h"

namespace bench {

namespace {

constexpr double US_PER_S = 1e6;

std::string command_line(const Form &form) {
    std::string text = "MORVI.EXE";
    for (const std::string &argument : form.arguments) {
        text += " " + argument;
    }
    return text;
}

// Compares addresses, not contents: a row must point into the list returned by forms(), and one
// that points to a copy of a Form is not found.
const FormRow *row_of(const std::vector<FormRow> &rows, const Form &form) {
    for (const FormRow &row : rows) {
        if (row.form == &form) {
            return &row;
        }
    }
    return nullptr;
}

void write_row(std::ostream &out, const FormRow &row, const FormRow &plain, const HostCosts &costs,
               const PcModel &pc) {
    out << "| " << row.form->name << " | `" << command_line(*row.form) << "` | ";
    if (!row.vpc.taken) {
        out << "not measured |";
        // "not measured" fills the exit column; six dashes fill the other fixed columns and one
        // more goes under each answer time. With three answer times that makes nine. A new column
        // has to be added here, in the header and in the alignment line.
        for (size_t i = 0; i < 6 + answer_times_us().size(); ++i) {
            out << " — |";
        }
        out << "\n";
        return;
    }
    const TrafficRun &run = row.vpc.run;
    const RunWork work = run_work(row.split, run);
    // Dividing by data_bytes is sound for rows from run_form, which throws for a taken form that
    // moved none.
    out << run.exit_status << " | " << run.requests.erases << " | " << grouped(run.data_bytes)
        << " | " << grouped(run.requests.final_pass_bytes) << " | " << grouped(run.ports.traced)
        << " | " << fixed(double(run.ports.traced) / double(run.data_bytes), 4) << " | "
        << fixed(double(run.ports.traced) / double(plain.vpc.run.ports.traced), 3) << " |";
    for (double answer : answer_times_us()) {
        out << " " << fixed(run_us(answer, costs, work, pc) / US_PER_S, 2) << " s |";
    }
    out << "\n";
}

} // namespace

// Traffic has to match exactly, with no tolerance. Counts of a form that neither platform took are
// not compared.
void check_form_rows(const std::vector<FormRow> &rows) {
    for (const FormRow &row : rows) {
        if (row.sim.taken != row.vpc.taken) {
            throw std::runtime_error(row.form->name + ": taken on one platform only");
        }
        if (row.vpc.taken && (row.sim.run.ports.traced != row.vpc.run.ports.traced ||
                              row.sim.run.data_bytes != row.vpc.run.data_bytes)) {
            throw std::runtime_error(row.form->name +
                                     ": vpc and the simulated PC count different traffic");
        }
    }
}

CompareGoal compare_goal(const std::vector<FormRow> &rows) {
    CompareGoal goal;
    const FormRow *plain = row_of(rows, plain_flash_form());
    const FormRow *compare = row_of(rows, unchanged_compare_form());
    // Without a plain flash there is nothing to divide by, so this is told apart from a /C that
    // ran but was not taken, whose own reason is passed on below.
    if (plain == nullptr || compare == nullptr || !plain->vpc.taken) {
        goal.why = "not run";
        return goal;
    }
    if (!compare->vpc.taken) {
        goal.why = compare->vpc.why;
        return goal;
    }
    goal.measured = true;
    // 200,000 accesses against 400,000 for the plain flash give 0.5, which meets a goal of 0.51.
    goal.ratio = double(compare->vpc.run.ports.traced) / double(plain->vpc.run.ports.traced);
    return goal;
}

void write_forms_section(std::ostream &out, const std::vector<FormRow> &rows,
                         const HostCosts &costs, const PcModel &pc) {
    const FormRow *plain = row_of(rows, plain_flash_form());
    // Thrown before the first output, so no half-written table is left in the stream.
    if (plain == nullptr || !plain->vpc.taken) {
        throw std::runtime_error("the forms need the plain flash first");
    }
    out << "| form | command line | exit | erase requests | data bytes moved | of them in the "
           "final pass | accesses to the traced ports | per data byte moved | ratio to the plain "
           "flash";
    for (double answer : answer_times_us()) {
        out << " | wall time, EC answers in " << fixed(answer, 0) << " µs";
    }
    out << " |\n|---|---|---:|---:|---:|---:|---:|---:|---:";
    for (size_t i = 0; i < answer_times_us().size(); ++i) {
        out << "|---:";
    }
    out << "|\n";
    for (const FormRow &row : rows) {
        write_row(out, row, *plain, costs, pc);
    }
    out << "\n";
    // Does two jobs: it chooses between the opening words and a semicolon, and after the loop it
    // tells whether there is a sentence to close.
    bool first = true;
    for (const FormRow &row : rows) {
        if (row.vpc.taken) {
            continue;
        }
        out << (first ? "Not measured yet, because the tool does not take the switch: " : "; ")
            << row.form->name << ": " << row.vpc.why;
        first = false;
    }
    out << (first ? "" : ".\n\n");
    const TrafficRun &plain_run = plain->vpc.run;
    // The number of blocks is taken from the erase requests, so the sentence holds as long as a
    // plain flash erases each block once.
    out << "The final pass reads each block a flash erased once more after the last block, so the "
           "plain flash reads each of its "
        << plain_run.requests.erases
        << " blocks twice: " << grouped(plain_run.requests.final_pass_bytes) << " of its "
        << grouped(plain_run.data_bytes) << " data bytes ("
        << fixed(100.0 * double(plain_run.requests.final_pass_bytes) / double(plain_run.data_bytes),
                 1)
        << " %). /C on an unchanged image erases nothing and has no final pass.\n\n";
    // An unmeasured goal is printed as not met, in line with met(), which is false without a
    // measurement.
    const CompareGoal goal = compare_goal(rows);
    out << "Goal: /C on an unchanged image at most " << fixed(UNCHANGED_COMPARE_GOAL_RATIO, 2)
        << " times the port traffic of the plain flash of the same image. Measured: "
        << (goal.measured ? fixed(goal.ratio, 3) + "; " + verdict(goal.met())
                          : "nothing yet (" + goal.why + "); **not met**")
        << ". The test `bench.Platforms/FlashTraffic.UnchangedImageUnderCMovesAtMostHalfThePlain"
           "FlashTraffic` fails when it goes above it or when the tool does not take /C.\n\n";
}

} // namespace bench
