#pragma once

#include <QString>

// Whether the local model can clean up text, and if not, why (a German text for the user).
struct LocalModelAvailability {
    enum class Kind { available, notEnabled };

    Kind kind = Kind::available;
    // Only for notEnabled.
    QString reason;

    static LocalModelAvailability available() { return {Kind::available, {}}; }
    static LocalModelAvailability notEnabled(QString reason) { return {Kind::notEnabled, std::move(reason)}; }

    bool operator==(const LocalModelAvailability &) const = default;

    bool isAvailable() const { return kind == Kind::available; }
    QString explanation() const;
};
