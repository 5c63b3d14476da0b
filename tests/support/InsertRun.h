#pragma once

#include "platform/core/Error.h"
#include "system/TextInserter.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// One TextInserter::insert() run by a test: its outcome or its German error, and whether it ended.
struct InsertRun {
    std::optional<TextInserter::Outcome> outcome;
    std::optional<QString> error;
    bool done = false;
};

// Runs the insertion to its end; the test waits for run->done.
inline QCoro::Task<> runInsert(TextInserter *inserter, QString text, std::shared_ptr<InsertRun> run,
                               double restoreDelay = TextInserter::defaultRestoreDelay)
{
    try {
        run->outcome = co_await inserter->insert(std::move(text), restoreDelay);
    } catch (const QuillmarError &error) {
        run->error = error.errorDescription();
    }
    run->done = true;
}
