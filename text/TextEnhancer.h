#pragma once

#include "base/SettingEnums.h"
#include "text/WritingStyle.h"

#include <QCoro/QCoroTask>
#include <QString>

// A clean-up of dictated text. May throw a QuillmarError; callers then keep the text as it was.
class TextEnhancer {
public:
    virtual ~TextEnhancer() = default;
    virtual QCoro::Task<QString> enhance(QString text, DictationLanguage language, WritingStyle style) = 0;
};
