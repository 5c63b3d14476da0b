#include "text/EffectiveStyle.h"

EffectiveStyle EffectiveStyle::resolve(const DictationContext &context, const QList<AppProfile> &profiles,
                                       WritingStyle fallbackStyle, bool fallbackPolish)
{
    if (wantsRawText(context.field))
        return {WritingStyle::neutral, false, displayName(context.field) + QStringLiteral(" – roh und schnell"), true};
    if (context.bundleIdentifier) {
        for (const AppProfile &profile : profiles) {
            if (profile.bundleIdentifier == *context.bundleIdentifier)
                return {profile.style, profile.polishEnabled, QStringLiteral("Profil ") + profile.appName, false};
        }
    }
    return {fallbackStyle, fallbackPolish, QStringLiteral("allgemeine Einstellung"), false};
}
