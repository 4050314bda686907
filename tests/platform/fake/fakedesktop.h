#pragma once

#include "platform/accessibilityreader.h"
#include "platform/activewindowtracker.h"
#include "platform/clipboardaccess.h"
#include "platform/hotkeygrabber.h"
#include "platform/inputinjector.h"
#include "platform/inputwatch.h"
#include "platform/modifierstate.h"
#include "platform/primaryselection.h"
#include "platform/screens.h"
#include "platform/windowtypes.h"

#include <QElapsedTimer>
#include <QWindow>
#include <QHash>
#include <QStringList>

#include <functional>

// Recording, scriptable stand-ins for the desktop, for tests of the logic above the platform layer.

class FakeWindows : public ActiveWindowTracker
{
public:
    std::optional<AppHandle> active;
    QList<AppHandle> gone;
    QList<AppHandle> activations;
    bool obeysActivation = true;

    [[nodiscard]] std::optional<AppHandle> activeWindow() const override { return active; }
    [[nodiscard]] bool isAlive(const AppHandle &app) const override { return !gone.contains(app); }
    void activate(const AppHandle &app) override;
    void switchTo(const AppHandle &app); // as if the user did
};

class FakeInput : public InputInjector
{
public:
    struct Chord
    {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        qint64 atMs; // since the fake was made
    };
    QList<Chord> chords;
    std::function<void(const Chord &)> onChord; // how the target application reacts

    FakeInput() { m_clock.start(); }
    void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) override;

private:
    QElapsedTimer m_clock;
};

class FakeModifiers : public ModifierState
{
public:
    Qt::KeyboardModifiers modifiers;
    [[nodiscard]] Qt::KeyboardModifiers held() const override { return modifiers; }
};

class FakeClipboard : public ClipboardAccess
{
public:
    ClipboardSnapshot content;
    quint64 counter = 0;
    int restores = 0;

    [[nodiscard]] quint64 changeCount() const override { return counter; }
    [[nodiscard]] ClipboardSnapshot snapshot() const override { return content; }
    [[nodiscard]] QCoro::Task<> restore(ClipboardSnapshot snapshot) override;
    [[nodiscard]] std::optional<QString> text() const override;
    [[nodiscard]] QCoro::Task<> setText(QString text) override;
    void put(const QString &text); // as another application would
    // Engaged, it tells who fetched the last write: text() counts as a fetch by `reader`.
    mutable std::optional<QList<qint64>> fetchedBy;
    qint64 reader = 0;
    [[nodiscard]] std::optional<QList<qint64>> readers() const override { return fetchedBy; }
};

class FakePrimary : public PrimarySelection
{
public:
    std::optional<qint64> owner;
    std::optional<QString> content;
    QStringList writes;
    quint64 changes = 0;
    int reads = 0;

    // As an application does when the user highlights text in it.
    void take(qint64 pid, const QString &text)
    {
        owner = pid;
        content = text;
        ++changes;
    }
    [[nodiscard]] std::optional<qint64> ownerPid() const override { return owner; }
    [[nodiscard]] quint64 changeCount() const override { return changes; }
    [[nodiscard]] QCoro::Task<std::optional<QString>> text() override;
    void setText(const QString &text) override;
};

class FakeAccessibility : public AccessibilityReader
{
public:
    bool trusted = true;
    bool readsUntrusted = false; // reading works without synthetic input, as on Wayland
    QHash<qint64, FocusedText> byPid; // a pid without an entry does not answer
    int trustRequests = 0;

    [[nodiscard]] bool isTrusted() const override { return trusted; }
    [[nodiscard]] bool canRead() const override { return trusted || readsUntrusted; }
    [[nodiscard]] QCoro::Task<std::optional<FocusedText>> focused(qint64 pid, std::chrono::milliseconds) override;
    void requestTrust() override { ++trustRequests; }
};

class FakeScreens : public Screens
{
public:
    QList<QRect> rects{QRect(0, 0, 1920, 1080)};
    QList<QRect> available; // empty: the whole of each screen
    int primaryIndex = 0;
    QPoint mouse;

    [[nodiscard]] QList<QRect> geometries() const override { return rects; }
    [[nodiscard]] QList<QRect> availableGeometries() const override { return available.isEmpty() ? rects : available; }
    [[nodiscard]] int primary() const override { return primaryIndex; }
    [[nodiscard]] QPoint pointer() const override { return mouse; }
};

class FakeHotKeyGrabber : public HotKeyGrabber
{
public:
    struct Grab
    {
        int id;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        QString description;
    };
    QList<Grab> grabs;
    QList<Qt::Key> takenByOthers;

    bool grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key, const QString &description) override
    {
        grabs.append({id, modifiers, key, description});
        return !takenByOthers.contains(key);
    }
    void press(int id) { Q_EMIT pressed(id); }
};

class FakeInputWatch : public InputWatch
{
public:
    bool available = true;
    int starts = 0;

    bool start() override
    {
        ++starts;
        return available;
    }
    void press(QPoint at, quint32 time) { Q_EMIT leftPressed(at, time); }
    void release(QPoint at, quint32 time) { Q_EMIT leftReleased(at, time); }
    void other() { Q_EMIT otherInput(); }
};

class FakeWindowTypes : public WindowTypes
{
public:
    QList<std::pair<QWindow *, Kind>> panels;
    bool places = true;
    void makePanel(QWindow &window, Kind kind) override { panels.append({&window, kind}); }
    void setTakesKeyboard(QWindow &window, bool takes) override
    {
        window.setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    }
    [[nodiscard]] bool placesPanels() const override { return places; }
};
