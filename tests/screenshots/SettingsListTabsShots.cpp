#include "Shots.h"

#include "settings/SettingsFixture.h"

#include "settings/SettingsView.h"

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {

using Stage = LegalUpdateService::Stage;

SettingsFixture &newFixture()
{
    static std::vector<std::unique_ptr<SettingsFixture>> fixtures;
    fixtures.push_back(std::make_unique<SettingsFixture>());
    return *fixtures.back();
}

// The window at one section, shown so that a selection can be made in it.
Shot shot(const char *name, SettingsSection section, std::function<void(SettingsFixture &)> prepare = {},
          std::function<void(QWidget &)> afterShown = {})
{
    return {QString::fromUtf8(name), [section, prepare, afterShown] {
                SettingsFixture &fixture = newFixture();
                if (prepare)
                    prepare(fixture);
                auto view = std::make_unique<SettingsView>(fixture.services(), section);
                view->setFixedSize(800, 580);
                if (afterShown) {
                    view->show();
                    afterShown(*view);
                }
                return std::unique_ptr<QWidget>(std::move(view));
            }};
}

void withTerms(SettingsFixture &f)
{
    for (const char *term : {"Amtsgericht Köln", "Betreuungsbehörde Bonn", "Dr. Maier", "Heim Sonnenhof", "Pflegedienst Abendrot"})
        f.settings.addUserTerm(QString::fromUtf8(term));
}

void checkedBefore(SettingsFixture &f)
{
    f.settings.recordLawCheck(QDateTime(QDate(2026, 11, 30), QTime(8, 15)));
}

const ShotRegistration shots({
    shot("settings-profiles", SettingsSection::profiles),
    shot("settings-profiles-selected", SettingsSection::profiles, {},
         [](QWidget &view) {
             if (auto *table = view.findChild<QTableView *>(QStringLiteral("profilesTable")))
                 table->selectRow(2);
         }),
    // "Vordergrund-Programm hinzufügen" for a program listed already: its row is selected and shown.
    shot("settings-profiles-added-listed", SettingsSection::profiles,
         [](SettingsFixture &f) {
             const AppProfile last = AppProfile::builtIn().last();
             f.workspace.lastOther = RunningApplication{4242, last.appName, last.bundleIdentifier};
         },
         [](QWidget &view) {
             if (auto *add = view.findChild<QPushButton *>(QStringLiteral("addFrontmost")))
                 add->click();
         }),
    shot("settings-profiles-empty", SettingsSection::profiles,
         [](SettingsFixture &f) { f.settings.appProfiles = QList<AppProfile>(); }),
    shot("settings-blocks", SettingsSection::blocks),
    shot("settings-blocks-selected", SettingsSection::blocks, {},
         [](QWidget &view) {
             if (auto *list = view.findChild<QListView *>(QStringLiteral("blockList")))
                 list->setCurrentIndex(list->model()->index(2, 0));
         }),
    shot("settings-vocabulary", SettingsSection::vocabulary, withTerms,
         [](QWidget &view) {
             if (auto *list = view.findChild<QListWidget *>(QStringLiteral("dictionaryList"))) {
                 list->item(1)->setSelected(true);
                 list->item(3)->setSelected(true);
             }
         }),
    shot("settings-vocabulary-empty", SettingsSection::vocabulary),
    // The dictionary at its limit: a typed term is refused with the reason.
    shot("settings-vocabulary-full", SettingsSection::vocabulary,
         [](SettingsFixture &f) {
             QStringList full;
             for (qsizetype i = 0; i < AppSettings::maximumUserTerms; ++i)
                 full << QStringLiteral("Klient %1").arg(i, 4, 10, QLatin1Char('0'));
             f.settings.userDictionary = full;
         },
         [](QWidget &view) {
             if (auto *field = view.findChild<QLineEdit *>(QStringLiteral("newTerm"))) {
                 field->setText(QStringLiteral("Amtsgericht Pankow"));
                 emit field->returnPressed();
             }
         }),
    shot("settings-laws", SettingsSection::laws),
    shot("settings-laws-downloading", SettingsSection::laws,
         [](SettingsFixture &f) {
             checkedBefore(f);
             f.legalUpdates.stage = Stage::downloading(QStringLiteral("FamFG"), 1, 3);
         }),
    shot("settings-laws-updated", SettingsSection::laws,
         [](SettingsFixture &f) {
             checkedBefore(f);
             f.legalUpdates.stage = Stage::updated({QStringLiteral("BGB"), QStringLiteral("FamFG")});
         }),
    shot("settings-laws-up-to-date", SettingsSection::laws,
         [](SettingsFixture &f) {
             checkedBefore(f);
             f.legalUpdates.stage = Stage::upToDate();
         }),
    // Built without the law documents: every law listed, none of them with sections yet.
    shot("settings-laws-empty-corpus", SettingsSection::laws,
         [](SettingsFixture &f) {
             QList<LegalManifestEntry> laws = f.legalUpdates.laws();
             for (LegalManifestEntry &law : laws) {
                 law.sectionCount = 0;
                 law.builddate.clear();
                 law.stand.clear();
             }
             f.legalUpdates.laws = laws;
         }),
    shot("settings-laws-failed", SettingsSection::laws,
         [](SettingsFixture &f) { f.legalUpdates.stage = Stage::failed(QStringLiteral("Das Gesetzesportal war nicht erreichbar: Keine Netzverbindung.")); }),
});

} // namespace
