#include "bugreport/ReportImage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace bugreport {
namespace {

// The same face and size everywhere, so reports from different desktops read alike.
QFont ReportFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    return font;
}

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Keeps the picture within what can be built and sent; text below is cut.
constexpr int kMaxTextHeight = 16384;

} // namespace

QImage ComposeReportImage(const QImage& screenshot, const QString& reportText)
{
    if (screenshot.isNull() || reportText.isEmpty())
        return QImage();
    const int width = screenshot.width();
    const int shotHeight = screenshot.height();
    const QFont font = ReportFont();
    // Measured within the width the text is drawn into (inside the frame), so
    // the lines break where they are drawn and nothing is cut off.
    const int textWidth = std::max(1, width - 2);
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, INT_MAX / 2),
                                                         kTextFlags, reportText);
    const int textHeight = std::clamp(needed.height(), 1, kMaxTextHeight);
    // The box: top frame row, the text, bottom frame row.
    const int boxHeight = textHeight + 2;

    QImage report(width, shotHeight + boxHeight, QImage::Format_RGB32);
    if (report.isNull())
        return QImage();
    report.fill(Qt::white);
    QPainter painter(&report);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, screenshot);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawRect(0, shotHeight, width - 1, boxHeight - 1);
    painter.setFont(font);
    painter.drawText(QRect(1, shotHeight + 1, textWidth, textHeight), kTextFlags, reportText);
    painter.end();
    return report;
}

int CaptureWidth(int screenWidth)
{
    return screenWidth == 1366 ? 1360 : screenWidth;
}

} // namespace bugreport
