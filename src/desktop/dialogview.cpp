#include "desktop/dialogview.h"

#include <QKeyEvent>
#include <QQuickItem>

DialogView::DialogView(QQmlEngine *engine, Keys keys)
    : QQuickView(engine, nullptr)
    , m_keys(keys)
{
    setFlags(fixedSizeFlags());
    setResizeMode(QQuickView::SizeViewToRootObject);
}

Qt::WindowFlags DialogView::fixedSizeFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void DialogView::fitContent()
{
    QQuickItem *root = rootObject();
    if (!root)
        return;
    fit();
    // The view follows its root already; a new size beyond the old limits would be refused by the window
    // manager, so the limits move first and the size is asked for again.
    connect(root, &QQuickItem::widthChanged, this, &DialogView::fit);
    connect(root, &QQuickItem::heightChanged, this, &DialogView::fit);
}

void DialogView::fit()
{
    const QQuickItem *root = rootObject();
    if (!root)
        return;
    const QSize size = QSizeF(root->width(), root->height()).toSize();
    if (size.isEmpty())
        return;
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
}

void DialogView::keyPressEvent(QKeyEvent *event)
{
    const bool closing = m_keys == Keys::Close
        && (event->matches(QKeySequence::Close)
            || (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier));
    if (!closing) {
        QQuickView::keyPressEvent(event);
        return;
    }
    // The focused control gets the key first (an open list takes its Escape); only a key nothing used closes.
    event->ignore();
    QQuickView::keyPressEvent(event);
    const QQuickItem *focused = activeFocusItem();
    if (!event->isAccepted() || !focused || focused == contentItem()) {
        event->accept();
        close();
    }
}
