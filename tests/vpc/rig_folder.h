// A test that works in a fresh folder of its own, the current directory while it runs: the
// rig's DOS serves its drive from there.
#ifndef MORVI_TESTS_VPC_RIG_FOLDER_H
#define MORVI_TESTS_VPC_RIG_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_folder.h"

namespace vpctest {

template <typename Base = ::testing::Test> class InOwnFolder : public Base {
  protected:
    void SetUp() override {
        folder_ = testsupport::fresh_test_folder(VPC_TEST_TMP);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

} // namespace vpctest

#endif
