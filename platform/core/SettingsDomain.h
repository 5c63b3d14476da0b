#pragma once

#include "platform/core/Problem.h"
#include "platform/core/Published.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// One settings domain (the program's own, or the predecessor's): keys to typed values.
// The typed getters answer no value when the key is absent or its value is not of that type,
// so callers can fall back to their default for that one value.
class SettingsDomain {
public:
    virtual ~SettingsDomain() = default;

    virtual bool contains(const QString &key) const = 0;
    virtual QVariant value(const QString &key) const = 0;
    virtual void set(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    // Writes pending changes to the backing store.
    virtual void sync() {}

    // A damage the backing store showed when it was opened (and how it was read); none otherwise.
    virtual Problem damageFound() const { return {}; }
    // The first failure of the backing store to take what was set (a full disk): the values stay
    // in memory, the store on disk keeps its previous state. None while every write succeeded.
    const Problem &writeFailure() const { return m_writeFailure; }
    // Fired once, at that first failure, with its reason.
    Event<QString> writeFailed;

    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> real(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;

    // The user-defaults reading of an absent key: false and 0.
    bool boolOrFalse(const QString &key) const { return boolean(key).value_or(false); }
    qint64 integerOrZero(const QString &key) const { return integer(key).value_or(0); }
    double realOrZero(const QString &key) const { return real(key).value_or(0.0); }

    void setBool(const QString &key, bool v) { set(key, QVariant(v)); }
    void setInteger(const QString &key, qint64 v) { set(key, QVariant(v)); }
    void setReal(const QString &key, double v) { set(key, QVariant(v)); }
    void setString(const QString &key, const QString &v) { set(key, QVariant(v)); }
    void setData(const QString &key, const QByteArray &v) { set(key, QVariant(v)); }
    void setDate(const QString &key, const QDateTime &v) { set(key, QVariant(v)); }
    void setStringList(const QString &key, const QStringList &v) { set(key, QVariant(v)); }

    // The domain as stored in $XDG_CONFIG_HOME/<name>.conf.
    static std::unique_ptr<SettingsDomain> openIni(const QString &domainName);

protected:
    void reportWriteFailure(const QString &reason)
    {
        if (m_writeFailure)
            return;
        m_writeFailure = Problem::because(reason);
        writeFailed.fire(reason);
    }

private:
    Problem m_writeFailure;
};
