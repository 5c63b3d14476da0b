#include "text/EnhancementCoordinator.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Error.h"
#include "platform/services/LanguageModel.h"
#include "text/LocalModelEnhancer.h"
#include "text/RuleBasedEnhancer.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

QCoro::Task<EnhancementOutcome> EnhancementCoordinator::run(QString text, std::optional<WritingStyle> style) const
{
    const CleanupMode mode = m_settings.cleanupMode;
    const WritingStyle chosen = style.value_or(m_settings.writingStyle);
    const DictationLanguage language = m_settings.language;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return EnhancementOutcome{QString(), EnhancementOutcome::rawEngine(), std::nullopt};
    switch (mode) {
    case CleanupMode::local: {
        // Tasks are made outside the co_await: GCC 12 destroys temporaries of a co_await
        // expression twice.
        QCoro::Task<EnhancementOutcome> local =
            runLocal(RuleBasedEnhancer::guardedSpokenPunctuation(trimmed), chosen, language);
        const EnhancementOutcome outcome = co_await std::move(local);
        co_return outcome;
    }
    case CleanupMode::rules:
        co_return EnhancementOutcome{trimmed, EnhancementOutcome::rulesEngine(), std::nullopt};
    case CleanupMode::none:
        break;
    }
    co_return EnhancementOutcome{trimmed, EnhancementOutcome::rawEngine(), std::nullopt};
}

QCoro::Task<EnhancementOutcome> EnhancementCoordinator::runLocal(QString text, WritingStyle style,
                                                                 DictationLanguage language) const
{
    // The look at the server that the dictation's start began may still run (a busy machine asks
    // twice): its answer is waited for, within a bound, rather than taking the last one.
    if (m_model.isProbing()) {
        QTimer wake;
        wake.setSingleShot(true);
        const Subscription heard = m_model.probed.subscribe([&wake] { wake.start(0); });
        wake.start(probeWait);
        co_await wake;
    }
    LocalModelEnhancer enhancer(m_model);
    const LocalModelAvailability availability = enhancer.availability();
    if (!availability.isAvailable()) {
        QCoro::Task<EnhancementOutcome> rules = runRuleBased(text, style, language, availability.explanation());
        const EnhancementOutcome outcome = co_await std::move(rules);
        co_return outcome;
    }

    // The engine is named after the model asked, even should a probe meanwhile find another.
    const QString modelName = m_model.modelName();
    QString failure;
    try {
        QCoro::Task<QString> request = enhancer.enhance(text, language, style);
        const QString result = co_await std::move(request);
        co_return EnhancementOutcome{result.isEmpty() ? text : result, EnhancementOutcome::localEngine(modelName),
                                     std::nullopt};
    } catch (const QuillmarError &error) {
        failure = error.errorDescription();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // co_await is not allowed inside a handler, so the fallback runs after it.
    DiagnosticsLog::note(LogCategory::cleanup, QStringLiteral("Lokales Modell fehlgeschlagen: ") + failure);
    QCoro::Task<EnhancementOutcome> rules =
        runRuleBased(text, style, language, QStringLiteral("Lokales Modell meldete: ") + failure);
    const EnhancementOutcome outcome = co_await std::move(rules);
    co_return outcome;
}

QCoro::Task<EnhancementOutcome> EnhancementCoordinator::runRuleBased(QString text, WritingStyle style,
                                                                     DictationLanguage language, QString reason) const
{
    RuleBasedEnhancer enhancer;
    QString failure;
    try {
        QCoro::Task<QString> cleanUp = enhancer.enhance(text, language, style);
        const QString result = co_await std::move(cleanUp);
        co_return EnhancementOutcome{result.isEmpty() ? text : result, EnhancementOutcome::rulesFallbackEngine(),
                                     reason};
    } catch (const QuillmarError &error) {
        failure = error.errorDescription();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    co_return EnhancementOutcome{text, EnhancementOutcome::rawEngine(), failure};
}

QString EnhancementCoordinator::effectiveDescription(CleanupMode mode, const LanguageModel &model)
{
    switch (mode) {
    case CleanupMode::rules:
        return QStringLiteral("Regelbasiert, ohne Modell. Der Text steht sofort nach dem Loslassen – keine Wartezeit.");
    case CleanupMode::none:
        return QStringLiteral("Keine Bereinigung – das Transkript wird unverändert eingefügt.");
    case CleanupMode::local:
        break;
    }
    const LocalModelAvailability availability = LocalModelEnhancer::availability(model);
    if (availability.isAvailable())
        return QStringLiteral("Lokales Modell ") + model.modelName() + QStringLiteral(" – auf diesem Rechner gerechnet.");
    return availability.explanation() + QStringLiteral(" Es wird regelbasiert bereinigt.");
}
