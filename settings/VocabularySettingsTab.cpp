#include "settings/VocabularySettingsTab.h"

#include "app/AppSettings.h"
#include "settings/FormPage.h"
#include "settings/ListPage.h"
#include "settings/SettingsBinding.h"
#include "settings/VocabularyTabModel.h"
#include "settings/WrappingCheckBox.h"
#include "speech/VocabularyProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
constexpr int kStepperWidth = 130;
constexpr int kMinimumListHeight = 120;

// The list asks only for its minimum and takes whatever height is left: asking for Qt's default
// would push the page past the window and the last note under the footer.
class DictionaryList final : public QListWidget {
public:
    using QListWidget::QListWidget;
    QSize sizeHint() const override { return {QListWidget::sizeHint().width(), kMinimumListHeight}; }
};

} // namespace

VocabularySettingsTab::VocabularySettingsTab(AppSettings &settings, VocabularyProvider &vocabulary, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    QVBoxLayout *layout = ListPage::makeLayout(this, ListPage::vocabularyFrame);

    // Its text is long: it wraps where a large font leaves the page narrow.
    auto *legal = new WrappingCheckBox(QStringLiteral("Fachwortschatz aus BGB und FamFG an die Erkennung übergeben"), this);
    legal->setObjectName(QStringLiteral("legalVocabularyEnabled"));
    layout->addWidget(legal);

    auto *limitRow = new QHBoxLayout;
    auto *limitLabel = new QLabel(QStringLiteral("Übergebene Begriffe"), this);
    auto *limit = new QSpinBox(this);
    limit->setObjectName(QStringLiteral("contextualLimit"));
    limit->setAccessibleName(limitLabel->text());
    limit->setRange(VocabularyTabModel::minimumLimit, VocabularyTabModel::maximumLimit);
    limit->setSingleStep(VocabularyTabModel::limitStep);
    limit->setFixedWidth(kStepperWidth);
    limit->setAlignment(Qt::AlignRight);
    // A stepper: only the arrows (and the arrow keys) move it, always by a whole step.
    limit->findChild<QLineEdit *>()->setReadOnly(true);
    limitLabel->setBuddy(limit);
    limitRow->addWidget(limitLabel);
    limitRow->addStretch(1);
    limitRow->addWidget(limit);
    layout->addLayout(limitRow);

    auto *counts = FormPage::caption(QString(), QStringLiteral("vocabularyCounts"));
    layout->addWidget(counts);
    ListPage::addDivider(layout);
    ListPage::addHeadline(layout, QStringLiteral("Eigenes Wörterbuch"));
    layout->addWidget(FormPage::caption(VocabularyTabModel::dictionaryNote, QStringLiteral("dictionaryNote")));

    auto *addRow = new QHBoxLayout;
    m_newTerm = new QLineEdit(this);
    m_newTerm->setObjectName(QStringLiteral("newTerm"));
    m_newTerm->setPlaceholderText(QStringLiteral("Begriff hinzufügen"));
    m_add = new QPushButton(QStringLiteral("Hinzufügen"), this);
    m_add->setObjectName(QStringLiteral("addTerm"));
    addRow->addWidget(m_newTerm, 1);
    addRow->addWidget(m_add);
    layout->addLayout(addRow);

    m_list = new DictionaryList(this);
    m_list->setObjectName(QStringLiteral("dictionaryList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumHeight(kMinimumListHeight);
    layout->addWidget(m_list, 1);

    auto *listRow = new QHBoxLayout;
    m_remove = new QPushButton(QStringLiteral("Entfernen"), this);
    m_remove->setObjectName(QStringLiteral("removeTerms"));
    m_import = new QPushButton(QStringLiteral("Liste importieren…"), this);
    m_import->setObjectName(QStringLiteral("importList"));
    m_count = FormPage::caption(QString(), QStringLiteral("dictionaryCount"));
    m_count->setWordWrap(false);
    listRow->addWidget(m_remove);
    listRow->addWidget(m_import);
    listRow->addStretch(1);
    listRow->addWidget(m_count);
    layout->addLayout(listRow);
    // Shown only while the full dictionary refused terms, or after a list that was not read.
    m_note = FormPage::caption(QString(), QStringLiteral("dictionaryFullNote"));
    m_note->setVisible(false);
    layout->addWidget(m_note);
    layout->addWidget(FormPage::caption(VocabularyTabModel::importNote, QStringLiteral("importNote")));

    connect(m_newTerm, &QLineEdit::textChanged, this,
            [this](const QString &typed) { m_add->setEnabled(VocabularyTabModel::canAdd(typed)); });
    connect(m_newTerm, &QLineEdit::returnPressed, this, &VocabularySettingsTab::addTerm);
    connect(m_add, &QPushButton::clicked, this, &VocabularySettingsTab::addTerm);
    connect(m_remove, &QPushButton::clicked, this, &VocabularySettingsTab::removeSelected);
    connect(m_import, &QPushButton::clicked, this, &VocabularySettingsTab::chooseFile);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_rebuilding)
            return;
        m_selection.clear();
        for (const QListWidgetItem *item : m_list->selectedItems())
            m_selection.insert(item->text());
        m_remove->setEnabled(!m_selection.isEmpty());
    });
    connect(limit, &QSpinBox::valueChanged, this, [this](int value) { m_settings.contextualLimit = qint64(value); });

    m_add->setEnabled(false);
    m_remove->setEnabled(false);
    m_bindings.push_back(SettingsBinding::toggle(legal, m_settings.legalVocabularyEnabled));
    m_bindings.push_back(m_settings.contextualLimit.subscribe([limit](qint64 value) {
        const QSignalBlocker quiet(limit);
        limit->setValue(int(std::clamp<qint64>(value, VocabularyTabModel::minimumLimit, VocabularyTabModel::maximumLimit)));
    }));
    m_bindings.push_back(m_settings.userDictionary.subscribe([this](const QStringList &) { showDictionary(); }));
    // What becomes of the terms depends on the engine chosen in the Transcription tab.
    m_bindings.push_back(m_settings.engine.subscribe(
        [counts, total = vocabulary.totalTerms(), candidates = vocabulary.contextualCandidates()](TranscriptionEngine engine) {
            counts->setText(VocabularyTabModel::countsNote(total, candidates, engine));
        }));
}

void VocabularySettingsTab::showDictionary()
{
    m_rebuilding = true;
    m_list->clear();
    for (const QString &term : m_settings.userDictionary()) {
        auto *item = new QListWidgetItem(term, m_list);
        item->setSelected(m_selection.contains(term));
    }
    m_rebuilding = false;
    m_count->setText(VocabularyTabModel::dictionaryCount(m_settings.userDictionary().size()));
}

void VocabularySettingsTab::addTerm()
{
    // The store trims and refuses an empty or present term; the field empties either way.
    const AppSettings::AddedTerms result = m_settings.addUserTerm(m_newTerm->text());
    showNote(result.refused > 0 ? VocabularyTabModel::dictionaryFull() : QString());
    m_newTerm->clear();
}

void VocabularySettingsTab::removeSelected()
{
    const QSet<QString> chosen = m_selection;
    m_selection.clear();
    m_remove->setEnabled(false);
    for (const QString &term : chosen)
        m_settings.removeUserTerm(term);
    showNote(QString());
    showDictionary();
}

void VocabularySettingsTab::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Namensliste auswählen"), QString(),
        QStringLiteral("CSV- und Textdateien (*.csv *.txt *.text *.tsv);;Alle Dateien (*)"));
    if (!path.isEmpty())
        importFile(path);
}

void VocabularySettingsTab::importFile(const QString &path)
{
    if (isImporting())
        return;
    // A list of thousands of names takes a while to read: on a pool thread, the tab busy meanwhile.
    m_import->setEnabled(false);
    setCursor(Qt::BusyCursor);
    m_reading = new QFutureWatcher<std::variant<QStringList, QString>>(this);
    connect(m_reading, &QFutureWatcherBase::finished, this, [this, path] {
        const std::variant<QStringList, QString> found = m_reading->result();
        m_reading->deleteLater();
        m_reading = nullptr;
        std::optional<int> added;
        if (const QStringList *terms = std::get_if<QStringList>(&found)) {
            const AppSettings::AddedTerms result = VocabularyTabModel::addTerms(m_settings, *terms, path);
            added = result.added;
            showNote(result.refused > 0 ? VocabularyTabModel::importCut(result.added) : QString());
        } else {
            QApplication::beep();
            showNote(std::get<QString>(found));
        }
        unsetCursor();
        m_import->setEnabled(true);
        emit importFinished(added);
    });
    m_reading->setFuture(QtConcurrent::run([path] { return VocabularyTabModel::readTerms(path); }));
}

void VocabularySettingsTab::showNote(const QString &message)
{
    m_note->setText(message);
    m_note->setVisible(!message.isEmpty());
}

bool VocabularySettingsTab::isImporting() const
{
    return m_reading != nullptr;
}
