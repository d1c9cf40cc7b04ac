#include "app/controllers/Toasts.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kavelo {
namespace {

using namespace std::chrono_literals;

class ToastsTest : public ::testing::Test {
public:
    async::VirtualExecutor executor;
    int changes = 0;
    app::Toasts toasts { executor, [this] { ++changes; } };
};

// Each showing gets its full time, and the timer of an earlier one clears nothing.
TEST_F(ToastsTest, AToastIsClearedOnlyByTheTimerOfItsOwnShowing)
{
    toasts.show("A");
    executor.runFor(1s);
    toasts.show("B");
    executor.runFor(1500ms); // A's time is up: B stays
    EXPECT_EQ(toasts.text(), "B");
    executor.runFor(1s);
    EXPECT_EQ(toasts.text(), "");
    EXPECT_EQ(changes, 3);

    toasts.show("A");
    executor.runFor(1s);
    toasts.show("B");
    executor.runFor(1s);
    toasts.show("A");
    executor.runFor(1s); // the first A's time is up: the last A stays its full time
    EXPECT_EQ(toasts.text(), "A");
    executor.runFor(1499ms);
    EXPECT_EQ(toasts.text(), "A");
    executor.runFor(1ms);
    EXPECT_EQ(toasts.text(), "");
}

// A toast that goes while one is shown leaves nothing behind to run.
TEST_F(ToastsTest, GoingWhileShownLeavesNoTimer)
{
    {
        app::Toasts shortLived(executor, [this] { ++changes; });
        shortLived.show("Saved");
        EXPECT_EQ(changes, 1);
    }
    executor.runFor(5s);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace kavelo
