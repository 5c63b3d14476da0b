#include "base/DiagnosticsLog.h"

#include "base/Brand.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/UniqueFd.h"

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
#include <sys/stat.h>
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

// The log in its folder, opened relative to the open folder and never through a link; a FIFO
// planted there is not waited on. A file that is not a plain file of this user is not written:
// the log carries transcripts.
UniqueFd openLog(const QString &path, int flags)
{
    const QFileInfo info(path);
    const UniqueFd folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return {};
    UniqueFd fd(::openat(folder.get(), QFile::encodeName(info.fileName()).constData(),
                         flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, PrivateFiles::fileMode));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return {};
    return fd;
}

void appendLine(const QString &path, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    if (!QFileInfo::exists(QFileInfo(path).absolutePath()))
        static_cast<void>(PrivateFiles::makeFolder(QFileInfo(path).absolutePath()));
    // Created for the user alone: the log carries transcripts.
    const UniqueFd fd = openLog(path, O_WRONLY | O_CREAT);
    if (!fd)
        return;
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    // Without a known end we could overwrite earlier lines: drop this one instead.
    if (size < 0)
        return;
    if (size > kEmptyAbove) {
        if (::ftruncate(fd.get(), 0) == 0)
            ::lseek(fd.get(), 0, SEEK_SET);
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
}

// Emptied in place: a replacement file would be made with the umask's rights.
void clearFile(const QString &path)
{
    if (const UniqueFd fd = openLog(path, O_WRONLY))
        static_cast<void>(::ftruncate(fd.get(), 0));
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
