#pragma once

#include "desktop/notice.h"
#include "desktop/qmlinstance.h"

#include <QObject>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class AppModel;
class ClipboardAccess;

// The three cards of the sidebar's lower part, as the views show them: the notice, the last result with
// its actions, and the scratch pad. Everything they show and every rule of their buttons comes from the
// application model through here; the cards keep nothing but the short "copied" state.
class CardsController : public QObject, public QmlInstance<CardsController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The notice.
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY noticeChanged)
    Q_PROPERTY(NoticeKind::Kind noticeKind READ noticeKind NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeOffersOwnKey READ noticeOffersOwnKey NOTIFY noticeChanged)
    // The result card.
    Q_PROPERTY(bool resultShown READ resultShown NOTIFY resultChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY resultChanged)
    Q_PROPERTY(QString resultSymbol READ resultSymbol NOTIFY resultChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)
    Q_PROPERTY(bool offersReplace READ offersReplace NOTIFY resultChanged)
    Q_PROPERTY(bool offersUndo READ offersUndo NOTIFY resultChanged)
    Q_PROPERTY(bool offersUseAsInput READ offersUseAsInput NOTIFY resultChanged)
    Q_PROPERTY(QString savedText READ savedText NOTIFY resultChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY copiedChanged)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY copiedChanged)
    // The scratch pad (its text and open state are the model's).
    Q_PROPERTY(bool scratchPlaceholderShown READ scratchPlaceholderShown NOTIFY scratchChanged)
    Q_PROPERTY(QString scratchSymbol READ scratchSymbol NOTIFY scratchChanged)
    // The words of the cards.
    Q_PROPERTY(QString ownKeyLabel MEMBER ownKeyLabel CONSTANT)
    Q_PROPERTY(QString replaceLabel MEMBER replaceLabel CONSTANT)
    Q_PROPERTY(QString undoLabel MEMBER undoLabel CONSTANT)
    Q_PROPERTY(QString useAsInputLabel MEMBER useAsInputLabel CONSTANT)
    Q_PROPERTY(QString closeLabel MEMBER closeLabel CONSTANT)
    Q_PROPERTY(QString scratchTitle MEMBER scratchTitle CONSTANT)
    Q_PROPERTY(QString scratchPlaceholder MEMBER scratchPlaceholder CONSTANT)

public:
    static constexpr int copiedMilliseconds = 1400;

    struct Parts
    {
        AppModel &model;
        ClipboardAccess &clipboard;
        std::function<void()> openAiSettings; // the settings window at its AI tab
    };

    explicit CardsController(Parts parts, QObject *parent = nullptr);

    [[nodiscard]] bool noticeShown() const;
    [[nodiscard]] NoticeKind::Kind noticeKind() const;
    [[nodiscard]] QString noticeText() const;
    [[nodiscard]] QString noticeSymbol() const;
    [[nodiscard]] bool noticeOffersOwnKey() const;
    Q_INVOKABLE void closeNotice();
    Q_INVOKABLE void addOwnKey();

    [[nodiscard]] bool resultShown() const;
    // "Replaced in Text Editor", the paste's problem, or the prompt's title.
    [[nodiscard]] QString resultTitle() const;
    [[nodiscard]] QString resultSymbol() const;
    [[nodiscard]] QString resultText() const; // the answer as rich text for the card
    [[nodiscard]] bool offersReplace() const;
    [[nodiscard]] bool offersUndo() const;
    [[nodiscard]] bool offersUseAsInput() const;
    [[nodiscard]] QString savedText() const; // "~2m saved", empty under a second
    [[nodiscard]] bool copied() const { return m_copiedTimer.isActive(); }
    [[nodiscard]] QString copyLabel() const;
    [[nodiscard]] QString copySymbol() const;
    // Puts the answer on the clipboard as HTML, RTF and plain text, and shows "Copied" for 1.4 s from the
    // first of quick clicks.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void replace();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void useAsInput();
    Q_INVOKABLE void closeResult();

    [[nodiscard]] bool scratchPlaceholderShown() const;
    [[nodiscard]] QString scratchSymbol() const; // the header's chevron
    Q_INVOKABLE void toggleScratch();

    const QString ownKeyLabel = QStringLiteral("Add my own API key");
    const QString replaceLabel = QStringLiteral("Replace");
    const QString undoLabel = QStringLiteral("Undo");
    const QString useAsInputLabel = QStringLiteral("Use as input");
    const QString closeLabel = QStringLiteral("Close");
    const QString scratchTitle = QStringLiteral("Type or paste text");
    const QString scratchPlaceholder = QStringLiteral("Prompts run on this text instead of your selection.");

Q_SIGNALS:
    void noticeChanged();
    void resultChanged();
    void copiedChanged();
    void scratchChanged();

private:
    void steadyCaretForLongText();

    static constexpr qsizetype kSteadyCaretLength = 200'000;

    Parts m_parts;
    std::optional<int> m_blinkBefore; // the desktop's blink, while a long scratch text holds the caret still
    QTimer m_copiedTimer;
};
