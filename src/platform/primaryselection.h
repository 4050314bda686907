#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The X11 PRIMARY selection: the text the user last highlighted, held by the application it was
// highlighted in. Terminals such as xterm copy nothing else without a chord that would reach their program.
class PrimarySelection
{
public:
    virtual ~PrimarySelection() = default;
    // The process holding the selection, if it can be told.
    [[nodiscard]] virtual std::optional<qint64> ownerPid() const = 0;
    // The owner's answer, awaited without holding the event loop; nothing when there is none in time.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> text() = 0;
    virtual void setText(const QString &text) = 0;
    // Grows each time an application takes the selection (as it does for every new highlight), so that a
    // fresh selection can be told from an old one; stays 0 where the desktop does not tell.
    [[nodiscard]] virtual quint64 changeCount() const { return 0; }
    // The processes that fetched the text of the last setText() since (a paste does), 0 for one that cannot be
    // told; nothing when this desktop does not tell.
    [[nodiscard]] virtual std::optional<QList<qint64>> readers() const { return std::nullopt; }
};
