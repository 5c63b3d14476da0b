#pragma once

#include "platform/core/EnumTable.h"

// The state of one permission, as the onboarding and the settings show it.
enum class PermissionState { granted, denied, notDetermined };

inline bool isGranted(PermissionState state)
{
    return state == PermissionState::granted;
}

// The names the diagnostics report writes.
template <>
struct RawValueTable<PermissionState> {
    static constexpr std::array<std::pair<PermissionState, const char *>, 3> entries{{
        {PermissionState::granted, "granted"},
        {PermissionState::denied, "denied"},
        {PermissionState::notDetermined, "notDetermined"},
    }};
};
