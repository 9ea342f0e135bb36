/*
 * Renders a report layout to PDF in memory, names its author and writes the result to disk.
 * SaveReportPdf calls RenderPdf, which draws through Qt's PDF writer and then hands the finished
 * bytes to WithAuthor. That function leaves the existing bytes alone and appends an incremental
 * update: a new information object, a one-entry cross-reference table and a trailer pointing back
 * to the old one. If the file's structure cannot be read, the PDF is kept as Qt wrote it.
 */
#include "console/diagnostics/report_pdf.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QRegularExpression>
#include <span>

#include "platform/file/atomic_write.h"

namespace diagnostics {

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
QByteArray PdfText(const QString& text) {
    // "A" becomes <FEFF0041>. Hexadecimal needs no escaping of brackets or backslashes, and
    // characters beyond 16 bits pass through as their two surrogates.
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

// Enough for element content, the only place it is used; single quotes are left as they are, so it
// does not suit the single-quoted attributes below.
QByteArray XmlEscaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

QByteArray XmpMetadata(const QString& title, const QString& author) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
           "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" +
           XmlEscaped(title) +
           "</rdf:li></rdf:Alt></dc:title>\n"
           "<dc:creator><rdf:Seq><rdf:li>" +
           XmlEscaped(author) +
           "</rdf:li></rdf:Seq></dc:creator>\n"
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
}

}  // namespace

QByteArray RenderPdf(const ReportLayout& layout, const QString& title, const QString& author) {
    QByteArray bytes;
    {
        // The inner block destroys the writer and then the buffer before `bytes` is read, so the
        // PDF is complete by then.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Dovrance Console"));
        writer.setPageLayout(ReportPageLayout(layout.orientation));
        writer.setDocumentXmpMetadata(XmpMetadata(title, author));
        RenderReport(layout, writer);
    }
    return WithAuthor(bytes, author).value_or(bytes);
}

// Returns nothing when there is no classic trailer with /Size, /Root and /Info, or when the
// information object cannot be found.
std::optional<QByteArray> WithAuthor(const QByteArray& pdf, const QString& author) {
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startAt < trailerAt) {
        return std::nullopt;
    }
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto info =
        QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                          .match(QString::fromLatin1(pdf.mid(startAt)));
    if (!size.hasMatch() || !root.hasMatch() || !info.hasMatch() || !prev.hasMatch()) {
        return std::nullopt;
    }
    const QByteArray header = info.captured(1).toLatin1() + " 0 obj";
    const qsizetype objectAt = pdf.indexOf(header);
    const qsizetype open = objectAt < 0 ? -1 : pdf.indexOf("<<", objectAt);
    const qsizetype close = open < 0 ? -1 : pdf.indexOf(">>", open);
    if (close < 0) {
        return std::nullopt;
    }
    // An author the writer may have set gives way to ours.
    const QByteArray entries =
        QString::fromLatin1(pdf.mid(open + 2, close - open - 2))
            .remove(QRegularExpression(QStringLiteral("/Author\\s*(\\([^)]*\\)|<[^>]*>)")))
            .toLatin1();
    // /Size is one more than the highest object number, so it is the first free one: with /Size 12
    // the new object is 12 and the new trailer says 13.
    const int number = size.captured(1).toInt();
    QByteArray out = pdf;
    if (!out.endsWith('\n')) {
        out.append('\n');
    }
    // Offsets count from the start of the file, so this is taken after the line break has been
    // added.
    const qsizetype objectOffset = out.size();
    out += QByteArray::number(number) + " 0 obj\n<<" + entries + "/Author " + PdfText(author) +
           "\n>>\nendobj\n";
    const qsizetype xrefOffset = out.size();
    // An entry must be exactly 20 bytes: ten digits of offset, five of generation, the letter n,
    // two separating spaces and a two-byte ending, here a space and a line feed.
    out += "xref\n" + QByteArray::number(number) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(number + 1) + " /Root " +
           root.captured(1).toLatin1() + " /Info " + QByteArray::number(number) + " 0 R /Prev " +
           prev.captured(1).toLatin1() + " >>\nstartxref\n" + QByteArray::number(xrefOffset) +
           "\n%%EOF\n";
    return out;
}

std::optional<std::string> SaveReportPdf(const ReportLayout& layout,
                                         const std::filesystem::path& path) {
    const QByteArray pdf =
        RenderPdf(layout, QString::fromLatin1(kPdfTitle), QString::fromLatin1(kPdfAuthor));
    return platform::file::WriteAtomicallyOrSayWhy(
        path,
        std::span(reinterpret_cast<const std::uint8_t*>(pdf.constData()),
                  static_cast<std::size_t>(pdf.size())));
}

}  // namespace diagnostics
