#include "settings/ProfilesTabModel.h"

#include "base/Brand.h"
#include "settings/DesktopEntryName.h"

namespace ProfilesTabModel {

QList<PickerOption<WritingStyle>> styleOptions()
{
    return enumOptions<WritingStyle>();
}

AppProfile row(const QList<AppProfile> &profiles, const AppProfile &shown)
{
    for (const AppProfile &profile : profiles) {
        if (profile.id() == shown.id())
            return profile;
    }
    return shown;
}

std::optional<QList<AppProfile>> writingRow(const QList<AppProfile> &profiles, const QString &rowId,
                                            const AppProfile &value)
{
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        if (profiles[i].id() == rowId) {
            QList<AppProfile> written = profiles;
            written[i] = value;
            return written;
        }
    }
    return std::nullopt;
}

std::optional<QList<AppProfile>> adding(const QList<AppProfile> &profiles, const std::optional<RunningApplication> &app,
                                        WritingStyle generalStyle)
{
    if (!app || !app->bundleIdentifier || app->bundleIdentifier->isEmpty())
        return std::nullopt;
    const QString &id = *app->bundleIdentifier;
    if (id == Brand::bundleIdentifier)
        return std::nullopt;
    for (const AppProfile &profile : profiles) {
        if (profile.id() == id)
            return std::nullopt;
    }
    const QString name = app->localizedName && !app->localizedName->isEmpty() ? *app->localizedName : id;
    QList<AppProfile> added = profiles;
    added.append(AppProfile{id, name, generalStyle, true});
    return added;
}

QList<AppProfile> removing(const QList<AppProfile> &profiles, const std::optional<QString> &selection)
{
    QList<AppProfile> kept;
    for (const AppProfile &profile : profiles) {
        if (!selection || profile.id() != *selection)
            kept.append(profile);
    }
    return kept;
}

QString shownName(const AppProfile &profile)
{
    return DesktopEntryName::of(profile.bundleIdentifier).value_or(profile.appName);
}

} // namespace ProfilesTabModel
