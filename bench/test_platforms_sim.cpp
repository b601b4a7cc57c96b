// A build without vpc or without MORVI.EXE: the simulated PC alone.
#include "bench/test_platforms.h"

namespace benchtest {

std::vector<Platform> test_platforms() {
    return {Platform{"sim", bench::run_sim, nullptr}};
}

} // namespace benchtest
