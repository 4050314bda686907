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

void FakeClipboard::restore(const ClipboardSnapshot &snapshot)
{
    content = snapshot;
    ++counter;
    ++restores;
}

std::optional<QString> FakeClipboard::text() const
{
    for (const auto &[format, bytes] : content.formats)
        if (format == u"text/plain")
            return QString::fromUtf8(bytes);
    return std::nullopt;
}

void FakeClipboard::setText(const QString &text)
{
    content.formats = {{QStringLiteral("text/plain"), text.toUtf8()}};
    ++counter;
}

void FakePrimary::setText(const QString &text)
{
    writes.append(text);
    content = text;
    owner = std::nullopt; // ours now, which is no application's
}

std::optional<FocusedText> FakeAccessibility::focused(qint64 pid, std::chrono::milliseconds)
{
    if (!byPid.contains(pid))
        return std::nullopt;
    return byPid.value(pid);
}
