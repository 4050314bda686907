#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>

#include <optional>

class RegionOverlay;

// The own region picker: every screen is grabbed and shown frozen in a full-screen window of its own, the
// user drags a rectangle on one of them (Escape cancels; releasing the mouse or Enter takes it), and the
// region is cut from the grab at the screen's full pixel density.
class RegionPicker : public QObject
{
    Q_OBJECT

public:
    // The chosen region, or nothing when the user cancelled; also nothing when no screen could be grabbed.
    [[nodiscard]] QCoro::Task<std::optional<QImage>> pick();
    // Whether a pick is going on.
    [[nodiscard]] bool isPicking() const { return m_picking; }

Q_SIGNALS:
    void finished();

private:
    void finish(std::optional<QImage> image);

    bool m_picking = false;
    bool m_finishing = false;
    std::optional<QImage> m_result;
};
