#include "platform/linux/wayland/BoundedPipeReader.h"
#include "platform/linux/wayland/PipeWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <chrono>
#include <csignal>
#include <pthread.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            readEnd.reset(ends[0]);
            writeEnd.reset(ends[1]);
        }
    }
};

// More than a pipe holds (64 KiB on Linux), so a writer has to wait for its reader.
QByteArray largeText()
{
    return QByteArray(1024 * 1024, 'x') + QByteArrayLiteral("Ende");
}

} // namespace

TEST(BoundedPipeReaderTest, EndsByTheWritersCloseTheBoundOrTheLimit)
{
    struct Case {
        const char *name;
        QByteArray written;
        bool closes;
        qsizetype limit;
        BoundedPipeReader::Ending ending;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"closed after writing", largeText(), true, 4 * 1024 * 1024, BoundedPipeReader::Ending::finished, largeText()},
        {"closed at once", {}, true, 16, BoundedPipeReader::Ending::finished, {}},
        {"never closed", QByteArrayLiteral("halb"), false, 16, BoundedPipeReader::Ending::timedOut, {}},
        {"more than the limit", largeText(), true, 1024, BoundedPipeReader::Ending::tooLarge, {}},
    };
    for (const Case &c : cases) {
        Pipe pipe;
        ASSERT_TRUE(pipe.readEnd);
        std::thread writer([&] {
            // The reader leaves early in one case: EPIPE for this thread, not SIGPIPE for the test.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            qsizetype done = 0;
            while (done < c.written.size()) {
                const ssize_t n = ::write(pipe.writeEnd.get(), c.written.constData() + done, size_t(c.written.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            if (c.closes)
                pipe.writeEnd.reset();
        });
        const auto bound = 300ms;
        QElapsedTimer timer;
        timer.start();
        const BoundedPipeReader::Result result = BoundedPipeReader::read(pipe.readEnd.get(), bound, c.limit);
        const qint64 elapsed = timer.elapsed();
        // A reader that stopped at its limit must not leave the writer stuck on a full pipe.
        pipe.readEnd.reset();
        writer.join();
        EXPECT_EQ(result.ending, c.ending) << c.name;
        EXPECT_EQ(result.bytes, c.bytes) << c.name;
        if (c.ending == BoundedPipeReader::Ending::timedOut) {
            EXPECT_GE(elapsed, bound.count()) << c.name;
        }
    }
}

TEST(BoundedPipeReaderTest, ServesTheOtherConnectionWhileItWaits)
{
    // The data comes only once the served side has acted: the clipboard's owner is ourselves.
    Pipe data;
    Pipe connection;
    int served = 0;
    ASSERT_EQ(::write(connection.writeEnd.get(), "e", 1), 1);
    const BoundedPipeReader::Result result =
        BoundedPipeReader::read(data.readEnd.get(), 2s, 64, connection.readEnd.get(), [&] {
            char byte;
            (void)::read(connection.readEnd.get(), &byte, 1);
            ++served;
            (void)::write(data.writeEnd.get(), "selbst", 6);
            data.writeEnd.reset();
        });
    EXPECT_EQ(served, 1);
    EXPECT_EQ(result.ending, BoundedPipeReader::Ending::finished);
    EXPECT_EQ(result.bytes, QByteArrayLiteral("selbst"));
}

TEST(PipeWriterTest, HandsASlowReaderEverythingWithoutBlockingTheLoop)
{
    Pipe pipe;
    ASSERT_TRUE(pipe.readEnd);
    const QByteArray text = largeText();
    PipeWriter writer(std::move(pipe.writeEnd), text, 10s);
    QSignalSpy done(&writer, &PipeWriter::done);
    QElapsedTimer timer;
    timer.start();
    writer.start();
    // start() returns with the pipe full; the rest goes as the reader takes it.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(writer.isDone());

    QByteArray read;
    ::fcntl(pipe.readEnd.get(), F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        char buffer[4096];
        const ssize_t n = ::read(pipe.readEnd.get(), buffer, sizeof buffer);
        if (n > 0)
            read.append(buffer, n);
        return n == 0;
    }, 10s));
    EXPECT_EQ(read, text);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(writer.wroteAll());
}

TEST(PipeWriterTest, GivesUpOnAReaderThatStopsAndSurvivesOneThatLeaves)
{
    {
        Pipe pipe;
        PipeWriter writer(std::move(pipe.writeEnd), largeText(), 200ms);
        QSignalSpy done(&writer, &PipeWriter::done);
        writer.start();
        ASSERT_TRUE(done.wait(5000));
        EXPECT_TRUE(writer.isDone());
        EXPECT_FALSE(writer.wroteAll());
    }
    {
        // The reader closes its end: the write fails with EPIPE, and SIGPIPE does not end us.
        Pipe pipe;
        pipe.readEnd.reset();
        PipeWriter writer(std::move(pipe.writeEnd), QByteArrayLiteral("weg"), 5s);
        writer.start();
        EXPECT_TRUE(writer.isDone());
        EXPECT_FALSE(writer.wroteAll());
    }
}
