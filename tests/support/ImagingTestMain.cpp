#include <gtest/gtest.h>

#include "ImagingStartup.h"

namespace {

// The core keeps process-wide tables (formats, handlers, options), so every test program
// starts it once, exactly as the application does.
class ImagingEnvironment : public testing::Environment {
public:
  void SetUp() override { InitImaging(); }
  void TearDown() override { FreeImaging(); }
};

} // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new ImagingEnvironment);
  return RUN_ALL_TESTS();
}
