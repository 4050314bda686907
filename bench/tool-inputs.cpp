// Writes the inputs of bench/tools into a folder: a JSON file of about 50 MB, a CSV file of about 5 MB, a
// 200-page PDF with a text layer and one page of text as an image, all the same at every run.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {

const char *const kWords[] = {"garden", "committee", "water", "tank",   "spring",  "planting", "summer", "fence",
                              "seeds",  "north",     "beds",  "agreed", "meeting", "report",   "budget", "volunteers"};

QString sentence(quint32 &seed, int words)
{
    QString text;
    for (int i = 0; i < words; ++i) {
        seed = seed * 1664525u + 1013904223u;
        text += (i ? QStringLiteral(" ") : QString()) + QString::fromLatin1(kWords[(seed >> 16) % 16]);
    }
    return text;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray json(qsizetype target)
{
    QByteArray out = "[";
    quint32 seed = 1;
    for (int i = 0; out.size() < target; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out += (i ? ",\n" : "\n") + QByteArray(R"(  {"id": )") + QByteArray::number(i) + R"(, "name": "item )"
            + QByteArray::number(i) + R"(", "price": )" + QByteArray::number((seed >> 8) % 100000) + "."
            + QByteArray::number(seed % 100).rightJustified(2, '0') + R"(, "serial": 1234567890123456)"
            + QByteArray::number(seed % 10000).rightJustified(4, '0') + R"(, "active": )"
            + (seed & 1 ? "true" : "false") + R"(, "tags": ["a/b", "c"], "note": ")" + sentence(seed, 6).toUtf8()
            + R"(", "dims": {"w": 1.5, "h": 2e3}})";
    }
    return out + "\n]\n";
}

QByteArray csv(qsizetype target)
{
    QByteArray out = "id,name,city,amount,comment\n";
    quint32 seed = 2;
    for (int i = 0; out.size() < target; ++i)
        out += QByteArray::number(i) + ",person " + QByteArray::number(i % 5000) + ",\"Oslo, Norway\","
            + QByteArray::number(i * 7 % 1000) + ".50," + sentence(seed, 5).toUtf8() + '\n';
    return out;
}

void pdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    quint32 seed = 3;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 55; ++line)
            painter.drawText(40, 40 + line * 13, line % 12 == 11 ? QString() : sentence(seed, 12));
    }
}

QImage page()
{
    QImage image(1700, 2200, QImage::Format_RGB32); // a letter page at 200 dpi
    image.fill(Qt::white);
    image.setDotsPerMeterX(7874);
    image.setDotsPerMeterY(7874);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    quint32 seed = 4;
    for (int line = 0; line < 45; ++line)
        if (line % 9 != 8)
            painter.drawText(120, 160 + line * 44, sentence(seed, 9));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tool-inputs FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!writeFile(dir.filePath(QStringLiteral("data.json")), json(qsizetype(50) * 1000 * 1000))
        || !writeFile(dir.filePath(QStringLiteral("data.csv")), csv(qsizetype(5) * 1000 * 1000))
        || !page().save(dir.filePath(QStringLiteral("page.png")))) {
        std::fprintf(stderr, "tool-inputs: cannot write into %s\n", argv[1]);
        return 1;
    }
    pdf(dir.filePath(QStringLiteral("book.pdf")), 200);
    return 0;
}
