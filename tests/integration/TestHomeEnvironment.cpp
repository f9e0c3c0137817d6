// Every integration test process keeps the modules' settings file and factory preset in a home
// folder of its own: the modules write them where a user's would be, and the tests run in
// parallel processes on a developer's own machine too.

#include "TestHome.h"

#include <memory>

namespace
{
class TestHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { home = std::make_unique<Integration::TestHome>(); }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<Integration::TestHome> home;
};

[[maybe_unused]] auto* const testHomeEnvironment = ::testing::AddGlobalTestEnvironment (new TestHomeEnvironment);
} // namespace
