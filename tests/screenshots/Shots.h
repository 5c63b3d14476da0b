#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// One picture for `make screenshots`: a widget made in a given state, rendered to <name>.png.
struct Shot {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Each file of this folder adds its views' shots from a static initialiser.
std::vector<Shot> &allShots();

struct ShotRegistration {
    explicit ShotRegistration(std::vector<Shot> shots)
    {
        for (Shot &shot : shots)
            allShots().push_back(std::move(shot));
    }
};
