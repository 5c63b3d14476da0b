#include "base/DiagnosticsLog.h"

#include "base/Brand.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr off_t kEmptyAbove = 2'000'000;

struct Append {
    QString line;
};
struct Clear {};
struct Marker {
    std::shared_ptr<std::promise<void>> done;
};
using Item = std::variant<Append, Clear, Marker>;

void appendLine(const QString &path, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    const QByteArray nativePath = QFile::encodeName(path);
    if (!QFileInfo::exists(QFileInfo(path).absolutePath()))
        static_cast<void>(PrivateFiles::makeFolder(QFileInfo(path).absolutePath()));
    // Created for the user alone: the log carries transcripts.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, PrivateFiles::fileMode);
    if (fd < 0)
        return;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Without a known end we could overwrite earlier lines: drop this one instead.
    if (size < 0) {
        ::close(fd);
        return;
    }
    if (size > kEmptyAbove) {
        if (::ftruncate(fd, 0) == 0)
            ::lseek(fd, 0, SEEK_SET);
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    ::close(fd);
}

// Emptied in place: a replacement file would be made with the umask's rights.
void clearFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static_cast<void>(::ftruncate(fd, 0));
    ::close(fd);
}

class Writer {
public:
    Writer() : m_path(Folders::stateHome() + QLatin1Char('/') + Brand::productName + QStringLiteral(".log"))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Writer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void enqueue(Item item)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        m_wake.notify_one();
    }

    const QString &path() const { return m_path; }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty() && m_stopping)
                return;
            Item item = std::move(m_items.front());
            m_items.pop_front();
            lock.unlock();
            if (auto *append = std::get_if<Append>(&item))
                appendLine(m_path, append->line);
            else if (std::holds_alternative<Clear>(item))
                clearFile(m_path);
            else
                std::get<Marker>(item).done->set_value();
            lock.lock();
        }
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_items;
    bool m_stopping = false;
    std::thread m_thread;
};

Writer &writer()
{
    static Writer instance;
    return instance;
}

std::atomic<bool> g_verbose{true};

void enqueueLine(const QString &category, const QString &message)
{
    // The time of the call, in the user's time zone; QTime is safe to use from any thread.
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  [")
        + category + QStringLiteral("] ") + message + QLatin1Char('\n');
    writer().enqueue(Append{line});
}

} // namespace

namespace DiagnosticsLog {

void note(const QString &category, const QString &message)
{
    enqueueLine(category, message);
}

void trace(const QString &category, const QString &message)
{
    if (g_verbose.load(std::memory_order_relaxed))
        enqueueLine(category, message);
}

void clear()
{
    writer().enqueue(Clear{});
}

QString filePath()
{
    return writer().path();
}

bool verbose()
{
    return g_verbose.load(std::memory_order_relaxed);
}

void setVerbose(bool on)
{
    g_verbose.store(on, std::memory_order_relaxed);
}

void flush()
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    writer().enqueue(Marker{done});
    future.wait();
}

} // namespace DiagnosticsLog
