#include "text/DictationContext.h"

QString displayName(DictationContext::FieldKind kind)
{
    using K = DictationContext::FieldKind;
    switch (kind) {
    case K::unknown:
        return QStringLiteral("unbekannt");
    case K::singleLine:
        return QStringLiteral("einzeiliges Feld");
    case K::multiLine:
        return QStringLiteral("Textbereich");
    case K::search:
        return QStringLiteral("Suchfeld");
    case K::secure:
        return QStringLiteral("Passwortfeld");
    }
    return {};
}

bool wantsRawText(DictationContext::FieldKind kind)
{
    return kind == DictationContext::FieldKind::search;
}

QString DictationContext::summary() const
{
    return appName + QStringLiteral(" [") + bundleIdentifier.value_or(QStringLiteral("ohne Kennung"))
        + QStringLiteral("] · ") + displayName(field);
}
