#pragma once

// Finding another program's accessibles in the AT-SPI tree, as a screen reader does. Header only,
// for desktop tests.

#include "platform/linux/atspi/GObjectPtr.h"

#include <QString>
#include <QtGlobal>

#include <atspi/atspi.h>

#include <vector>

namespace AtspiSearch {

using Accessible = GObjectPtr<AtspiAccessible>;

inline QString nameOf(AtspiAccessible *accessible)
{
    gchar *name = atspi_accessible_get_name(accessible, nullptr);
    const QString result = name ? QString::fromUtf8(name) : QString();
    g_free(name);
    return result;
}

// The first accessible below the root with that role and name, searched breadth first.
inline Accessible findDescendant(AtspiAccessible *root, AtspiRole role, const QString &name)
{
    std::vector<Accessible> pending;
    pending.emplace_back(ATSPI_ACCESSIBLE(g_object_ref(root)));
    for (std::size_t i = 0; i < pending.size() && i < 4000; ++i) {
        AtspiAccessible *node = pending[i].get();
        if (atspi_accessible_get_role(node, nullptr) == role && nameOf(node) == name)
            return Accessible(ATSPI_ACCESSIBLE(g_object_ref(node)));
        const gint children = atspi_accessible_get_child_count(node, nullptr);
        for (gint c = 0; c < children; ++c) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, c, nullptr))
                pending.emplace_back(child);
        }
    }
    return {};
}

// A program's accessible application, found by its process id.
inline Accessible applicationOf(qint64 pid)
{
    Accessible desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        Accessible app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (app && qint64(atspi_accessible_get_process_id(app.get(), nullptr)) == pid)
            return app;
    }
    return {};
}

} // namespace AtspiSearch
