#pragma once

#include <QPoint>

#include <optional>

// Counts the clicks of a multiple click, as the desktop's toolkits do: a press soon after the last one and
// close to it adds one (a double click, a triple click); any other press starts again at 1.
class ClickCounter
{
public:
    // `interval` in the desktop's milliseconds, `distance` in pixels along each axis.
    ClickCounter(int interval, int distance);

    // The count the press at `position` and `time` makes.
    int press(QPoint position, quint32 time);
    [[nodiscard]] int count() const { return m_count; }

private:
    int m_interval;
    int m_distance;
    int m_count = 0;
    std::optional<std::pair<QPoint, quint32>> m_last;
};
