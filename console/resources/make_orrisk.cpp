// Draws the resource file's pictures and lists everything it holds, at build time:
//   make_orrisk <source folder> <icon list> <output folder>
// Reads <source>/pictures.txt (identifier, kind, width, height, caption), draws each picture
// into <output>/bitmap/<id>.png or <output>/jpeg/<id>.jpg by its kind (see Kinds), and writes
// <output>/orrisk.qrc with the strings, those pictures, the icon theme's symbols of the icon list
// (a line each: resource alias "icon/<size>/<name>.svg", a tab, the theme's file), the unit
// pictures (<source>/movie) and the animation (<source>/avi), for rcc to pack.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QTextStream>
#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

namespace {

// What a picture is drawn from besides its row: the source folder (the unit pictures) and the
// icon theme's files by resource alias.
struct Sources {
    QDir source;
    std::map<QString, QString> icons;
};

struct Picture {
    int id = 0;
    QString kind;
    int width = 0;
    int height = 0;
    QString caption;
};

// A rounded face in a colour of its own.
QImage DrawTag(const Picture& picture, const Sources&) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    image.fill(QColor(0xDD, 0xDD, 0xDD));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromHsv((picture.id * 37) % 360, 110, 210);
    painter.setPen(fill.darker(160));
    painter.setBrush(fill);
    const QRectF frame = QRectF(image.rect()).adjusted(0.5, 0.5, -1.5, -1.5);
    painter.drawRoundedRect(frame, picture.height / 8.0, picture.height / 8.0);
    return image;
}

// A stand-in: the rounded face with its caption.
QImage Draw(const Picture& picture, const Sources& sources) {
    QImage image = DrawTag(picture, sources);
    if (picture.height >= 24) {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(8, std::min(picture.height / 4, picture.width / 10)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, picture.caption);
    }
    return image;
}

// A see-through picture of the row's size.
QImage Transparent(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// The theme's file of icon `name` drawn nearest to `pixels`: the menu size up to 16 pixels, else
// the tool bar size. Empty when the icon list lacks it.
QString IconFile(const Sources& sources, const QString& name, int pixels) {
    const QString alias = QStringLiteral("icon/%1/%2.svg").arg(pixels <= 16 ? 16 : 22).arg(name);
    const auto found = sources.icons.find(alias);
    return found == sources.icons.end() ? QString() : found->second;
}

// Draws the SVG `file` into `box` of `image`, keeping its proportions; false when it is no SVG.
bool DrawSvg(QImage& image, const QString& file, const QRectF& box) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) {
        return false;
    }
    const QSizeF size = QSizeF(renderer.defaultSize()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF place(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, place);
    return true;
}

// The theme's icon named by the caption, filling the picture.
QImage DrawIcon(const Picture& picture, const Sources& sources) {
    QImage image = Transparent(picture);
    const QString file =
        IconFile(sources, picture.caption, std::max(picture.width, picture.height));
    return DrawSvg(image, file, image.rect()) ? image : QImage();
}

// A mark laid over another picture: the theme's icon named by the caption in the lower right
// corner, a little over half the picture, the rest see-through.
QImage DrawEmblem(const Picture& picture, const Sources& sources) {
    QImage image = Transparent(picture);
    const int side = (std::min(picture.width, picture.height) * 9 + 15) / 16;
    const QRectF corner(picture.width - side, picture.height - side, side, side);
    const QString file = IconFile(sources, picture.caption, side);
    return DrawSvg(image, file, corner) ? image : QImage();
}

// A unit's own front panel, the unit picture named by the caption, drawn small.
QImage DrawPanel(const Picture& picture, const Sources& sources) {
    QImage image = Transparent(picture);
    const QString file =
        sources.source.filePath(QStringLiteral("movie/%1.svg").arg(picture.caption));
    return DrawSvg(image, file, image.rect()) ? image : QImage();
}

// The maker's name as a word in the caption colour, the rest see-through: the tool bar's logo.
QImage DrawWordmark(const Picture& picture, const Sources&) {
    QImage image = Transparent(picture);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(picture.height * 3 / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x66, 0x66));
    painter.drawText(image.rect(), Qt::AlignCenter, picture.caption);
    return image;
}

// The main window's background while no unit is shown: a plain panel in the suite's colours
// (the form grey, the caption colour's dark teal, the active frame's amber), stretched over the
// window, so it holds no text or round shape that stretching would spoil.
QImage DrawBackdrop(const Picture& picture, const Sources&) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    QPainter painter(&image);
    const QColor form(0xDD, 0xDD, 0xDD);
    const QColor caption(0x33, 0x66, 0x66);
    const QColor amber(0xFF, 0xCC, 0x33);
    QLinearGradient shade(0, 0, 0, picture.height);
    shade.setColorAt(0, form.lighter(106));
    shade.setColorAt(1, form.darker(106));
    painter.fillRect(image.rect(), shade);
    const int margin = picture.height / 12;
    const QRect panel = image.rect().adjusted(margin, margin, -margin, -margin);
    QLinearGradient face(0, panel.top(), 0, panel.bottom());
    face.setColorAt(0, form.lighter(103));
    face.setColorAt(1, form.darker(103));
    painter.fillRect(panel, face);
    painter.setPen(QPen(caption.lighter(160), 2));
    painter.drawRect(panel);
    const int band = panel.height() / 16;
    painter.fillRect(QRect(panel.left() + 1, panel.top() + 1, panel.width() - 1, band), caption);
    painter.fillRect(QRect(panel.left() + 1, panel.top() + 1 + band, panel.width() - 1, 3), amber);
    painter.setPen(QPen(form.darker(112), 1));
    for (int y = panel.top() + 3 * band; y < panel.bottom() - band; y += 2 * band) {
        painter.drawLine(panel.left() + band, y, panel.right() - band, y);
    }
    return image;
}

// The face of a 25-pin connector filling the picture: 13 sockets on the upper row, 12 on the
// lower. The control-port view places its pin buttons on the sockets, so both keep these
// positions: a pitch of 36 pixels from x = 30 (upper row at y = 40, lower row half a pitch in
// at y = 88), each socket's button 18 pixels square.
QImage DrawConnector(const Picture& picture, const Sources&) {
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

// The pieces of a signal-flow picture: labelled blocks joined by arrows, on a light page.
class FlowPainter {
  public:
    explicit FlowPainter(const Picture& picture)
        : m_image(picture.width, picture.height, QImage::Format_RGB32), m_painter(&m_image) {
        m_image.fill(QColor(0xF4, 0xF4, 0xF0));
        m_painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        m_painter.setFont(font);
    }

    void Block(const QRectF& box, const QString& text, const QColor& fill) {
        m_painter.setPen(QPen(QColor(70, 80, 90), 1.2));
        m_painter.setBrush(fill);
        m_painter.drawRoundedRect(box, 4, 4);
        m_painter.setPen(Qt::black);
        m_painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    }

    // A line through `points` with an arrow head at its end.
    void Arrow(const QPolygonF& points) {
        m_painter.setPen(QPen(QColor(40, 60, 110), 1.6));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPolyline(points);
        const QPointF tip = points.back();
        const QLineF back(tip, points[points.size() - 2]);
        QLineF wing(tip, back.pointAt(7 / back.length()));
        QPolygonF head{tip};
        for (const double angle : {25.0, -25.0}) {
            QLineF side = wing;
            side.setAngle(back.angle() + angle);
            head << side.p2();
        }
        m_painter.setBrush(QColor(40, 60, 110));
        m_painter.drawPolygon(head);
    }

    void Text(const QRectF& box, const QString& text, int flags = Qt::AlignCenter) {
        m_painter.setPen(QColor(30, 30, 30));
        m_painter.drawText(box, flags, text);
    }

    // A measuring point: a small ring, its meter's name centred on `label`.
    void Meter(const QPointF& at, const QString& name, const QPointF& label) {
        m_painter.setPen(QPen(QColor(0, 120, 60), 1.6));
        m_painter.setBrush(QColor(200, 240, 210));
        m_painter.drawEllipse(at, 5, 5);
        m_painter.setPen(QColor(0, 90, 45));
        m_painter.drawText(QRectF(label.x() - 60, label.y() - 14, 120, 28), Qt::AlignCenter, name);
    }

    QImage Take() {
        m_painter.end();
        return m_image;
    }

  private:
    QImage m_image;
    QPainter m_painter;
};

const QColor kProcessFill(210, 225, 245);
const QColor kEndFill(235, 225, 205);

// The echo canceller's signal flow: the reference goes to the room's loudspeaker and to the
// adaptive filter, whose echo estimate is taken from the microphone's signal before the
// non-linear processing; ERL, ERLE and their total are measured along the way.
QImage DrawEchoCancellerFlow(const Picture& picture, const Sources&) {
    FlowPainter flow(picture);
    const double w = picture.width;
    const double h = picture.height;
    const double top = h * 0.22;
    const double bottom = h * 0.78;
    const double middle = w * 0.5;
    const double speaker = w - 63;
    flow.Block({8, top - 18, 110, 36}, QStringLiteral("Reference"), kEndFill);
    flow.Block({w - 118, top - 18, 110, 36}, QStringLiteral("Loudspeaker"), kEndFill);
    flow.Arrow({{118, top}, {w - 118, top}});
    flow.Block(
        {middle - 65, h * 0.5 - 18, 130, 36}, QStringLiteral("Adaptive filter"), kProcessFill);
    flow.Arrow({{w * 0.3, top}, {w * 0.3, h * 0.5}, {middle - 65, h * 0.5}});
    flow.Block({w - 118, bottom - 18, 110, 36}, QStringLiteral("Microphone"), kEndFill);
    flow.Arrow({{speaker, top + 18}, {speaker, bottom - 18}});
    flow.Block({middle - 14, bottom - 14, 28, 28}, QString(QChar(0x2212)), kProcessFill);
    flow.Arrow({{w - 118, bottom}, {middle + 14, bottom}});
    flow.Arrow({{middle, h * 0.5 + 18}, {middle, bottom - 14}});
    flow.Block({w * 0.22, bottom - 18, 90, 36}, QStringLiteral("NLP"), kProcessFill);
    flow.Arrow({{middle - 14, bottom}, {w * 0.22 + 90, bottom}});
    flow.Block({8, bottom - 18, 80, 36}, QStringLiteral("Out"), kEndFill);
    flow.Arrow({{w * 0.22, bottom}, {88, bottom}});
    const QPointF erl(speaker, h * 0.5);
    flow.Meter(erl, QStringLiteral("ERL (echo path)"), erl - QPointF(70, 0));
    const QPointF preGain(w - 150, bottom);
    flow.Meter(preGain, QStringLiteral("Pre Gain"), preGain - QPointF(0, 16));
    const QPointF erle(middle - 40, bottom);
    flow.Meter(erle, QStringLiteral("ERLE"), erle - QPointF(0, 16));
    const QPointF total((88 + w * 0.22) / 2, bottom);
    flow.Meter(total, QStringLiteral("Total (ERL + ERLE)"), total + QPointF(0, 28));
    return flow.Take();
}

// The telephone channels' signal flow: from the line past the line echo canceller (whose
// reference is what goes out to the line) through the receive side to the room, and from the
// room through the transmit side back to the line; each meter of the page marked where it
// measures.
QImage DrawTelcoMetersFlow(const Picture& picture, const Sources&) {
    FlowPainter flow(picture);
    const double w = picture.width;
    const double h = picture.height;
    const double receive = h * 0.28;
    const double transmit = h * 0.72;
    const double inner = 60;
    const double outer = w - 64;
    flow.Block({4, receive - 30, 36, transmit - receive + 60}, QStringLiteral("Line"), kEndFill);
    flow.Block(
        {w - 40, receive - 30, 36, transmit - receive + 60}, QStringLiteral("Room"), kEndFill);
    flow.Block({w * 0.36, receive - 14, 76, 28}, QStringLiteral("Echo canceller"), kProcessFill);
    flow.Arrow({{40, receive}, {w * 0.36, receive}});
    flow.Arrow({{w * 0.36 + 76, receive}, {w - 40, receive}});
    flow.Block({w * 0.36, transmit - 14, 76, 28}, QStringLiteral("Transmit"), kProcessFill);
    flow.Arrow({{w - 40, transmit}, {w * 0.36 + 76, transmit}});
    flow.Arrow({{w * 0.36, transmit}, {40, transmit}});
    flow.Arrow({{w * 0.31, transmit}, {w * 0.31, receive + 8}, {w * 0.36, receive + 8}});
    const QPointF recvInput(inner, receive);
    flow.Meter(recvInput, QStringLiteral("Recv\nInput"), recvInput - QPointF(0, 20));
    const QPointF recvOutput(outer, receive);
    flow.Meter(recvOutput, QStringLiteral("Recv\nOutput"), recvOutput - QPointF(0, 20));
    const QPointF transmitInput(outer, transmit);
    flow.Meter(transmitInput, QStringLiteral("Transmit\nInput"), transmitInput + QPointF(0, 20));
    const QPointF transmitOutput(inner, transmit);
    flow.Meter(transmitOutput, QStringLiteral("Transmit\nOutput"), transmitOutput + QPointF(0, 20));
    const std::array<const char*, 3> echoMeters{"TERL", "TERLE", "TTER"};
    for (std::size_t k = 0; k < echoMeters.size(); ++k) {
        const QPointF at(w * 0.36 - 2 + 40 * static_cast<double>(k), h * 0.5);
        flow.Meter(at, QString::fromLatin1(echoMeters[k]), at + QPointF(0, 14));
    }
    return flow.Take();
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

// The kinds of picture: where each is kept, in which format, and how it is drawn.
struct Kind {
    const char* folder;
    const char* suffix;
    const char* format;
    std::function<QImage(const Picture&, const Sources&)> draw;
};

const std::map<QString, Kind>& Kinds() {
    static const std::map<QString, Kind> kinds{
        {QStringLiteral("bitmap"), {"bitmap", "png", "PNG", Draw}},
        {QStringLiteral("tag"), {"bitmap", "png", "PNG", DrawTag}},
        {QStringLiteral("icon"), {"bitmap", "png", "PNG", DrawIcon}},
        {QStringLiteral("emblem"), {"bitmap", "png", "PNG", DrawEmblem}},
        {QStringLiteral("panel"), {"bitmap", "png", "PNG", DrawPanel}},
        {QStringLiteral("dsub25"), {"bitmap", "png", "PNG", DrawConnector}},
        {QStringLiteral("wordmark"), {"bitmap", "png", "PNG", DrawWordmark}},
        {QStringLiteral("backdrop"), {"jpeg", "jpg", "JPEG", DrawBackdrop}},
        {QStringLiteral("aecflow"), {"bitmap", "png", "PNG", DrawEchoCancellerFlow}},
        {QStringLiteral("telcoflow"), {"bitmap", "png", "PNG", DrawTelcoMetersFlow}},
    };
    return kinds;
}

// The icon list: resource alias, a tab, the theme's file.
bool ReadIcons(const QString& path, std::map<QString, QString>& icons) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        if (fields.size() == 2) {
            icons[fields[0]] = fields[1];
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: make_orrisk <source folder> <icon list> <output folder>\n";
        return 2;
    }
    Sources sources{QDir(QString::fromLocal8Bit(argv[1])), {}};
    const QDir output(QString::fromLocal8Bit(argv[3]));
    std::vector<Picture> pictures;
    if (!ReadPictures(sources.source.filePath(QStringLiteral("pictures.txt")), pictures) ||
        !ReadIcons(QString::fromLocal8Bit(argv[2]), sources.icons)) {
        std::cerr << "make_orrisk: cannot read the picture table or the icon list\n";
        return 1;
    }
    QString qrc = QStringLiteral("<RCC>\n<qresource prefix=\"/\">\n");
    const auto add = [&qrc](const QString& alias, const QString& file) {
        qrc += QStringLiteral("<file alias=\"%1\">%2</file>\n").arg(alias, file);
    };
    add(QStringLiteral("strings.txt"),
        sources.source.absoluteFilePath(QStringLiteral("strings.txt")));
    for (const Picture& picture : pictures) {
        const auto kind = Kinds().find(picture.kind);
        if (kind == Kinds().end()) {
            std::cerr << "make_orrisk: unknown kind " << picture.kind.toStdString() << '\n';
            return 1;
        }
        const QString name = QStringLiteral("%1/%2.%3")
                                 .arg(QString::fromLatin1(kind->second.folder))
                                 .arg(picture.id)
                                 .arg(QString::fromLatin1(kind->second.suffix));
        output.mkpath(QFileInfo(output.filePath(name)).path());
        const QImage image = kind->second.draw(picture, sources);
        if (image.isNull() || !image.save(output.filePath(name), kind->second.format)) {
            std::cerr << "make_orrisk: cannot draw " << name.toStdString() << " from "
                      << picture.caption.toStdString() << '\n';
            return 1;
        }
        add(name, output.absoluteFilePath(name));
    }
    for (const auto& [alias, file] : sources.icons) {
        add(alias, file);
    }
    for (const QString& folder : {QStringLiteral("movie"), QStringLiteral("avi")}) {
        const QDir files(sources.source.filePath(folder));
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
