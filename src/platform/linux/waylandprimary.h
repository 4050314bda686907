#pragma once

#include "platform/primaryselection.h"

class WaylandDataControl;

// The primary selection on Wayland, through the compositor's data control; nothing where it offers none. Wayland
// does not say which process holds it.
class WaylandPrimary : public PrimarySelection
{
public:
    explicit WaylandPrimary(WaylandDataControl &control);

    [[nodiscard]] std::optional<qint64> ownerPid() const override { return std::nullopt; }
    [[nodiscard]] QCoro::Task<std::optional<QString>> text() override;
    void setText(const QString &text) override;
    [[nodiscard]] quint64 changeCount() const override;
    [[nodiscard]] std::optional<QList<qint64>> readers() const override;

private:
    WaylandDataControl &m_control;
};
