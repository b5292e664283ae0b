#pragma once

#include <gtest/gtest.h>

#include "tests/support/QtTestPrinters.h"
#include "toolkit/UITestSupport.h"

namespace tollmeter::ui::test {

// Every toolkit test starts and ends with the toolkit's global state reset.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { UITestSupport::reset(); }
    void TearDown() override { UITestSupport::reset(); }
};

}  // namespace tollmeter::ui::test
