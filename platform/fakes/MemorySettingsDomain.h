#pragma once

#include "platform/core/SettingsDomain.h"

#include <QVariantMap>

// Test double: values kept in memory with exactly the types they were set with.
class MemorySettingsDomain final : public SettingsDomain {
public:
    bool contains(const QString &key) const override { return m_values.contains(key); }
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void set(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QVariantMap m_values;
};
