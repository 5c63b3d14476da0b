#pragma once

#include "platform/core/SettingsDomain.h"

#include <memory>

class QSettings;

// A settings domain in an INI file. Every value is stored with a type tag, because INI files
// keep only text: a boolean, a number or a one-element list would otherwise read back as a string.
class SettingsDomainIni final : public SettingsDomain {
public:
    explicit SettingsDomainIni(const QString &filePath);
    ~SettingsDomainIni() override;

    bool contains(const QString &key) const override;
    QVariant value(const QString &key) const override;
    void set(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    void sync() override;

    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
