#include "shell/panels/SuggestionPanel.h"

SuggestionPanel::SuggestionPanel(std::unique_ptr<QWidget> content) : FloatingPanel(std::move(content), Clicks::accepted)
{
    setObjectName(QStringLiteral("suggestionPanel"));
}
