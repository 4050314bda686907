// A program that puts its argument on the clipboard and serves it until another program takes the
// clipboard, as clipboard tools do: the user's clipboard, held by someone else than the program under test.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromLocal8Bit(argv[1]), QClipboard::Clipboard);
    // Looked at a moment after each change: Qt tells of the change before it has let go of its data.
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            QTimer::singleShot(100, clipboard, [clipboard] {
                if (!clipboard->ownsClipboard())
                    QGuiApplication::quit();
            });
    });
    return QGuiApplication::exec();
}
