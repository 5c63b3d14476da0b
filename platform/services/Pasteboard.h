#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// One pasteboard item: type identifier (a MIME type) → bytes.
using PasteboardItem = std::map<QString, QByteArray>;

// What one read may take at most: what a capture of the whole clipboard has left of its budget.
// The backends bound every read by their own limits as well.
struct PasteboardReadBudget {
    qsizetype bytes = std::numeric_limits<qsizetype>::max();
    std::chrono::milliseconds time = std::chrono::milliseconds::max();
};

// One type's data, or why there is none.
struct PasteboardRead {
    enum class Ending { read, unreadable, tooLarge, timedOut };
    Ending ending = Ending::unreadable;
    // Empty unless read.
    QByteArray bytes;
};

// The general pasteboard (on Linux the CLIPBOARD selection). The owner of what was written must
// keep its event loop running: the target application pulls the data from it when it pastes.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The plain-text type, as UTF-8.
    static inline const QString plainTextType = QStringLiteral("text/plain;charset=utf-8");

    virtual bool isAvailable() const = 0;
    // The types each item offers, in order.
    virtual std::vector<QStringList> itemTypes() const = 0;
    // No value when the type's data cannot be read.
    virtual std::optional<QByteArray> data(int item, const QString &type) const = 0;
    // The type's data within the budget: a read that would take more bytes or more time than it
    // has left stops and gives none. This default reads whole and can only check the size.
    virtual PasteboardRead read(int item, const QString &type, const PasteboardReadBudget &budget) const
    {
        std::optional<QByteArray> bytes = data(item, type);
        if (!bytes)
            return {};
        if (bytes->size() > budget.bytes)
            return {PasteboardRead::Ending::tooLarge, {}};
        return {PasteboardRead::Ending::read, std::move(*bytes)};
    }
    virtual void clear() = 0;
    // Replaces the contents with these items, in order.
    virtual void writeItems(const std::vector<PasteboardItem> &items) = 0;
    // Replaces the contents with the text as plain text.
    virtual void setString(const QString &text) = 0;
    // Whether what this program wrote stays on the pasteboard after it ends. On X11 only when a
    // clipboard manager runs and takes the contents over at exit; otherwise they end with the
    // program.
    virtual bool outlivesProgram() const = 0;
    // Whether the other programs are offered what this program last wrote. Only a bridge that
    // takes the contents over by itself, later, says no for a while (mutter asks a new X11 owner
    // for its types before it offers them to the Wayland programs): keys sent before then paste
    // the earlier contents.
    virtual bool isOffered() const { return true; }
};
