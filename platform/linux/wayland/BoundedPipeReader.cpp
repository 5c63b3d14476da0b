#include "platform/linux/wayland/BoundedPipeReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

BoundedPipeReader::Result BoundedPipeReader::read(int fd, std::chrono::milliseconds bound, qsizetype limit, int serveFd,
                                                  const std::function<void()> &serve)
{
    using Clock = std::chrono::steady_clock;
    Result result;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return result;
    const auto deadline = Clock::now() + bound;
    bool serving = serveFd >= 0 && bool(serve);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            if (result.bytes.size() + count > limit) {
                result.ending = Ending::tooLarge;
                result.bytes.clear();
                return result;
            }
            result.bytes.append(buffer, qsizetype(count));
            continue;
        }
        if (count == 0) {
            result.ending = Ending::finished;
            return result;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            result.ending = Ending::failed;
            result.bytes.clear();
            return result;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.ending = Ending::timedOut;
            result.bytes.clear();
            return result;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {serveFd, POLLIN, 0}};
        const int watched = serving ? 2 : 1;
        const int ready = ::poll(fds, nfds_t(watched), int(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno != EINTR) {
            result.ending = Ending::failed;
            result.bytes.clear();
            return result;
        }
        if (watched == 2 && (fds[1].revents & POLLIN))
            serve();
        // A connection that broke stays "ready" for ever; the pipe alone is left.
        if (watched == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
            serving = false;
    }
}
