#include "app/AppSettings.h"

#include "app/MarrowHintSchedule.h"
#include "app/Notifier.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/SettingsDomain.h"

#include <QCollator>
#include <QMetaType>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

namespace Key {
const QString hotkey = QStringLiteral("hotkeyConfig");
const QString hotkeyReadsInputDevices = QStringLiteral("hotkeyReadsInputDevices");
const QString language = QStringLiteral("dictationLanguage");
const QString writingStyle = QStringLiteral("writingStyle");
const QString formality = QStringLiteral("formality");
const QString contextAwareStyle = QStringLiteral("contextAwareStyle");
const QString appProfiles = QStringLiteral("appProfiles");
const QString engine = QStringLiteral("transcriptionEngine");
const QString onDeviceRecognitionOnly = QStringLiteral("onDeviceRecognitionOnly");
const QString playFeedbackSounds = QStringLiteral("playFeedbackSounds");
const QString playStartSound = QStringLiteral("playStartSound");
const QString playStopSound = QStringLiteral("playStopSound");
const QString inputDeviceUID = QStringLiteral("inputDeviceUID");
const QString showLevelMeter = QStringLiteral("showLevelMeter");
const QString maxDictationMinutes = QStringLiteral("maxDictationMinutes");
const QString hasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString cleanupMode = QStringLiteral("cleanupMode");
const QString hasChosenCleanupMode = QStringLiteral("cleanupModeChosen");
const QString userDictionary = QStringLiteral("userDictionary");
const QString contextualLimit = QStringLiteral("contextualLimit");
const QString legalVocabularyEnabled = QStringLiteral("legalVocabularyEnabled");
const QString dictationCommandsEnabled = QStringLiteral("dictationCommandsEnabled");
const QString textBlocks = QStringLiteral("textBlocks");
const QString historyEnabled = QStringLiteral("historyEnabled");
const QString historyRetentionDays = QStringLiteral("historyRetentionDays");
const QString historyKeepAudio = QStringLiteral("historyKeepAudio");
const QString learnFromCorrections = QStringLiteral("learnFromCorrections");
const QString checkForUpdatesAtLaunch = QStringLiteral("checkForUpdatesAtLaunch");
const QString updateLawsAutomatically = QStringLiteral("updateLawsAutomatically");
const QString lawsLastChecked = QStringLiteral("lawsLastChecked");
const QString installedAt = QStringLiteral("installedAt");
const QString marrowHintLastShown = QStringLiteral("marrowHintLastShown");
const QString marrowHintDismissals = QStringLiteral("marrowHintDismissals");
const QString marrowLinkOpened = QStringLiteral("marrowLinkOpened");
} // namespace Key

// A value that cannot be read gives the key's default; the log says which key, not its value,
// which may be the user's own words.
void noteUnreadable(const QString &key, const QString &expected)
{
    DiagnosticsLog::note(LogCategory::settings, QStringLiteral("Einstellung „") + key + QStringLiteral("“ nicht lesbar (erwartet: ")
                                                    + expected + QStringLiteral(") – es gilt der Standardwert."));
}

const QString kBooleanExpected = QStringLiteral("true oder false");
const QString kIntegerExpected = QStringLiteral("eine ganze Zahl");

// A value written into the file by hand has no type tag and reaches us as text: where the key
// holds a boolean or a number, plain "true", "false" or digits are that value.
std::optional<bool> plainBool(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// A whole number that fits: an integer, or a floating-point number without a fraction.
std::optional<qint64> wholeNumber(double x)
{
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15)
        return qint64(x);
    return std::nullopt;
}

std::optional<qint64> plainInteger(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString().trimmed();
    bool ok = false;
    if (const qint64 n = text.toLongLong(&ok); ok)
        return n;
    if (const double x = text.toDouble(&ok); ok)
        return wholeNumber(x);
    return std::nullopt;
}

// Reading "taken when it is a boolean": an integer in a boolean key counts as unreadable.
bool readBool(const SettingsDomain &d, const QString &key, bool fallback, bool noteIfUnreadable = true)
{
    const QVariant v = d.value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (const std::optional<bool> plain = plainBool(v))
        return *plain;
    if (noteIfUnreadable)
        noteUnreadable(key, kBooleanExpected);
    return fallback;
}

// Reading "the boolean, false when absent": the domain's own reading, which takes integers too.
bool readFlag(const SettingsDomain &d, const QString &key)
{
    const QVariant v = d.value(key);
    if (!v.isValid())
        return false;
    if (const std::optional<bool> typed = d.boolean(key))
        return *typed;
    if (const std::optional<bool> plain = plainBool(v))
        return *plain;
    noteUnreadable(key, kBooleanExpected);
    return false;
}

// Reading "taken when it is an integer": a whole floating-point number counts as one.
qint64 readInteger(const SettingsDomain &d, const QString &key, qint64 fallback)
{
    const QVariant v = d.value(key);
    std::optional<qint64> read;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return fallback;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        read = v.toLongLong();
        break;
    case QMetaType::Double:
        read = wholeNumber(v.toDouble());
        break;
    default:
        read = plainInteger(v);
        break;
    }
    if (!read)
        noteUnreadable(key, kIntegerExpected);
    return read.value_or(fallback);
}

// Reading "the integer, 0 when absent": the domain's own reading, which takes booleans too.
qint64 readCount(const SettingsDomain &d, const QString &key)
{
    const QVariant v = d.value(key);
    if (!v.isValid())
        return 0;
    std::optional<qint64> read = d.integer(key);
    if (!read)
        read = plainInteger(v);
    if (!read)
        noteUnreadable(key, kIntegerExpected);
    return read.value_or(0);
}

std::optional<QDateTime> readDate(const SettingsDomain &d, const QString &key)
{
    std::optional<QDateTime> date = d.date(key);
    if (!date && d.contains(key))
        noteUnreadable(key, QStringLiteral("ein Datum"));
    return date;
}

template <typename E>
std::optional<E> readEnum(const SettingsDomain &d, const QString &key)
{
    const std::optional<QString> text = d.string(key);
    std::optional<E> value = text ? fromRawValue<E>(*text) : std::nullopt;
    if (!value && d.contains(key))
        noteUnreadable(key, QStringLiteral("einer der bekannten Werte"));
    return value;
}

std::optional<QByteArray> readJson(const SettingsDomain &d, const QString &key)
{
    std::optional<QByteArray> bytes = d.data(key);
    if (!bytes && d.contains(key))
        noteUnreadable(key, QStringLiteral("JSON-Daten"));
    return bytes;
}

HotkeyConfig readHotkey(const SettingsDomain &d)
{
    if (const auto bytes = readJson(d, Key::hotkey)) {
        if (auto config = HotkeyConfig::fromJson(*bytes))
            return config->withUnchosenComboReplaced();
        noteUnreadable(Key::hotkey, QStringLiteral("ein Hotkey als JSON"));
    }
    return HotkeyConfig::defaultConfig();
}

WritingStyle readWritingStyle(const SettingsDomain &d)
{
    if (const auto style = readEnum<WritingStyle>(d, Key::writingStyle))
        return *style;
    return writingStyleFromLegacyFormality(d.string(Key::formality));
}

QList<AppProfile> readAppProfiles(const SettingsDomain &d)
{
    if (const auto bytes = readJson(d, Key::appProfiles)) {
        if (auto list = AppProfile::decodeList(*bytes))
            return *list;
        noteUnreadable(Key::appProfiles, QStringLiteral("eine Liste von Profilen als JSON"));
    }
    return AppProfile::builtIn();
}

QList<TextBlock> readTextBlocks(const SettingsDomain &d)
{
    if (const auto bytes = readJson(d, Key::textBlocks)) {
        if (auto list = TextBlock::decodeList(*bytes))
            return *list;
        noteUnreadable(Key::textBlocks, QStringLiteral("eine Liste von Textbausteinen als JSON"));
    }
    return TextBlock::builtIn();
}

std::optional<QString> readText(const SettingsDomain &d, const QString &key)
{
    std::optional<QString> text = d.string(key);
    if (!text && d.contains(key))
        noteUnreadable(key, QStringLiteral("ein Text"));
    return text;
}

QStringList readTerms(const SettingsDomain &d, const QString &key)
{
    std::optional<QStringList> list = d.stringList(key);
    if (!list && d.contains(key))
        noteUnreadable(key, QStringLiteral("eine Liste von Wörtern"));
    return list.value_or(QStringList{});
}

TranscriptionEngine readEngine(const SettingsDomain &d)
{
    return d.string(Key::engine) == QStringLiteral("speechAnalyzer") ? TranscriptionEngine::speechAnalyzer
                                                                      : TranscriptionEngine::pocketSphinx;
}

// Read for both sound settings: said once.
bool legacySounds(const SettingsDomain &d, bool noteIfUnreadable)
{
    return readBool(d, Key::playFeedbackSounds, true, noteIfUnreadable);
}

// Two terms are the same term when their composed forms compare equal without regard to case;
// that comparison folds each code point on its own, and so does this key, which a set can hold.
QString caseInsensitiveKey(const QString &term)
{
    const QString composed = term.normalized(QString::NormalizationForm_C);
    QString key;
    key.reserve(composed.size());
    for (const char32_t c : composed.toUcs4())
        key.append(QStringView(QChar::fromUcs4(QChar::toCaseFolded(c))));
    return key;
}

bool equalExactly(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

AppSettings::AppSettings() : AppSettings(openStandardDomain(), nullptr) {}

AppSettings::AppSettings(SettingsDomain &defaults) : AppSettings(nullptr, &defaults) {}

AppSettings::AppSettings(std::unique_ptr<SettingsDomain> owned, SettingsDomain *borrowed)
    : m_ownedDefaults(std::move(owned))
    , m_defaults(borrowed ? *borrowed : *m_ownedDefaults)
    , hotkey(readHotkey(m_defaults), &changed)
    , hotkeyReadsInputDevices(readBool(m_defaults, Key::hotkeyReadsInputDevices, false), &changed)
    , language(readEnum<DictationLanguage>(m_defaults, Key::language).value_or(DictationLanguage::german),
               &changed)
    , writingStyle(readWritingStyle(m_defaults), &changed)
    , contextAwareStyle(readBool(m_defaults, Key::contextAwareStyle, true), &changed)
    , appProfiles(readAppProfiles(m_defaults), &changed)
    , engine(readEngine(m_defaults), &changed)
    , onDeviceRecognitionOnly(readBool(m_defaults, Key::onDeviceRecognitionOnly, true), &changed)
    , playStartSound(readBool(m_defaults, Key::playStartSound, legacySounds(m_defaults, true)), &changed)
    , playStopSound(readBool(m_defaults, Key::playStopSound, legacySounds(m_defaults, false)), &changed)
    , inputDeviceUID(readText(m_defaults, Key::inputDeviceUID), &changed)
    , showLevelMeter(readBool(m_defaults, Key::showLevelMeter, true), &changed)
    , maxDictationMinutes(readInteger(m_defaults, Key::maxDictationMinutes, 15), &changed)
    , hasCompletedOnboarding(readFlag(m_defaults, Key::hasCompletedOnboarding), &changed)
    , cleanupMode(readEnum<CleanupMode>(m_defaults, Key::cleanupMode).value_or(CleanupMode::rules),
                  &changed)
    , hasChosenCleanupMode(readFlag(m_defaults, Key::hasChosenCleanupMode), &changed)
    , userDictionary(readTerms(m_defaults, Key::userDictionary), &changed)
    , contextualLimit(readInteger(m_defaults, Key::contextualLimit, 250), &changed)
    , legalVocabularyEnabled(readBool(m_defaults, Key::legalVocabularyEnabled, true), &changed)
    , dictationCommandsEnabled(readBool(m_defaults, Key::dictationCommandsEnabled, true), &changed)
    , textBlocks(readTextBlocks(m_defaults), &changed)
    , historyEnabled(readBool(m_defaults, Key::historyEnabled, true), &changed)
    , historyRetentionDays(readInteger(m_defaults, Key::historyRetentionDays, 30), &changed)
    , historyKeepAudio(readBool(m_defaults, Key::historyKeepAudio, false), &changed)
    , learnFromCorrections(readBool(m_defaults, Key::learnFromCorrections, false), &changed)
    , checkForUpdatesAtLaunch(readBool(m_defaults, Key::checkForUpdatesAtLaunch, true), &changed)
    , updateLawsAutomatically(readBool(m_defaults, Key::updateLawsAutomatically, true), &changed)
    , lawsLastChecked(readDate(m_defaults, Key::lawsLastChecked), &changed)
    , installedAt(readDate(m_defaults, Key::installedAt), &changed)
    , marrowHintLastShown(readDate(m_defaults, Key::marrowHintLastShown), &changed)
    , marrowHintDismissals(std::max<qint64>(readCount(m_defaults, Key::marrowHintDismissals), 0), &changed)
    , marrowLinkOpened(readFlag(m_defaults, Key::marrowLinkOpened), &changed)
{
    installWriteBack();
}

AppSettings::~AppSettings()
{
    m_writeBack.clear();
    m_defaults.sync();
}

void AppSettings::tellStorageProblems(Notifier &notifier)
{
    const QString category = LogCategory::settings;
    if (const Problem damage = m_defaults.damageFound()) {
        DiagnosticsLog::note(category, damage.reason());
        notifier.post(QStringLiteral("Einstellungen beschädigt"), damage.reason());
    }
    const auto tell = [category, &notifier](const QString &reason) {
        DiagnosticsLog::note(category, reason);
        notifier.post(QStringLiteral("Einstellungen nicht gespeichert"),
                      reason + QStringLiteral(" Geänderte Einstellungen gelten, bis Quillmar endet, und werden gespeichert, "
                                              "sobald es wieder geht."));
    };
    if (const Problem &failed = m_defaults.writeFailure()) {
        tell(failed.reason());
        return;
    }
    m_writeFailureWatch = m_defaults.writeFailed.subscribe(tell);
}

std::unique_ptr<SettingsDomain> AppSettings::openStandardDomain()
{
    return SettingsDomain::openIni(Brand::bundleIdentifier);
}

void AppSettings::installWriteBack()
{
    SettingsDomain &d = m_defaults;
    const auto boolean = [&](Published<bool> &property, const QString &key) {
        m_writeBack.push_back(property.subscribeToChanges([&d, key](const bool &v) { d.setBool(key, v); }));
    };
    const auto integer = [&](Published<qint64> &property, const QString &key) {
        m_writeBack.push_back(property.subscribeToChanges([&d, key](const qint64 &v) { d.setInteger(key, v); }));
    };
    const auto enumeration = [&](auto &property, const QString &key) {
        using E = std::decay_t<decltype(property.get())>;
        m_writeBack.push_back(property.subscribeToChanges([&d, key](const E &v) { d.setString(key, rawValue(v)); }));
    };

    // Registered before anyone else can subscribe, so the key is written before other subscribers run.
    m_writeBack.push_back(hotkey.subscribeToChanges([&d](const HotkeyConfig &v) { d.setData(Key::hotkey, v.toJson()); }));
    boolean(hotkeyReadsInputDevices, Key::hotkeyReadsInputDevices);
    enumeration(language, Key::language);
    enumeration(writingStyle, Key::writingStyle);
    boolean(contextAwareStyle, Key::contextAwareStyle);
    m_writeBack.push_back(appProfiles.subscribeToChanges(
        [&d](const QList<AppProfile> &v) { d.setData(Key::appProfiles, AppProfile::encodeList(v)); }));
    enumeration(engine, Key::engine);
    boolean(onDeviceRecognitionOnly, Key::onDeviceRecognitionOnly);
    boolean(playStartSound, Key::playStartSound);
    boolean(playStopSound, Key::playStopSound);
    m_writeBack.push_back(inputDeviceUID.subscribeToChanges([&d](const std::optional<QString> &v) {
        if (v)
            d.setString(Key::inputDeviceUID, *v);
        else
            d.remove(Key::inputDeviceUID);
    }));
    boolean(showLevelMeter, Key::showLevelMeter);
    integer(maxDictationMinutes, Key::maxDictationMinutes);
    boolean(hasCompletedOnboarding, Key::hasCompletedOnboarding);
    enumeration(cleanupMode, Key::cleanupMode);
    boolean(hasChosenCleanupMode, Key::hasChosenCleanupMode);
    m_writeBack.push_back(userDictionary.subscribeToChanges(
        [&d](const QStringList &v) { d.setStringList(Key::userDictionary, v); }));
    integer(contextualLimit, Key::contextualLimit);
    boolean(legalVocabularyEnabled, Key::legalVocabularyEnabled);
    boolean(dictationCommandsEnabled, Key::dictationCommandsEnabled);
    m_writeBack.push_back(textBlocks.subscribeToChanges(
        [&d](const QList<TextBlock> &v) { d.setData(Key::textBlocks, TextBlock::encodeList(v)); }));
    boolean(historyEnabled, Key::historyEnabled);
    integer(historyRetentionDays, Key::historyRetentionDays);
    boolean(historyKeepAudio, Key::historyKeepAudio);
    boolean(learnFromCorrections, Key::learnFromCorrections);
    boolean(checkForUpdatesAtLaunch, Key::checkForUpdatesAtLaunch);
    boolean(updateLawsAutomatically, Key::updateLawsAutomatically);
}

AppSettings::AddedTerms AppSettings::addUserTerm(const QString &term)
{
    return addUserTerms({term});
}

AppSettings::AddedTerms AppSettings::addUserTerms(const QStringList &terms)
{
    const QStringList &current = userDictionary();
    QSet<QString> present;
    present.reserve(current.size() + std::min<qsizetype>(terms.size(), maximumUserTerms));
    for (const QString &entry : current)
        present.insert(caseInsensitiveKey(entry));
    QStringList grown = current;
    AddedTerms result;
    for (const QString &term : terms) {
        const QString trimmed = term.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString key = caseInsensitiveKey(trimmed);
        if (present.contains(key))
            continue;
        // A dictionary stored larger (by hand, or before the cap) keeps its terms; it only takes no more.
        if (grown.size() >= maximumUserTerms) {
            ++result.refused;
            continue;
        }
        present.insert(key);
        grown.append(trimmed);
    }
    result.added = int(grown.size() - current.size());
    if (result.added == 0)
        return result;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(grown.begin(), grown.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    userDictionary = grown;
    return result;
}

void AppSettings::removeUserTerm(const QString &term)
{
    QStringList kept;
    for (const QString &entry : userDictionary()) {
        if (!equalExactly(entry, term))
            kept.append(entry);
    }
    userDictionary = kept;
}

void AppSettings::removeUserTerms(const QSet<qsizetype> &positions)
{
    QStringList kept;
    const QStringList &current = userDictionary();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!positions.contains(i))
            kept.append(current.at(i));
    }
    userDictionary = kept;
}

void AppSettings::recordLaunch(const QDateTime &now)
{
    if (installedAt())
        return;
    installedAt = now;
    m_defaults.setDate(Key::installedAt, now);
}

void AppSettings::recordLawCheck(const QDateTime &now)
{
    lawsLastChecked = now;
    m_defaults.setDate(Key::lawsLastChecked, now);
}

bool AppSettings::marrowHintIsDue(const QDateTime &now) const
{
    return MarrowHintSchedule::isDue(now, installedAt(), marrowHintLastShown(), marrowHintDismissals(),
                                     marrowLinkOpened());
}

void AppSettings::markMarrowHintShown(const QDateTime &now)
{
    marrowHintLastShown = now;
    m_defaults.setDate(Key::marrowHintLastShown, now);
}

void AppSettings::recordMarrowHintDismissal()
{
    // The user can edit the file: a count at its limit stays there.
    if (marrowHintDismissals() < std::numeric_limits<qint64>::max())
        marrowHintDismissals = marrowHintDismissals() + 1;
    m_defaults.setInteger(Key::marrowHintDismissals, marrowHintDismissals());
}

void AppSettings::recordMarrowLinkOpened()
{
    marrowLinkOpened = true;
    marrowHintDismissals = 0;
    m_defaults.setBool(Key::marrowLinkOpened, true);
    m_defaults.setInteger(Key::marrowHintDismissals, 0);
}
