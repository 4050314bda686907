#pragma once

#include "platform/accessibilityreader.h"
#include "platform/activewindowtracker.h"
#include "platform/clipboardaccess.h"
#include "platform/inputinjector.h"
#include "platform/modifierstate.h"
#include "platform/primaryselection.h"
#include "platform/screens.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

class AppSettings;

// The one place that touches other applications' text: it remembers the application the user last worked
// in, reads its selection (accessibility first, else a copy chord with the clipboard saved and restored),
// pastes a result over it, sends undo, and tells on which screen the user works. Chords never go to a
// window the user has switched to meanwhile, and terminals get their own copy and paste chords.
class TextBridge : public QObject
{
    Q_OBJECT

public:
    struct Platform
    {
        ActiveWindowTracker &windows;
        InputInjector &input;
        ModifierState &modifiers;
        ClipboardAccess &clipboard;
        AccessibilityReader &accessibility;
        Screens &screens;
        PrimarySelection &primary;
    };

    // How an application copies and pastes: most with Ctrl+C and Ctrl+V; terminals with Ctrl+Shift+C and
    // Ctrl+Shift+V (Ctrl+C would interrupt their program); terminals of the xterm family have no copy chord
    // at all (Ctrl+Shift+C reaches their program as ^C), so their highlighted text is read from PRIMARY and
    // pasted with Shift+Insert.
    enum class Keys { Standard, Terminal, SelectionTerminal };
    Q_ENUM(Keys)

    // What became of a paste.
    enum class Paste {
        NotSent, // no application, no trust, or another window came to the front: nothing was sent
        Taken, // the application fetched the answer (or the desktop cannot tell, and the chord went out)
        Ignored, // the chord went out, but the application never fetched the answer: it stays on the clipboard
    };
    Q_ENUM(Paste)

    struct Selection
    {
        QString text;
        bool secure = false;
    };

    TextBridge(Platform platform, AppSettings &settings, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<AppHandle> &lastApp() const { return m_lastApp; }
    // Gives the keyboard back to the last application (after typing in one of Scrivlo's panels).
    void activateLastApp();

    // The selected text of the last application, or nothing.
    [[nodiscard]] QCoro::Task<std::optional<QString>> captureSelection();
    // Pastes `text` over the selection. Into a terminal, without line breaks at its edges or control characters
    // (a shell would run the line). When the application does not fetch it, the text stays on the clipboard.
    [[nodiscard]] QCoro::Task<Paste> replaceSelection(QString text);
    [[nodiscard]] QCoro::Task<> undoLastPaste();

    // The selection of `app` through accessibility alone (for the selection button). A password field gives
    // `secure` and no text.
    [[nodiscard]] QCoro::Task<std::optional<Selection>> selectedText(AppHandle app);
    // Where the user works in the last application, asked of it now: the selection, else the focused object,
    // else its window.
    [[nodiscard]] QCoro::Task<std::optional<QRect>> workingRect();
    // Indexes into the screen list.
    [[nodiscard]] std::optional<int> screen(const QRect &rect) const;
    [[nodiscard]] int mouseScreen() const;
    // The screen of the place the last application last told (while its selection was read, or by
    // workingRect()), else the mouse's. Answers at once.
    [[nodiscard]] int workingScreen() const;
    // The same, with the place asked of the application now.
    [[nodiscard]] QCoro::Task<int> readWorkingScreen();
    [[nodiscard]] bool isTrusted() const { return m_platform.accessibility.isTrusted(); }
    // Whether a selection can be read at all (through accessibility), even where nothing can be pasted.
    [[nodiscard]] bool canRead() const { return m_platform.accessibility.canRead(); }
    void requestTrust() { m_platform.accessibility.requestTrust(); }

    [[nodiscard]] Keys keysOf(const AppHandle &app) const;

    void setOwnPid(qint64 pid) { m_ownPid = pid; } // tests

private:
    void track(const AppHandle &app);
    // Keeps where the user works in `pid`, as `focused` tells it.
    void remember(qint64 pid, const std::optional<FocusedText> &focused);
    [[nodiscard]] QCoro::Task<> putBack(std::optional<ClipboardSnapshot> clipboard, std::optional<QString> primary);
    [[nodiscard]] bool usable() const;
    // Brings the last application to the front; false when another window is active afterwards.
    [[nodiscard]] QCoro::Task<bool> focusLastApp();
    [[nodiscard]] QCoro::Task<> waitForModifierRelease();
    // Whether `pid` fetched what was last written to the clipboard (at change count `written`) or PRIMARY,
    // waiting up to `limit`; true when the desktop cannot tell.
    [[nodiscard]] QCoro::Task<bool> fetched(qint64 pid, bool throughPrimary, quint64 written,
                                            std::chrono::milliseconds limit);

    Platform m_platform;
    AppSettings &m_settings;
    std::optional<AppHandle> m_lastApp;
    std::optional<std::pair<qint64, QRect>> m_workingRect; // the pid it was read from, and where
    qint64 m_ownPid;
};
