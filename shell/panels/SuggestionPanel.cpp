#include "shell/panels/SuggestionPanel.h"

SuggestionPanel::SuggestionPanel(std::unique_ptr<QWidget> content, std::unique_ptr<PanelSurface> surface)
    : FloatingPanel(std::move(content), Clicks::accepted, std::move(surface))
{
    setObjectName(QStringLiteral("suggestionPanel"));
}
