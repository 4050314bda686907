// A fuzz target for the formatting of model answers (untrusted text): every form of TextFormat, which must
// neither crash nor leave markup unescaped. Built like answerparsers.cpp: libFuzzer with clang, a replay
// driver over the committed corpus otherwise.
#include "core/textformat.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString display = TextFormat::display(answer);
    // Nothing of the answer may open a tag: the only '<' are the ones the formatter writes.
    for (qsizetype at = display.indexOf(u'<'); at >= 0; at = display.indexOf(u'<', at + 1)) {
        const QStringView rest = QStringView(display).sliced(at);
        bool known = false;
        for (const char16_t *tag : {u"<br>", u"<b>", u"</b>", u"<i>", u"</i>", u"<s>", u"</s>", u"<code>", u"</code>",
                                    u"<a href=\"", u"</a>"})
            known = known || rest.startsWith(QStringView(tag));
        if (!known)
            std::abort();
    }
    (void)TextFormat::plain(answer);
    (void)TextFormat::html(answer);
    (void)TextFormat::rtf(answer);
    return 0;
}
