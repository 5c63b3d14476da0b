#include "base/SettingEnums.h"

QString displayName(DictationLanguage language)
{
    switch (language) {
    case DictationLanguage::german:
        return QStringLiteral("Deutsch");
    case DictationLanguage::english:
        return QStringLiteral("Englisch");
    case DictationLanguage::system:
        return QStringLiteral("Systemsprache");
    }
    return {};
}

QString displayName(CleanupMode mode)
{
    switch (mode) {
    case CleanupMode::rules:
        return QStringLiteral("Sofort (regelbasiert)");
    case CleanupMode::local:
        return QStringLiteral("Lokal (Sprachmodell)");
    case CleanupMode::none:
        return QStringLiteral("Keine Bereinigung");
    }
    return {};
}

QString displayName(TranscriptionEngine engine)
{
    switch (engine) {
    case TranscriptionEngine::speechAnalyzer:
        return QStringLiteral("Whisper (neuer Erkenner)");
    case TranscriptionEngine::pocketSphinx:
        return QStringLiteral("PocketSphinx (klassisch)");
    }
    return {};
}

QLocale locale(DictationLanguage language)
{
    switch (language) {
    case DictationLanguage::german:
        return QLocale(QStringLiteral("de_DE"));
    case DictationLanguage::english:
        return QLocale(QStringLiteral("en_US"));
    case DictationLanguage::system:
        break;
    }
    return QLocale::system();
}

QString localeIdentifier(DictationLanguage language)
{
    return locale(language).name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString shortSummary(CleanupMode mode)
{
    switch (mode) {
    case CleanupMode::rules:
        return QStringLiteral("Text erscheint ohne Wartezeit. Bereinigt Füllwörter und Zeichensetzung nach festen Regeln – ohne Modell.");
    case CleanupMode::local:
        return QStringLiteral("Feinschliff durch ein lokales Sprachmodell. Dauert ein bis zwei Sekunden länger – und bleibt wie alles andere auf diesem Rechner.");
    case CleanupMode::none:
        return QStringLiteral("Das Transkript wird unverändert eingefügt.");
    }
    return {};
}

bool usesModel(CleanupMode mode)
{
    return mode == CleanupMode::local;
}
