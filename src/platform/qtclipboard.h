#pragma once

#include "platform/clipboardaccess.h"

#include <QObject>

// The clipboard through QClipboard (the X11 CLIPBOARD selection): a counter bumped on every change by
// anyone, and snapshots of every format with its bytes.
class QtClipboard : public QObject, public ClipboardAccess
{
public:
    explicit QtClipboard(QObject *parent = nullptr);

    [[nodiscard]] quint64 changeCount() const override { return m_changes; }
    [[nodiscard]] ClipboardSnapshot snapshot() const override;
    [[nodiscard]] QCoro::Task<> restore(ClipboardSnapshot snapshot) override;
    [[nodiscard]] std::optional<QString> text() const override;
    [[nodiscard]] QCoro::Task<> setText(QString text) override;
    [[nodiscard]] bool hasImage() const override;
    [[nodiscard]] QByteArray imageBytes() const override;

private:
    quint64 m_changes = 0;
};
