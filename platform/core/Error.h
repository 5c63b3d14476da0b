#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error type the program throws: a German description for the user and the log.
class QuillmarError : public std::exception {
public:
    virtual QString errorDescription() const = 0;

    const char *what() const noexcept override
    {
        m_what = errorDescription().toUtf8();
        return m_what.constData();
    }

private:
    mutable QByteArray m_what;
};
