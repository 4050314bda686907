// A small Qt editor for desktop tests: a plain-text editor holding the given text, or with --password a
// password field holding it.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const bool password = args.value(0) == QLatin1String("--password");
    const QString text = args.value(password ? 1 : 0);
    std::unique_ptr<QWidget> window;
    if (password) {
        auto *field = new QLineEdit(text);
        field->setEchoMode(QLineEdit::Password);
        window.reset(field);
    } else {
        window.reset(new QPlainTextEdit(text));
    }
    window->setWindowTitle(QStringLiteral("Scrivlo test editor"));
    window->resize(480, 200);
    window->show();
    window->setFocus();
    return QApplication::exec();
}
