#pragma once

#include "platform/qtclipboard.h"

class WaylandDataControl;

// The clipboard on Wayland. Qt sees it only while one of Scrivlo's windows has the keyboard; where the compositor
// offers data control, the clipboard is read and written without focus through it, and a paste can be seen
// fetching what Scrivlo put there. Where it does not, Qt's view is all there is.
class WaylandClipboard : public QtClipboard
{
public:
    explicit WaylandClipboard(WaylandDataControl &control, QObject *parent = nullptr);

    [[nodiscard]] quint64 changeCount() const override;
    [[nodiscard]] QCoro::Task<ClipboardSnapshot> readSnapshot() override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> readText() override;
    [[nodiscard]] QCoro::Task<> restore(ClipboardSnapshot snapshot) override;
    [[nodiscard]] QCoro::Task<> setText(QString text) override;
    [[nodiscard]] bool hasImage() const override;
    // Another program's fetches cannot be told apart: each counts as 0.
    [[nodiscard]] std::optional<QList<qint64>> readers() const override;

private:
    [[nodiscard]] bool controlled() const;

    WaylandDataControl &m_control;
};
