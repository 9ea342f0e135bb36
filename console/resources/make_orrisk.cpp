// Draws the resource file's pictures and lists everything it holds, at build time:
//   make_orrisk <source folder> <output folder>
// Reads <source>/pictures.txt (identifier, kind, width, height, caption), draws each picture
// into <output>/bitmap/<id>.png or <output>/jpeg/<id>.jpg (the kind "strip" is a tool bar strip
// of square button faces, "dsub25" a bitmap of the control ports' 25-pin connector), and writes
// <output>/orrisk.qrc with the strings, those pictures, the unit pictures (<source>/movie) and
// the animation (<source>/avi), for rcc to pack.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTextStream>
#include <cstdlib>
#include <iostream>

namespace {

struct Picture {
    int id = 0;
    QString kind;
    int width = 0;
    int height = 0;
    QString caption;
};

QImage Draw(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    image.fill(QColor(0xDD, 0xDD, 0xDD));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromHsv((picture.id * 37) % 360, 110, 210);
    painter.setPen(fill.darker(160));
    painter.setBrush(fill);
    const QRectF frame = QRectF(image.rect()).adjusted(0.5, 0.5, -1.5, -1.5);
    painter.drawRoundedRect(frame, picture.height / 8.0, picture.height / 8.0);
    if (picture.height >= 24) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(8, std::min(picture.height / 4, picture.width / 10)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, picture.caption);
    }
    return image;
}

// A tool bar strip: one square button face per picture height, each its own colour so the
// buttons tell apart, without a caption that would run across them. The caption says which
// state the strip shows: "disabled" grey, "hot" lighter, anything else plain.
QImage DrawStrip(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = picture.height;
    const bool disabled = picture.caption == QLatin1String("disabled");
    const int value = picture.caption == QLatin1String("hot") ? 240 : 205;
    for (int button = 0; button * side < picture.width; ++button) {
        const QColor fill = QColor::fromHsv((button * 47) % 360, disabled ? 0 : 120, value);
        painter.setPen(fill.darker(disabled ? 120 : 160));
        painter.setBrush(fill);
        const QRectF face = QRectF(button * side + 2.5, 2.5, side - 5, side - 5);
        painter.drawRoundedRect(face, side / 6.0, side / 6.0);
    }
    return image;
}

// The face of a 25-pin connector filling the picture: 13 sockets on the upper row, 12 on the
// lower. The control-port view places its pin buttons on the sockets, so both keep these
// positions: a pitch of 36 pixels from x = 30 (upper row at y = 40, lower row half a pitch in
// at y = 88), each socket's button 18 pixels square.
QImage DrawConnector(const Picture& picture) {
    constexpr int kPitch = 36;
    constexpr int kButton = 18;
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = picture.width;
    const QPolygonF shell({{8, 18}, {w - 8, 18}, {w - 26, 122}, {26, 122}});
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.setBrush(QColor(200, 200, 205));
    painter.drawPolygon(shell);
    const QPolygonF face({{18, 26}, {w - 18, 26}, {w - 34, 114}, {34, 114}});
    painter.setPen(QPen(QColor(120, 120, 125), 1));
    painter.setBrush(QColor(232, 232, 236));
    painter.drawPolygon(face);
    painter.setPen(QPen(QColor(150, 125, 60), 2));
    painter.setBrush(Qt::white);
    for (int pin = 1; pin <= 25; ++pin) {
        const bool upper = pin <= 13;
        const double x = upper ? 30 + (pin - 1) * kPitch : 30 + kPitch / 2 + (pin - 14) * kPitch;
        const double y = upper ? 40 : 88;
        painter.drawEllipse(QPointF(x + kButton / 2.0, y + kButton / 2.0), 11, 11);
    }
    return image;
}

bool ReadPictures(const QString& path, std::vector<Picture>& pictures) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 5) {
            std::cerr << "make_orrisk: bad line: " << line.toStdString() << '\n';
            return false;
        }
        pictures.push_back(
            {fields[0].toInt(), fields[1], fields[2].toInt(), fields[3].toInt(), fields[4]});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: make_orrisk <source folder> <output folder>\n";
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir output(QString::fromLocal8Bit(argv[2]));
    std::vector<Picture> pictures;
    if (!ReadPictures(source.filePath(QStringLiteral("pictures.txt")), pictures)) {
        std::cerr << "make_orrisk: cannot read the picture table\n";
        return 1;
    }
    QString qrc = QStringLiteral("<RCC>\n<qresource prefix=\"/\">\n");
    const auto add = [&qrc](const QString& alias, const QString& file) {
        qrc += QStringLiteral("<file alias=\"%1\">%2</file>\n").arg(alias, file);
    };
    add(QStringLiteral("strings.txt"), source.absoluteFilePath(QStringLiteral("strings.txt")));
    for (const Picture& picture : pictures) {
        const bool jpeg = picture.kind == QLatin1String("jpeg");
        const QString name = QStringLiteral("%1/%2.%3")
                                 .arg(jpeg ? QStringLiteral("jpeg") : QStringLiteral("bitmap"))
                                 .arg(picture.id)
                                 .arg(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
        output.mkpath(QFileInfo(output.filePath(name)).path());
        const QImage image = picture.kind == QLatin1String("dsub25")  ? DrawConnector(picture)
                             : picture.kind == QLatin1String("strip") ? DrawStrip(picture)
                                                                      : Draw(picture);
        if (!image.save(output.filePath(name), jpeg ? "JPEG" : "PNG")) {
            std::cerr << "make_orrisk: cannot write " << name.toStdString() << '\n';
            return 1;
        }
        add(name, output.absoluteFilePath(name));
    }
    for (const QString& folder : {QStringLiteral("movie"), QStringLiteral("avi")}) {
        const QDir files(source.filePath(folder));
        for (const QString& file : files.entryList(QDir::Files, QDir::Name)) {
            add(folder + QLatin1Char('/') + file, files.absoluteFilePath(file));
        }
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    QFile list(output.filePath(QStringLiteral("orrisk.qrc")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Text) || list.write(qrc.toUtf8()) < 0) {
        std::cerr << "make_orrisk: cannot write the resource list\n";
        return 1;
    }
    return 0;
}
