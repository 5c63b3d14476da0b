#pragma once

#include <glib-object.h>

#include <memory>

// A GObject reference (AT-SPI accessibles, their interfaces) dropped when the pointer goes. For the
// AT-SPI backend's sources and the desktop tests that talk to AT-SPI; never included by a header
// that a subsystem sees.
struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
