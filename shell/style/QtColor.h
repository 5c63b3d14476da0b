#pragma once

#include "base/Brand.h"

#include <QColor>

// The brand's sRGB colours as the widget layer paints them.
inline QColor toQColor(const Brand::Color &color)
{
    QColor result(color.red, color.green, color.blue);
    result.setAlphaF(float(color.opacity));
    return result;
}
