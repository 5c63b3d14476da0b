// A termination signal reaches the main thread as a Qt signal, not as the end of the process.

#include "program/TerminationSignals.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

TEST(TerminationSignalsTest, TermAndInterruptArriveOnTheMainThreadAndTheEarlierHandlersComeBack)
{
    static std::atomic<int> earlierHandlerCalls{0};
    struct sigaction earlier = {};
    earlier.sa_handler = [](int) { ++earlierHandlerCalls; };
    sigemptyset(&earlier.sa_mask);
    struct sigaction saved[2] = {};
    ::sigaction(SIGTERM, &earlier, &saved[0]);
    ::sigaction(SIGINT, &earlier, &saved[1]);

    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        EXPECT_FALSE(TerminationSignals().isInstalled()) << "only one instance holds the handlers";

        std::vector<int> received;
        QObject::connect(&termination, &TerminationSignals::received, [&](int number) { received.push_back(number); });
        for (const int number : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(number);
            received.clear();
            ASSERT_EQ(::raise(number), 0);
            // Delivered in a later turn of the event loop, never inside the handler.
            EXPECT_TRUE(received.empty());
            ASSERT_TRUE(TestSupport::waitUntil([&] { return !received.empty(); }));
            EXPECT_EQ(received, std::vector<int>{number});
        }
        EXPECT_EQ(earlierHandlerCalls, 0);
    }

    ::raise(SIGTERM);
    EXPECT_EQ(earlierHandlerCalls, 1) << "the handler in place before is back";
    // A later instance can take the handlers again.
    EXPECT_TRUE(TerminationSignals().isInstalled());

    ::sigaction(SIGTERM, &saved[0], nullptr);
    ::sigaction(SIGINT, &saved[1], nullptr);
}
