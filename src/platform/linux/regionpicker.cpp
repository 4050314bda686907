#include "platform/linux/regionpicker.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// One screen's frozen picture with the rubber band drawn over it.
class RegionOverlay : public QWidget
{
public:
    RegionOverlay(QScreen *screen, QPixmap grab, std::function<void(std::optional<QImage>)> done)
        : QWidget(nullptr,
                  Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
        , m_grab(std::move(grab))
        , m_done(std::move(done))
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Drag over any part of the screen"));
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_grab);
        // The screen dimmed, the region clear, with a thin outline.
        const QRect band = selection();
        QRegion dim(rect());
        if (!band.isEmpty())
            dim -= QRegion(band);
        painter.setClipRegion(dim);
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        painter.setClipping(false);
        if (!band.isEmpty()) {
            painter.setPen(QPen(QColor(255, 255, 255, 230), 1));
            painter.drawRect(band.adjusted(0, 0, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_start = m_end = event->position().toPoint();
        m_dragging = true;
        update();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return;
        m_end = event->position().toPoint();
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return;
        m_end = event->position().toPoint();
        m_dragging = false;
        take();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_done(std::nullopt);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            take();
    }

private:
    [[nodiscard]] QRect selection() const { return QRect(m_start, m_end).normalized() & rect(); }

    // A click without a drag selects nothing; the picker keeps waiting.
    void take()
    {
        const QRect band = selection();
        if (band.width() < 3 || band.height() < 3)
            return;
        // Logical points to the grab's device pixels.
        const qreal ratio = m_grab.devicePixelRatio();
        const QRect pixels
            = QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio).toRect() & m_grab.rect();
        QImage image = m_grab.copy(pixels).toImage();
        image.setDevicePixelRatio(1);
        m_done(std::move(image));
    }

    QPixmap m_grab;
    std::function<void(std::optional<QImage>)> m_done;
    QPoint m_start;
    QPoint m_end;
    bool m_dragging = false;
};

QCoro::Task<std::optional<QImage>> RegionPicker::pick()
{
    if (m_picking)
        co_return std::nullopt;
    m_picking = true;
    m_result.reset();
    std::vector<std::unique_ptr<RegionOverlay>> overlays;
    for (QScreen *screen : QGuiApplication::screens()) {
        QPixmap grab = screen->grabWindow(0);
        if (grab.isNull())
            continue;
        overlays.push_back(std::make_unique<RegionOverlay>(
            screen, std::move(grab), [this](std::optional<QImage> image) { finish(std::move(image)); }));
    }
    if (overlays.empty()) {
        m_picking = false;
        co_return std::nullopt;
    }
    for (auto &overlay : overlays)
        overlay->show();
    // The keyboard goes to the overlay under the mouse, so that Escape and Enter reach the picker.
    RegionOverlay *focused = overlays.front().get();
    for (auto &overlay : overlays)
        if (overlay->geometry().contains(QCursor::pos()))
            focused = overlay.get();
    focused->activateWindow();
    focused->raise();
    focused->grabKeyboard();
    co_await qCoro(this, &RegionPicker::finished);
    focused->releaseKeyboard();
    overlays.clear();
    m_picking = false;
    co_return std::move(m_result);
}

void RegionPicker::finish(std::optional<QImage> image)
{
    if (!m_picking || m_finishing)
        return;
    m_finishing = true;
    m_result = std::move(image);
    // Later: the overlay whose event called this is deleted once the pick resumes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_finishing = false;
            Q_EMIT finished();
        },
        Qt::QueuedConnection);
}
