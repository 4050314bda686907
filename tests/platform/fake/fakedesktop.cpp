#include "platform/fake/fakedesktop.h"

void FakeWindows::activate(const AppHandle &app)
{
    activations.append(app);
    if (obeysActivation)
        switchTo(app);
}

void FakeWindows::switchTo(const AppHandle &app)
{
    active = app;
    Q_EMIT activated(app);
}

void FakeInput::sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    chords.append({modifiers, key, m_clock.elapsed()});
    if (onChord)
        onChord(chords.last());
}

QCoro::Task<> FakeClipboard::restore(ClipboardSnapshot snapshot)
{
    content = std::move(snapshot);
    if (fetchedBy)
        fetchedBy->clear();
    ++counter;
    ++restores;
    co_return;
}

std::optional<QString> FakeClipboard::text() const
{
    if (fetchedBy)
        fetchedBy->append(reader);
    for (const auto &[format, bytes] : content.formats)
        if (format == u"text/plain")
            return QString::fromUtf8(bytes);
    return std::nullopt;
}

QCoro::Task<> FakeClipboard::setText(QString text)
{
    put(text);
    co_return;
}

void FakeClipboard::put(const QString &text)
{
    if (fetchedBy)
        fetchedBy->clear();
    content.formats = {{QStringLiteral("text/plain"), text.toUtf8()}};
    ++counter;
}

QCoro::Task<std::optional<QString>> FakePrimary::text()
{
    ++reads;
    // A copy: QCoro moves from a non-const lvalue that is co_returned.
    co_return std::optional<QString>(content);
}

void FakePrimary::setText(const QString &text)
{
    writes.append(text);
    content = text;
    owner = std::nullopt; // ours now, which is no application's
}

QCoro::Task<std::optional<FocusedText>> FakeAccessibility::focused(qint64 pid, std::chrono::milliseconds)
{
    if (!byPid.contains(pid))
        co_return std::nullopt;
    co_return byPid.value(pid);
}
