#include "desktop/maskedtextaccessible.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// TextInput.EchoMode
constexpr int kNormal = 0;
constexpr int kNoEcho = 1;

QAccessibleInterface *textInputFactory(const QString &, QObject *object)
{
    // Asked first for the most derived class; a TextField is a text input too.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !object->inherits("QQuickTextInput"))
        return nullptr;
    return new MaskedTextAccessible(item);
}

} // namespace

MaskedTextAccessible::MaskedTextAccessible(QQuickItem *item)
    : QAccessibleObject(item)
{ }

void MaskedTextAccessible::install()
{
    // The factory installed last is asked first, ahead of Qt Quick's.
    static const bool installed = [] {
        QAccessible::installFactory(textInputFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

bool MaskedTextAccessible::hidesText(const QObject *object)
{
    return object && object->inherits("QQuickTextInput") && object->property("echoMode").toInt() != kNormal;
}

QQuickItem *MaskedTextAccessible::item() const
{
    return static_cast<QQuickItem *>(object());
}

QString MaskedTextAccessible::typed() const
{
    return item()->property("text").toString();
}

QString MaskedTextAccessible::shown() const
{
    const QString text = typed();
    if (!hidesText(object()))
        return text;
    if (object()->property("echoMode").toInt() == kNoEcho)
        return {};
    // One mask character for each typed one, so that offsets mean the same in both.
    const QString mask = item()->property("passwordCharacter").toString();
    return QString(text.size(), mask.isEmpty() ? QChar(0x25CF) : mask.front());
}

QVariant MaskedTextAccessible::attached(const char *name) const
{
    // Accessible.name and the like, as the view set them.
    QQmlProperty property(object(), QStringLiteral("Accessible.") + QLatin1String(name), qmlContext(object()));
    return property.isValid() ? property.read() : QVariant();
}

QWindow *MaskedTextAccessible::window() const
{
    return item()->window();
}

QAccessibleInterface *MaskedTextAccessible::parent() const
{
    // The nearest item above that counts this field among its accessible children (items without an
    // accessible of their own are passed over, as Qt Quick does), or the window.
    QQuickWindow *window = item()->window();
    for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
        if (window && up == window->contentItem())
            break;
        QAccessibleInterface *candidate = QAccessible::queryAccessibleInterface(up);
        if (candidate && candidate->indexOfChild(this) >= 0)
            return candidate;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QString MaskedTextAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return attached("name").toString();
    case QAccessible::Description:
        return attached("description").toString();
    case QAccessible::Value:
        return shown();
    default:
        return {};
    }
}

void MaskedTextAccessible::setText(QAccessible::Text type, const QString &text)
{
    if (type == QAccessible::Value && !item()->property("readOnly").toBool())
        item()->setProperty("text", text);
}

QAccessible::State MaskedTextAccessible::state() const
{
    QAccessible::State state;
    const QQuickItem *field = item();
    const QQuickWindow *window = field->window();
    state.invisible = !window || !window->isVisible() || !field->isVisible() || qFuzzyIsNull(field->opacity());
    state.disabled = !field->isEnabled();
    state.focusable = true;
    state.focused = field->hasActiveFocus();
    const bool readOnly = field->property("readOnly").toBool();
    state.readOnly = readOnly;
    state.editable = !readOnly;
    state.selectableText = true;
    state.passwordEdit = hidesText(field);
    return state;
}

QRect MaskedTextAccessible::rect() const
{
    const QQuickItem *field = item();
    const QQuickWindow *window = field->window();
    if (!window || !field->isVisible())
        return {};
    const QPointF topLeft = field->mapToScene(QPointF(0, 0));
    return QRect(window->mapToGlobal(topLeft.toPoint()), QSize(int(field->width()), int(field->height())));
}

void *MaskedTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    switch (type) {
    case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface *>(this);
    case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface *>(this);
    case QAccessible::ActionInterface:
        return static_cast<QAccessibleActionInterface *>(this);
    default:
        return nullptr;
    }
}

void MaskedTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && selectionCount() == 1) {
        *startOffset = item()->property("selectionStart").toInt();
        *endOffset = item()->property("selectionEnd").toInt();
    }
}

int MaskedTextAccessible::selectionCount() const
{
    return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
}

void MaskedTextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void MaskedTextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(item(), "deselect");
}

void MaskedTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int MaskedTextAccessible::cursorPosition() const
{
    return item()->property("cursorPosition").toInt();
}

void MaskedTextAccessible::setCursorPosition(int position)
{
    item()->setProperty("cursorPosition", position);
}

QString MaskedTextAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset < 0 || endOffset < startOffset)
        return {};
    return shown().mid(startOffset, endOffset - startOffset);
}

int MaskedTextAccessible::characterCount() const
{
    return int(shown().size());
}

QRect MaskedTextAccessible::characterRect(int offset) const
{
    QRectF rect;
    const QQuickWindow *window = item()->window();
    if (!window
        || !QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, offset)))
        return {};
    const QRectF scene = item()->mapRectToScene(rect);
    return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

int MaskedTextAccessible::offsetAtPoint(const QPoint &) const
{
    return -1;
}

void MaskedTextAccessible::scrollToSubstring(int, int) { }

QString MaskedTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void MaskedTextAccessible::deleteText(int startOffset, int endOffset)
{
    QMetaObject::invokeMethod(item(), "remove", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

void MaskedTextAccessible::insertText(int offset, const QString &text)
{
    QMetaObject::invokeMethod(item(), "insert", Q_ARG(int, offset), Q_ARG(QString, text));
}

void MaskedTextAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    deleteText(startOffset, endOffset);
    insertText(startOffset, text);
}

QStringList MaskedTextAccessible::actionNames() const
{
    return {setFocusAction()};
}

void MaskedTextAccessible::doAction(const QString &actionName)
{
    if (actionName == setFocusAction())
        item()->forceActiveFocus(Qt::OtherFocusReason);
}

QStringList MaskedTextAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}
