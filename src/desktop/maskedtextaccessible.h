#pragma once

#include <QAccessibleObject>

class QQuickItem;

// What programs on the accessibility bus read from a text field that hides its text (a password, an API key):
// the mask, as GTK's password entries give it, never what was typed. Qt Quick 6.4 reports such a field with
// the password role but hands out its text property as it is. install() puts this interface in place of Qt
// Quick's for every text input; it reads the echo mode on each call, so a field that starts or stops hiding
// its text is reported as it is at that moment. Offsets, caret and selection are those of the typed text
// (the mask has one character per character); edits through the bus change the typed text.
class MaskedTextAccessible : public QAccessibleObject,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface,
                             public QAccessibleActionInterface
{
public:
    explicit MaskedTextAccessible(QQuickItem *item);

    // Before the first text field is made.
    static void install();
    // Whether `object` is a text input that hides what was typed.
    [[nodiscard]] static bool hidesText(const QObject *object);

    // QAccessibleInterface
    [[nodiscard]] QWindow *window() const override;
    [[nodiscard]] QAccessibleInterface *parent() const override;
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString &text) override;
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::EditableText; }
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // QAccessibleActionInterface
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    [[nodiscard]] QQuickItem *item() const;
    // The text as the field shows it: the mask while it hides what was typed.
    [[nodiscard]] QString shown() const;
    [[nodiscard]] QString typed() const;
    [[nodiscard]] QVariant attached(const char *name) const;
};
