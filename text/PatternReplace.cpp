#include "text/PatternReplace.h"

namespace PatternReplace {

QRegularExpression compile(const QString &pattern, bool caseInsensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

namespace {

QString expandTemplate(const QString &replacementTemplate, const QRegularExpressionMatch &match)
{
    QString out;
    for (qsizetype i = 0; i < replacementTemplate.size(); ++i) {
        const QChar c = replacementTemplate.at(i);
        if (c == u'$' && i + 1 < replacementTemplate.size() && replacementTemplate.at(i + 1).isDigit()) {
            out += match.captured(replacementTemplate.at(i + 1).digitValue());
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString replaceAll(const QString &text, const QRegularExpression &re, const QString &replacementTemplate)
{
    return replaceAll(text, re, [&](const QRegularExpressionMatch &m) -> std::optional<QString> {
        return expandTemplate(replacementTemplate, m);
    });
}

QString replaceAll(const QString &text, const QRegularExpression &re,
                   const std::function<std::optional<QString>(const QRegularExpressionMatch &)> &transform)
{
    if (!re.isValid())
        return text;
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<QString> replacement = transform(m);
        if (!replacement)
            continue;
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        out += *replacement;
        copied = m.capturedEnd();
    }
    if (copied == 0 && out.isEmpty())
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace PatternReplace
