#pragma once

#include <QHashFunctions>
#include <QString>

// One numbered section (Paragraph) of a law. A plain value, copied freely between threads.
struct LegalSection {
    QString id;      // digits + lower-case letter suffix: "1814", "1906a"
    qint64 number = 0;
    QString suffix;
    QString label;   // the heading as printed: "§ 1814"
    QString title;
    QString path;    // enclosing outline headings, outermost first, joined by " / "
    QString text;
    bool priority = false;

    bool operator==(const LegalSection &) const = default;

    // label + " " + law: "§ 1814 BGB".
    QString citation(const QString &law) const { return label + QLatin1Char(' ') + law; }
};

size_t qHash(const LegalSection &section, size_t seed = 0);
