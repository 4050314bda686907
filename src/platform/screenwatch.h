#pragma once

#include <QObject>
#include <QTimer>

// Tells when the screens change: one attached or removed, the primary one, or the geometry or free area
// of one (a panel appearing). A burst of changes is told once, after it.
class ScreenWatch : public QObject
{
    Q_OBJECT

public:
    explicit ScreenWatch(QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void follow(class QScreen *screen);

    QTimer m_settle;
};
