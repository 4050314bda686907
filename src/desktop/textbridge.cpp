#include "desktop/textbridge.h"

#include "core/appsettings.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto kPoll = 25ms;
constexpr int kModifierPolls = 40;
constexpr int kFocusPolls = 12;
constexpr auto kSettle = 60ms;
constexpr int kCopyPolls = 24;
constexpr auto kRestoreDelay = 700ms;
constexpr auto kSelectedTextTimeout = 200ms;
constexpr auto kWorkingRectTimeout = 250ms;
constexpr auto kCaptureTimeout = 1000ms;

// The selection, else the focused object, else its window.
std::optional<QRect> placeOf(const FocusedText &focused)
{
    if (const auto &selection = focused.selectionRect;
        selection && (selection->x() || selection->y() || selection->width() || selection->height()))
        return selection;
    if (focused.elementRect && focused.elementRect->width() > 0)
        return focused.elementRect;
    return focused.windowRect;
}

// The selected text accessibility gave, if it is the user's text: rich-text fields give U+FFFC for each link or
// block in them, which would go to the model, and come back in place of what the user wrote.
std::optional<QString> readable(const std::optional<FocusedText> &focused)
{
    if (!focused || !focused->selectedText || focused->selectedText->contains(QChar(0xFFFC)))
        return std::nullopt;
    return focused->selectedText;
}

// What may reach a terminal: a shell runs a line as soon as it reads its line break, and reads escapes as
// keys, so the line breaks a selection brought at its edges ("line\n" from a triple-click) are dropped, and so
// is every control character but the answer's own tabs and inner line breaks.
QString forTerminal(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 == text.size() || text.at(i + 1) != u'\n')
                kept += u'\n'; // an old Mac line break; \r\n is one break
        } else if (c == u'\n' || c == u'\t' || c.category() != QChar::Other_Control) {
            kept += c;
        }
    }
    const auto isBreak
        = [](QChar c) { return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; };
    // Leading whitespace up to its last break, trailing whitespace from its first: indent and spaces stay.
    qsizetype begin = 0;
    for (qsizetype i = 0; i < kept.size() && kept.at(i).isSpace(); ++i)
        if (isBreak(kept.at(i)))
            begin = i + 1;
    qsizetype end = kept.size();
    for (qsizetype i = kept.size() - 1; i >= begin && kept.at(i).isSpace(); --i)
        if (isBreak(kept.at(i)))
            end = i;
    return kept.mid(begin, end - begin);
}

QCoro::Task<> wait(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace

TextBridge::TextBridge(Platform platform, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_settings(settings)
    , m_ownPid(QCoreApplication::applicationPid())
{
    if (const auto active = m_platform.windows.activeWindow())
        track(*active);
    connect(&m_platform.windows, &ActiveWindowTracker::activated, this, &TextBridge::track);
}

void TextBridge::track(const AppHandle &app)
{
    if (app.pid != m_ownPid)
        m_lastApp = app;
}

bool TextBridge::usable() const
{
    return m_lastApp && m_platform.windows.isAlive(*m_lastApp);
}

TextBridge::Keys TextBridge::keysOf(const AppHandle &app) const
{
    static const QStringList selectionTerminals{QStringLiteral("xterm"), QStringLiteral("uxterm"),
                                                QStringLiteral("urxvt"), QStringLiteral("rxvt"),
                                                QStringLiteral("urxvt-unicode")};
    static const QStringList terminals{
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("kgx"),
        QStringLiteral("konsole"),
        QStringLiteral("yakuake"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("foot"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("ptyxis"),
        QStringLiteral("termite"),
    };
    const QString windowClass = app.windowClass.toLower();
    if (selectionTerminals.contains(windowClass))
        return Keys::SelectionTerminal;
    if (terminals.contains(windowClass))
        return Keys::Terminal;
    // Users can name more in the settings file: terminalClasses=myterm, other-term
    const QStringList extra = m_settings.terminalClasses();
    const bool listed = std::any_of(extra.begin(), extra.end(),
                                    [&](const QString &name) { return name.trimmed().toLower() == windowClass; });
    return listed ? Keys::Terminal : Keys::Standard;
}

QCoro::Task<> TextBridge::waitForModifierRelease()
{
    constexpr auto modifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    for (int i = 0; i < kModifierPolls && (m_platform.modifiers.held() & modifiers); ++i)
        co_await wait(kPoll);
}

QCoro::Task<bool> TextBridge::focusLastApp()
{
    const AppHandle target = *m_lastApp;
    if (m_platform.windows.activeWindow() != target) {
        m_platform.windows.activate(target);
        for (int i = 0; i < kFocusPolls && m_platform.windows.activeWindow() != target; ++i)
            co_await wait(kPoll);
    }
    co_await wait(kSettle);
    // The focus guard: keys go nowhere but to the window whose text this is.
    co_return m_platform.windows.activeWindow() == target;
}

void TextBridge::activateLastApp()
{
    if (m_lastApp && m_platform.windows.isAlive(*m_lastApp))
        m_platform.windows.activate(*m_lastApp);
}

QCoro::Task<std::optional<QString>> TextBridge::captureSelection()
{
    if (!usable())
        co_return std::nullopt;
    const AppHandle target = *m_lastApp;
    co_await waitForModifierRelease();

    const std::optional<FocusedText> read = co_await m_platform.accessibility.focused(target.pid, kCaptureTimeout);
    remember(target.pid, read);
    if (const std::optional<QString> text = readable(read); text && !text->trimmed().isEmpty())
        co_return text; // as read, edge whitespace included

    const Keys keys = keysOf(target);
    if (keys == Keys::SelectionTerminal) {
        // No key at all: the highlighted text is PRIMARY, if this terminal is the one holding it.
        if (m_platform.primary.ownerPid() != target.pid)
            co_return std::nullopt;
        co_return co_await m_platform.primary.text();
    }

    // Awaited into variables: GCC 12 miscompiles a co_await inside an if condition.
    const bool typing = co_await m_platform.input.prepare();
    if (!typing)
        co_return std::nullopt;
    const ClipboardSnapshot saved = co_await m_platform.clipboard.readSnapshot();
    const quint64 before = m_platform.clipboard.changeCount();
    const bool focused = co_await focusLastApp();
    if (!focused)
        co_return std::nullopt;
    m_platform.input.sendChord(keys == Keys::Terminal ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier,
                               Qt::Key_C);
    for (int i = 0; i < kCopyPolls; ++i) {
        co_await wait(kPoll);
        if (m_platform.clipboard.changeCount() != before)
            break;
    }
    if (m_platform.clipboard.changeCount() == before)
        co_return std::nullopt; // nothing copied: the clipboard was not touched
    const std::optional<QString> text = co_await m_platform.clipboard.readText();
    // Made before it is awaited: GCC 12 destroys the arguments of a coroutine called inside co_await twice.
    QCoro::Task<> restoring = m_platform.clipboard.restore(saved);
    co_await restoring;
    co_return text;
}

QCoro::Task<bool> TextBridge::fetched(qint64 pid, bool throughPrimary, quint64 written, std::chrono::milliseconds limit)
{
    // A reader whose process cannot be told (0) counts; a clipboard manager with a known other pid does not.
    // Once another program owns the clipboard (a manager that takes over what it copies), the paste reads
    // from it, and nobody can tell.
    const auto byTarget = [&] {
        if (!throughPrimary && m_platform.clipboard.changeCount() != written)
            return true;
        const std::optional<QList<qint64>> readers
            = throughPrimary ? m_platform.primary.readers() : m_platform.clipboard.readers();
        return !readers || readers->contains(pid) || readers->contains(0);
    };
    for (auto waited = 0ms; !byTarget() && waited < limit; waited += kPoll)
        co_await wait(kPoll);
    co_return byTarget();
}

QCoro::Task<TextBridge::Paste> TextBridge::replaceSelection(QString text)
{
    if (!usable() || !m_platform.accessibility.isTrusted())
        co_return Paste::NotSent;
    const AppHandle target = *m_lastApp;
    const Keys keys = keysOf(target);
    if (keys != Keys::Standard)
        text = forTerminal(text);
    const bool throughPrimary = keys == Keys::SelectionTerminal;
    // The desktop may ask the user first (Wayland): nothing is touched before the chord can go out.
    const bool typing = co_await m_platform.input.prepare();
    if (!typing)
        co_return Paste::NotSent;
    const bool restore = m_settings.restoreClipboard();
    std::optional<ClipboardSnapshot> saved;
    std::optional<QString> savedPrimary;
    if (restore && throughPrimary)
        savedPrimary = co_await m_platform.primary.text();
    else if (restore)
        saved = co_await m_platform.clipboard.readSnapshot();

    if (throughPrimary) {
        m_platform.primary.setText(text);
    } else {
        QCoro::Task<> writing = m_platform.clipboard.setText(text);
        co_await writing;
    }
    const quint64 written = m_platform.clipboard.changeCount();
    const bool focused = co_await focusLastApp();
    if (!focused) {
        QCoro::Task<> puttingBack = putBack(saved, savedPrimary);
        co_await puttingBack;
        co_return Paste::NotSent;
    }
    switch (keys) {
    case Keys::Standard:
        m_platform.input.sendChord(Qt::ControlModifier, Qt::Key_V);
        break;
    case Keys::Terminal:
        m_platform.input.sendChord(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V);
        break;
    case Keys::SelectionTerminal:
        m_platform.input.sendChord(Qt::ShiftModifier, Qt::Key_Insert);
        break;
    }
    QElapsedTimer clock;
    clock.start();
    const bool taken = co_await fetched(target.pid, throughPrimary, written, kRestoreDelay);
    if (!taken) {
        // Some applications paste a stale copy of their own (Writer, when the clipboard changed hands within
        // milliseconds), some nothing: the answer stays where the user can paste it.
        qCInfo(lcDesktop) << "The application did not fetch the paste; the answer stays on the clipboard";
        co_return Paste::Ignored;
    }
    if (restore) {
        co_await wait(std::max(0ms, kRestoreDelay - std::chrono::milliseconds(clock.elapsed())));
        QCoro::Task<> puttingBack = putBack(saved, savedPrimary);
        co_await puttingBack;
    }
    co_return Paste::Taken;
}

QCoro::Task<> TextBridge::putBack(std::optional<ClipboardSnapshot> clipboard, std::optional<QString> primary)
{
    if (clipboard) {
        QCoro::Task<> restoring = m_platform.clipboard.restore(*clipboard);
        co_await restoring;
    }
    if (primary)
        m_platform.primary.setText(*primary);
}

QCoro::Task<> TextBridge::undoLastPaste()
{
    if (!usable() || keysOf(*m_lastApp) != Keys::Standard) // a terminal has no undo; Ctrl+Z would suspend its program
        co_return;
    const bool typing = co_await m_platform.input.prepare();
    if (!typing)
        co_return;
    const bool focused = co_await focusLastApp();
    if (focused)
        m_platform.input.sendChord(Qt::ControlModifier, Qt::Key_Z);
}

QCoro::Task<std::optional<TextBridge::Selection>> TextBridge::selectedText(AppHandle app)
{
    if (!m_platform.accessibility.isTrusted())
        co_return std::nullopt;
    const std::optional<FocusedText> focused = co_await m_platform.accessibility.focused(app.pid, kSelectedTextTimeout);
    remember(app.pid, focused);
    if (focused && focused->secure)
        co_return Selection{QString(), true}; // said even when the field gives no text, so nothing else is tried
    const std::optional<QString> text = readable(focused);
    if (!text)
        co_return std::nullopt;
    co_return Selection{*text, false};
}

void TextBridge::remember(qint64 pid, const std::optional<FocusedText> &focused)
{
    if (const std::optional<QRect> rect = focused ? placeOf(*focused) : std::nullopt)
        m_workingRect = {pid, *rect};
}

QCoro::Task<std::optional<QRect>> TextBridge::workingRect()
{
    if (!m_platform.accessibility.isTrusted() || !usable())
        co_return std::nullopt;
    const qint64 pid = m_lastApp->pid;
    const std::optional<FocusedText> focused = co_await m_platform.accessibility.focused(pid, kWorkingRectTimeout);
    remember(pid, focused);
    co_return focused ? placeOf(*focused) : std::nullopt;
}

std::optional<int> TextBridge::screen(const QRect &rect) const
{
    const QList<QRect> screens = m_platform.screens.geometries();
    const QPointF middle = QRectF(rect).center();
    for (int i = 0; i < screens.size(); ++i)
        if (QRectF(screens[i]).contains(middle))
            return i;
    std::optional<int> best;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect overlap = screens[i].intersected(rect);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

int TextBridge::mouseScreen() const
{
    const QList<QRect> screens = m_platform.screens.geometries();
    const QPoint pointer = m_platform.screens.pointer();
    for (int i = 0; i < screens.size(); ++i)
        if (screens[i].contains(pointer))
            return i;
    return m_platform.screens.primary();
}

int TextBridge::workingScreen() const
{
    if (m_lastApp && m_workingRect && m_workingRect->first == m_lastApp->pid)
        if (const auto index = screen(m_workingRect->second))
            return *index;
    return mouseScreen();
}

QCoro::Task<int> TextBridge::readWorkingScreen()
{
    const std::optional<QRect> rect = co_await workingRect();
    if (rect)
        if (const auto index = screen(*rect))
            co_return *index;
    co_return mouseScreen();
}
