// A name list the user imports into the dictionary: any bytes give terms of 2 to 60 characters,
// and adding them leaves each term once.
#include "FuzzSupport.h"

#include "app/AppSettings.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "settings/VocabularyTabModel.h"

#include <cstdlib>

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList terms = VocabularyTabModel::terms(VocabularyTabModel::decode(FuzzSupport::bytes(data, size)));
    MemorySettingsDomain domain;
    AppSettings settings(domain);
    settings.addUserTerm(QStringLiteral("Betreuungsgericht"));
    const int added = settings.addUserTerms(terms).added;
    const QStringList dictionary = settings.userDictionary();
    if (added < 0 || dictionary.size() != 1 + added)
        std::abort();
    // Each term once in any letter case, compared as the dictionary's rule says.
    QStringList composed;
    for (const QString &term : dictionary) {
        if (term.isEmpty() || term != term.trimmed())
            std::abort();
        composed << term.normalized(QString::NormalizationForm_C);
    }
    for (qsizetype i = 0; i < composed.size(); ++i) {
        for (qsizetype j = i + 1; j < composed.size(); ++j) {
            if (composed[i].compare(composed[j], Qt::CaseInsensitive) == 0)
                std::abort();
        }
    }
    return 0;
}
