#pragma once

#include <memory>

// A Wayland proxy (or any C object of libwayland and xkbcommon) with the one function that ends
// it; that function names the type, so a header can declare a member without the C headers.
//
//     WaylandProxy<wl_seat, wl_seat_destroy> m_seat;
template <typename T, auto Destroy>
struct WaylandProxyDeleter {
    void operator()(T *object) const
    {
        if (object)
            Destroy(object);
    }
};

template <typename T, auto Destroy>
using WaylandProxy = std::unique_ptr<T, WaylandProxyDeleter<T, Destroy>>;
