#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Every format of the clipboard with its bytes.
struct ClipboardSnapshot
{
    QList<std::pair<QString, QByteArray>> formats;
    friend bool operator==(const ClipboardSnapshot &, const ClipboardSnapshot &) = default;
};

// The clipboard: a counter that changes on every write by anyone, snapshots, plain text.
class ClipboardAccess
{
public:
    virtual ~ClipboardAccess() = default;
    [[nodiscard]] virtual quint64 changeCount() const = 0;
    [[nodiscard]] virtual ClipboardSnapshot snapshot() const = 0;
    // Both writes finish once the clipboard is ours (or the attempt gave up): a paste chord sent afterwards
    // pastes what was written.
    [[nodiscard]] virtual QCoro::Task<> restore(ClipboardSnapshot snapshot) = 0;
    [[nodiscard]] virtual std::optional<QString> text() const = 0;
    // snapshot() and text(), awaited: where reading means waiting for the application that owns the clipboard
    // (Wayland), the event loop runs on meanwhile.
    [[nodiscard]] virtual QCoro::Task<ClipboardSnapshot> readSnapshot() { co_return snapshot(); }
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> readText() { co_return text(); }
    [[nodiscard]] virtual QCoro::Task<> setText(QString text) = 0;
    // Whether the clipboard holds an image now, and its encoded bytes (PNG preferred); empty when none.
    [[nodiscard]] virtual bool hasImage() const { return !imageBytes().isEmpty(); }
    [[nodiscard]] virtual QByteArray imageBytes() const
    {
        QByteArray any;
        for (const auto &[format, bytes] : snapshot().formats) {
            if (format == u"image/png")
                return bytes;
            if (format.startsWith(u"image/") && any.isEmpty())
                any = bytes;
        }
        return any;
    }
    // The processes that fetched the content of the last write since it was made (a paste does), 0 for one
    // that cannot be told; nothing when this desktop does not tell.
    [[nodiscard]] virtual std::optional<QList<qint64>> readers() const { return std::nullopt; }
};
