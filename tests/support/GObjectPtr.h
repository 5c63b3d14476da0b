#pragma once

#include <glib-object.h>

#include <memory>

// A GObject reference (AT-SPI accessibles, their interfaces) dropped when the pointer goes.
struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
