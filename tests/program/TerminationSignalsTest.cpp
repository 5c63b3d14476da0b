// A termination signal reaches the main thread as a Qt signal, not as the end of the process.

#include "program/TerminationSignals.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

TEST(TerminationSignalsTest, TermInterruptAndHangUpArriveOnTheMainThreadAndTheEarlierHandlersComeBack)
{
    static std::atomic<int> earlierHandlerCalls{0};
    struct sigaction earlier = {};
    earlier.sa_handler = [](int) { ++earlierHandlerCalls; };
    sigemptyset(&earlier.sa_mask);
    // A closed terminal or a log-out sends SIGHUP, often right after SIGTERM.
    constexpr int endings[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction saved[std::size(endings)] = {};
    for (std::size_t i = 0; i < std::size(endings); ++i)
        ::sigaction(endings[i], &earlier, &saved[i]);

    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        EXPECT_FALSE(TerminationSignals().isInstalled()) << "only one instance holds the handlers";

        std::vector<int> received;
        QObject::connect(&termination, &TerminationSignals::received, [&](int number) { received.push_back(number); });
        for (const int number : endings) {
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
    ::raise(SIGHUP);
    EXPECT_EQ(earlierHandlerCalls, 2) << "the handlers in place before are back";
    // A later instance can take the handlers again.
    EXPECT_TRUE(TerminationSignals().isInstalled());

    for (std::size_t i = 0; i < std::size(endings); ++i)
        ::sigaction(endings[i], &saved[i], nullptr);
}
