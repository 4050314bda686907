#pragma once

#include "platform/screens.h"

// Screens and the pointer as Qt sees them.
class QtScreens : public Screens
{
public:
    [[nodiscard]] QList<QRect> geometries() const override;
    [[nodiscard]] QList<QRect> availableGeometries() const override;
    [[nodiscard]] int primary() const override;
    [[nodiscard]] QPoint pointer() const override;
};
