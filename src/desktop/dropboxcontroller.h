#pragma once

#include "desktop/fileactionlistmodel.h"
#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class ClipboardAccess;
class FileDialogs;
class FileModel;
class PromptStore;
class ScreenshotPicker;
class TextBridge;

// The sidebar's file drop box: the ways a file comes in (drop, screenshot, file dialog, paste), the file
// card, the actions and the user's prompts for it, its error, and the result card with copy, insert and
// save. All state is the file model's; this keeps only the short "Copied" and "Inserted" states.
class DropBoxController : public QObject, public QmlInstance<DropBoxController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The file card.
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileChanged)
    Q_PROPERTY(QString fileDetail READ fileDetail NOTIFY fileChanged) // "Image · 2.4 MB"
    Q_PROPERTY(bool fileHasImage READ fileHasImage NOTIFY fileChanged)
    Q_PROPERTY(QUrl thumbnail READ thumbnail NOTIFY fileChanged)
    Q_PROPERTY(bool readable READ readable NOTIFY fileChanged) // the kind has actions
    Q_PROPERTY(FileActionListModel *actions READ actions CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY runningChanged)
    Q_PROPERTY(bool promptRunning READ promptRunning NOTIFY runningChanged)
    Q_PROPERTY(bool offersPrompts READ offersPrompts NOTIFY promptsOfferChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY canPasteChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The result card.
    Q_PROPERTY(bool hasOutput READ hasOutput NOTIFY outputChanged)
    Q_PROPERTY(QString outputTitle READ outputTitle NOTIFY outputChanged)
    Q_PROPERTY(bool outputIsImage READ outputIsImage NOTIFY outputChanged)
    Q_PROPERTY(bool outputIsProse READ outputIsProse NOTIFY outputChanged)
    Q_PROPERTY(QString outputText READ outputText NOTIFY outputChanged) // rich text for prose, else exact
    Q_PROPERTY(QUrl outputImage READ outputImage NOTIFY outputChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY copiedChanged)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY copiedChanged)
    Q_PROPERTY(bool inserted READ inserted NOTIFY insertedChanged)
    Q_PROPERTY(QString insertLabel READ insertLabel NOTIFY insertedChanged)
    // The words of the box.
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail MEMBER emptyDetail CONSTANT)
    Q_PROPERTY(QString emptyAccessibleName MEMBER emptyAccessibleName CONSTANT)
    Q_PROPERTY(QString unreadableText MEMBER unreadableText CONSTANT)
    Q_PROPERTY(QString screenshotLabel MEMBER screenshotLabel CONSTANT)
    Q_PROPERTY(QString screenshotHelp MEMBER screenshotHelp CONSTANT)
    Q_PROPERTY(QString chooseLabel MEMBER chooseLabel CONSTANT)
    Q_PROPERTY(QString pasteLabel MEMBER pasteLabel CONSTANT)
    Q_PROPERTY(QString removeLabel MEMBER removeLabel CONSTANT)
    Q_PROPERTY(QString promptsLabel MEMBER promptsLabel CONSTANT)
    Q_PROPERTY(QString closeLabel MEMBER closeLabel CONSTANT)
    Q_PROPERTY(QString insertHelp MEMBER insertHelp CONSTANT)
    Q_PROPERTY(QString saveLabel MEMBER saveLabel CONSTANT)
    Q_PROPERTY(QString dragImageHelp MEMBER dragImageHelp CONSTANT)

public:
    static constexpr int flagMilliseconds = 1400;
    static constexpr int screenshotDelayMilliseconds = 250;

    struct Parts
    {
        FileModel &files;
        PromptStore &prompts;
        ClipboardAccess &clipboard;
        TextBridge &bridge;
        FileDialogs &dialogs;
        ScreenshotPicker &picker;
        std::function<void()> hideSidebar;
        std::function<void(const QString &source)> showSidebar;
    };

    explicit DropBoxController(Parts parts, QObject *parent = nullptr);

    [[nodiscard]] bool hasFile() const;
    [[nodiscard]] QString fileName() const;
    [[nodiscard]] QString fileDetail() const;
    [[nodiscard]] bool fileHasImage() const;
    [[nodiscard]] QUrl thumbnail() const;
    [[nodiscard]] bool readable() const;
    [[nodiscard]] FileActionListModel *actions() { return &m_actions; }
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool promptRunning() const;
    [[nodiscard]] bool offersPrompts() const;
    [[nodiscard]] bool canPaste() const { return m_canPaste; }
    [[nodiscard]] QString error() const;

    [[nodiscard]] bool hasOutput() const;
    [[nodiscard]] QString outputTitle() const;
    [[nodiscard]] bool outputIsImage() const;
    [[nodiscard]] bool outputIsProse() const;
    [[nodiscard]] QString outputText() const;
    [[nodiscard]] QUrl outputImage() const;
    [[nodiscard]] bool copied() const { return m_copiedTimer.isActive(); }
    [[nodiscard]] QString copyLabel() const;
    [[nodiscard]] QString copySymbol() const;
    [[nodiscard]] bool inserted() const { return m_insertedTimer.isActive(); }
    [[nodiscard]] QString insertLabel() const;

    // The ways in.
    Q_INVOKABLE void takeScreenshot();
    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void paste();
    // A drop: the first local file of `urls`, else an image's encoded bytes; false when neither is there.
    Q_INVOKABLE bool handleDrop(const QList<QUrl> &urls, const QByteArray &imageBytes = {});
    Q_INVOKABLE void removeFile();
    // Checks again whether the clipboard holds an image (it is watched while the box is shown).
    Q_INVOKABLE void refreshPaste();

    Q_INVOKABLE void perform(const QString &actionId);
    Q_INVOKABLE void runPrompt(const QString &promptId);
    Q_INVOKABLE void cancel();

    Q_INVOKABLE void copy();
    Q_INVOKABLE void insert();
    Q_INVOKABLE void save();
    Q_INVOKABLE void closeOutput();

    // The tasks behind the buttons, for tests.
    [[nodiscard]] QCoro::Task<> screenshot();
    [[nodiscard]] QCoro::Task<> choose();
    [[nodiscard]] QCoro::Task<bool> insertOutput();
    [[nodiscard]] QCoro::Task<> saveOutput();

    const QString emptyTitle = QStringLiteral("Drop a file or image here");
    const QString emptyDetail = QStringLiteral("Images, screenshots, PDFs, text, CSV, JSON");
    const QString emptyAccessibleName
        = QStringLiteral("Drop a file or image here, take a screenshot, or choose a file");
    const QString unreadableText
        = QStringLiteral("Scrivlo can't read this kind of file yet. Try an image, PDF, text, CSV or JSON file.");

    const QString screenshotLabel = QStringLiteral("Screenshot");
    const QString screenshotHelp = QStringLiteral("Drag over any part of the screen");
    const QString chooseLabel = QStringLiteral("Choose…");
    const QString pasteLabel = QStringLiteral("Paste");
    const QString removeLabel = QStringLiteral("Remove file");
    const QString promptsLabel = QStringLiteral("My prompts");
    const QString closeLabel = QStringLiteral("Close");
    const QString insertHelp = QStringLiteral("Paste into the app you were writing in");
    const QString saveLabel = QStringLiteral("Save…");
    const QString dragImageHelp = QStringLiteral("Drag the image into any app");

Q_SIGNALS:
    void fileChanged();
    void runningChanged();
    void promptsOfferChanged();
    void canPasteChanged();
    void errorChanged();
    void outputChanged();
    void copiedChanged();
    void insertedChanged();

private:
    void flash(QTimer &timer, void (DropBoxController::*changed)());

    Parts m_parts;
    FileActionListModel m_actions;
    QTimer m_copiedTimer;
    QTimer m_insertedTimer;
    QTimer m_clipboardWatch;
    quint64 m_seenClipboard = ~quint64(0);
    bool m_canPaste = false;
    int m_fileGeneration = 0; // in image addresses, so that views load the new picture
    int m_outputGeneration = 0;
};
