#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Screens in the system's order (the first is the primary one) and the pointer.
class Screens
{
public:
    virtual ~Screens() = default;
    [[nodiscard]] virtual QList<QRect> geometries() const = 0;
    // Without panels and docks, in the same order.
    [[nodiscard]] virtual QList<QRect> availableGeometries() const = 0;
    [[nodiscard]] virtual int primary() const = 0;
    [[nodiscard]] virtual QPoint pointer() const = 0;
};
