#pragma once

#include "base/Brand.h"

#include <QString>
#include <QStringList>

class SettingsDomain;

// The one-time copy of the predecessor's settings into the program's own domain, run at launch
// before the settings store reads it. Guarded by the marker "migratedFromPellwick".
namespace Migration {

// The keys copied, in order; the names are the same in both domains.
const QStringList &copiedKeys();

// Opens the predecessor's domain by name (only read) and copies into `defaults` every listed key
// it holds that `defaults` lacks. True when at least one value was copied.
bool runIfNeeded(SettingsDomain &defaults, const QString &legacyDomain = Brand::legacyBundleIdentifier);

// The same with the predecessor's domain already open; `legacy` is null when it cannot be opened.
bool runIfNeeded(SettingsDomain &defaults, const SettingsDomain *legacy, const QString &legacyDomain);

} // namespace Migration
