#include "text/WritingStyle.h"

QString displayName(WritingStyle style)
{
    switch (style) {
    case WritingStyle::aktenstil:
        return QStringLiteral("Aktenstil (Betreuer-Modus)");
    case WritingStyle::brief:
        return QStringLiteral("Brief- und E-Mail-Ton");
    case WritingStyle::locker:
        return QStringLiteral("Locker");
    case WritingStyle::neutral:
        return QStringLiteral("Neutral");
    }
    return {};
}

QString shortDescription(WritingStyle style)
{
    switch (style) {
    case WritingStyle::aktenstil:
        return QStringLiteral("Nüchtern dokumentierend, dritte Person, keine Wertungen.");
    case WritingStyle::brief:
        return QStringLiteral("Höflich und vollständig ausformuliert, Anrede bleibt erhalten.");
    case WritingStyle::locker:
        return QStringLiteral("Nah am Gesprochenen, umgangssprachliche Wendungen bleiben.");
    case WritingStyle::neutral:
        return QStringLiteral("Nur Füllwörter und Zeichensetzung, sonst unverändert.");
    }
    return {};
}

QString promptInstruction(WritingStyle style)
{
    switch (style) {
    case WritingStyle::aktenstil:
        return QStringLiteral(
            "Schreibe im Stil eines Aktenvermerks der rechtlichen Betreuung: nüchtern, sachlich, dokumentierend. "
            "Vollständige Sätze, aber keine Ausschmückung. Keine Wertungen und keine Höflichkeitsfloskeln. "
            "Behalte die vom Sprecher gewählte Perspektive und Anrede bei; mache aus „ich habe\" kein „es wurde\". "
            "Fachbegriffe bleiben Fachbegriffe.");
    case WritingStyle::brief:
        return QStringLiteral(
            "Schreibe in höflichem, vollständig ausformuliertem Briefton, wie in einer dienstlichen E-Mail. "
            "Anrede und Grußformel bleiben erhalten, falls diktiert; ergänze keine. Sachlich freundlich, ohne "
            "Umgangssprache.");
    case WritingStyle::locker:
        return QStringLiteral(
            "Schreibe natürlich und nah am Gesprochenen. Umgangssprachliche Wendungen dürfen bleiben, solange der "
            "Text sauber lesbar ist.");
    case WritingStyle::neutral:
        return QStringLiteral(
            "Ändere den Stil nicht. Entferne nur Füllwörter und setze Zeichensetzung. Formuliere nichts um.");
    }
    return {};
}

WritingStyle writingStyleFromLegacyFormality(const std::optional<QString> &formality)
{
    return formality == QStringLiteral("casual") ? WritingStyle::locker : WritingStyle::aktenstil;
}
