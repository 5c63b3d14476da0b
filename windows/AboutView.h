#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class Workspace;

// What the About window says.
namespace AboutContent {

// "Version 1.4 (27)"; the build is left out when it is missing or equal to the version, and a
// missing version reads 1.0.
QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build);
// The program's own version and build: the application version and the build number the build set.
QString versionText();
QString creditLine();
// The maker's bare web host, the link's label.
QString hostName();

} // namespace AboutContent

// The About window's content: the hero header, the version, the maker's credit line and a link to
// the maker's web site, on the night colour.
class AboutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 400;

    // The workspace must outlive the view.
    explicit AboutView(Workspace &workspace, QWidget *parent = nullptr);
};
