#include "speech/StreamingTranscriber.h"

QString recognizerLocaleIdentifier(const QLocale &locale)
{
    // bcp47Name() drops a default territory ("de" for de_DE); the recognizers want both parts.
    QString name = locale.name();
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}
