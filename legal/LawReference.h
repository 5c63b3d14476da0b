#pragma once

#include <QString>

#include <optional>

// A spoken reference to a statute, as understood.
struct LawReference {
    std::optional<QString> law;  // "BGB", "SGB XII"; none when no law was spoken
    QString sectionID;           // "1814", "1814a"
    std::optional<QString> absatz;
    std::optional<QString> satz;
    std::optional<QString> nummer;

    bool operator==(const LawReference &) const = default;

    // "§ 1814 Abs. 1 Satz 2 Nr. 3 BGB", the parts present, in this order.
    QString formatted() const;
};
