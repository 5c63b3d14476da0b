#pragma once

#include "platform/core/SettingsDomain.h"

#include <memory>

class QSettings;

// A settings domain in an INI file. Every value is stored with a type tag, because INI files
// keep only text: a boolean, a number or a one-element list would otherwise read back as a string.
// A file cut off in the middle of a line (a full disk, a crash while copying) is set aside as
// "<name>.defekt" and read without its cut last line.
class SettingsDomainIni final : public SettingsDomain {
public:
    explicit SettingsDomainIni(const QString &filePath);
    ~SettingsDomainIni() override;

    bool contains(const QString &key) const override;
    QVariant value(const QString &key) const override;
    void set(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    // Every change is written at once, so that a failed write is seen while it can still be told.
    void sync() override;
    Problem damageFound() const override { return m_damage; }

    QString filePath() const;

private:
    void repairIfCut(const QString &filePath);

    Problem m_damage;
    std::unique_ptr<QSettings> m_settings;
};
