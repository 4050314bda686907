// PDF text through Poppler, re-flowed into paragraphs.
#include "core/apperror.h"
#include "files/localtools.h"
#include "files/log.h"
#include "files/reflow.h"

#include <poppler-qt6.h>

namespace LocalTools {

namespace {

// Fonts set "fi", "fl", "ffi"… as one ligature glyph, which reaches the text layer as one character (U+FB01
// for "fi"): "ﬁrst" would not match a search for "first". Only these Latin ligatures are spelt out.
void spellOutLigatures(QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0xFB00 || c > 0xFB06)
            continue;
        const QString letters = text[i].decomposition();
        text.replace(i, 1, letters);
        i += letters.size() - 1;
    }
}

// Poppler reports every flaw of a damaged file on standard error; the user gets one sentence instead, and
// the details go to the log.
void quietPoppler()
{
    static const bool once = [] {
        Poppler::setDebugErrorFunction(
            [](const QString &message, const QVariant &) { qCDebug(lcFiles).noquote() << "Poppler:" << message; }, {});
        return true;
    }();
    (void)once;
}

QString textOf(const std::unique_ptr<Poppler::Document> &document)
{
    if (!document || document->isLocked())
        throw AppError::message(QStringLiteral("Couldn't open that PDF."));
    QString text;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        if (i > 0)
            text += u'\n';
        text += page->text(QRectF());
    }
    spellOutLigatures(text);
    const QString reflowed = Reflow::reflow(text.trimmed());
    if (reflowed.isEmpty())
        throw AppError::message(QStringLiteral("This PDF has no selectable text. Try a screenshot of it instead."));
    return reflowed;
}

} // namespace

QString pdfText(const QString &path)
{
    quietPoppler();
    return textOf(Poppler::Document::load(path));
}

QString pdfTextOfData(const QByteArray &pdf)
{
    quietPoppler();
    return textOf(Poppler::Document::loadFromData(pdf));
}

} // namespace LocalTools
