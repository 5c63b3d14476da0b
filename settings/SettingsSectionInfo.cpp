#include "settings/SettingsSectionInfo.h"

QString title(SettingsSection section)
{
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("Allgemein");
    case SettingsSection::audio:
        return QStringLiteral("Aufnahme");
    case SettingsSection::transcription:
        return QStringLiteral("Transkription");
    case SettingsSection::enhancement:
        return QStringLiteral("Bereinigung");
    case SettingsSection::profiles:
        return QStringLiteral("Profile");
    case SettingsSection::blocks:
        return QStringLiteral("Bausteine");
    case SettingsSection::vocabulary:
        return QStringLiteral("Fachwortschatz");
    case SettingsSection::laws:
        return QStringLiteral("Gesetze");
    case SettingsSection::privacy:
        return QStringLiteral("Verlauf & Lernen");
    case SettingsSection::statistics:
        return QStringLiteral("Statistik");
    case SettingsSection::permissions:
        return QStringLiteral("Berechtigungen");
    }
    return {};
}

QString systemImage(SettingsSection section)
{
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("gearshape");
    case SettingsSection::audio:
        return QStringLiteral("mic");
    case SettingsSection::transcription:
        return QStringLiteral("waveform");
    case SettingsSection::enhancement:
        return QStringLiteral("sparkles");
    case SettingsSection::profiles:
        return QStringLiteral("app.badge.checkmark");
    case SettingsSection::blocks:
        return QStringLiteral("text.append");
    case SettingsSection::vocabulary:
        return QStringLiteral("character.book.closed");
    case SettingsSection::laws:
        return QStringLiteral("books.vertical");
    case SettingsSection::privacy:
        return QStringLiteral("clock.arrow.circlepath");
    case SettingsSection::statistics:
        return QStringLiteral("chart.bar");
    case SettingsSection::permissions:
        return QStringLiteral("lock.shield");
    }
    return {};
}
