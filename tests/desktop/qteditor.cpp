// A small Qt editor for desktop tests: a plain-text editor holding the given text; with --password a password
// field holding it; with --rich a rich-text field where an image stands inside the text, as links and blocks
// do in browsers' rich-text fields (accessibility shows U+FFFC there; a copy gives the image's name); with
// --ignore-paste a plain-text editor that ignores the paste key; with --selected a plain-text editor with all its
// text selected (for desktops where a test cannot type or drag), which with QT_EDITOR_REPORT set prints each new text.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextImageFormat>

#include <cstdio>

namespace {

class RichField : public QTextEdit
{
protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor selection = textCursor();
        QString plain;
        for (QTextBlock block = document()->findBlock(selection.selectionStart());
             block.isValid() && block.position() <= selection.selectionEnd(); block = block.next()) {
            if (block.position() > selection.selectionStart())
                plain += u'\n';
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int from = std::max(fragment.position(), selection.selectionStart());
                const int to = std::min(fragment.position() + fragment.length(), selection.selectionEnd());
                if (from >= to)
                    continue;
                if (fragment.charFormat().isImageFormat())
                    plain += fragment.charFormat().toImageFormat().name();
                else
                    plain += fragment.text().mid(from - fragment.position(), to - from);
            }
        }
        auto *data = new QMimeData;
        data->setText(plain);
        return data;
    }
};

class PasteIgnoringEditor : public QPlainTextEdit
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Paste))
            return;
        QPlainTextEdit::keyPressEvent(event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const QString mode = args.value(0).startsWith(u"--") ? args.value(0) : QString();
    const QString text = args.value(mode.isEmpty() ? 0 : 1);
    std::unique_ptr<QWidget> window;
    if (mode == u"--password") {
        auto *field = new QLineEdit(text);
        field->setEchoMode(QLineEdit::Password);
        window.reset(field);
    } else if (mode == u"--rich") {
        // TEXT holds "@" where the image named IMAGE (the third argument) stands.
        auto *field = new RichField;
        const QString image = args.value(2);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        field->document()->addResource(QTextDocument::ImageResource, QUrl(image), picture);
        QTextCursor cursor(field->document());
        const QStringList parts = text.split(u'@');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                QTextImageFormat format;
                format.setName(image);
                cursor.insertImage(format);
            }
            cursor.insertText(parts[i]);
        }
        window.reset(field);
    } else if (mode == u"--ignore-paste") {
        auto *editor = new PasteIgnoringEditor;
        editor->setPlainText(text);
        window.reset(editor);
    } else if (mode == u"--selected") {
        auto *editor = new QPlainTextEdit(text);
        editor->selectAll();
        // For timings: each new text on a line of its own, as soon as it changes.
        if (qEnvironmentVariableIsSet("QT_EDITOR_REPORT"))
            QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor] {
                std::printf("%s\n", qPrintable(editor->toPlainText().replace(u'\n', u' ')));
                std::fflush(stdout);
            });
        window.reset(editor);
    } else {
        window.reset(new QPlainTextEdit(text));
    }
    window->setWindowTitle(QStringLiteral("Scrivlo test editor"));
    window->resize(480, 200);
    window->show();
    window->setFocus();
    return QApplication::exec();
}
