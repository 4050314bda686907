#include "platform/linux/waylandprimary.h"

#include "core/log.h"
#include "platform/linux/waylanddatacontrol.h"
#include "platform/log.h"

using namespace std::chrono_literals;

WaylandPrimary::WaylandPrimary(WaylandDataControl &control)
    : m_control(control)
{ }

QCoro::Task<std::optional<QString>> WaylandPrimary::text()
{
    const bool available = co_await m_control.ready();
    if (!available || !m_control.hasPrimary())
        co_return std::nullopt;
    co_return co_await m_control.readText(WaylandDataControl::Selection::Primary, 5s);
}

void WaylandPrimary::setText(const QString &text)
{
    Log::detach(m_control.set(WaylandDataControl::Selection::Primary, WaylandDataControl::textContent(text)),
                "Setting the primary selection", lcPlatform());
}

quint64 WaylandPrimary::changeCount() const
{
    return m_control.changeCount(WaylandDataControl::Selection::Primary);
}

std::optional<QList<qint64>> WaylandPrimary::readers() const
{
    if (!m_control.hasPrimary())
        return std::nullopt;
    return QList<qint64>(m_control.fetches(WaylandDataControl::Selection::Primary), 0);
}
