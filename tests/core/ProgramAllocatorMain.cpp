// The tests' start in a build that runs them as users run the program: with its allocator linked
// in and its settings made first, as src/app/main.cpp makes them.
#include "app/shell/ProcessAllocator.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    orvane::app::ProcessAllocator::configure();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
