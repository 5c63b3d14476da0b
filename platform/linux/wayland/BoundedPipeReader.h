#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

// Reads a pipe to its end within a time and a size, for data another program writes into it (the
// clipboard's owner). A writer that stalls or never closes costs at most the bound.
class BoundedPipeReader {
public:
    enum class Ending { finished, timedOut, tooLarge, failed };
    struct Result {
        // Empty unless finished: half the data is no data.
        QByteArray bytes;
        Ending ending = Ending::failed;
    };

    // `serveFd`, when not -1, is watched as well and `serve` called whenever it is readable: the
    // writer may be this very program, answering on that connection.
    static Result read(int fd, std::chrono::milliseconds bound, qsizetype limit, int serveFd = -1,
                       const std::function<void()> &serve = {});
};
