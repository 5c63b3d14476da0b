#include "program/WindowMakers.h"

// One row per window; a kind without a row is logged as not yet available when opened.
WindowMakers windowMakers()
{
    return {};
}
