#include "panel/devices/PDFLoader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// One page image as the QML views get it from "pdfReader" (the document
// loaded, the page taken and rendered at 150 dpi, nothing cached), against
// poppler's pdftoppm at the same resolution on the same page, its process
// start included, its image written to /dev/null. The document is written
// with QPdfWriter at the first use: an A4 page of text, an A4 page of vector
// drawing and an A4 page filled by one large picture.

namespace {

const QString kPdftoppm = QStringLiteral("/usr/bin/pdftoppm");
const QSizeF kA4Points(595, 842);

enum Page
{
    TextPage,
    VectorPage,
    PicturePage
};

void drawText(QPainter& painter)
{
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const QString line = QStringLiteral("Firing program 7: heat to 950 degC at 55 K/min, hold 2 min, vacuum "
                                        "on from 600 degC, cool to 650 degC with the lift open.");
    for (int row = 0; row < 72; ++row)
        painter.drawText(QPointF(36, 40 + row * 11), QString::number(row + 1) + QStringLiteral("  ") + line);
}

// Curves, strokes and filled shapes in many colours.
void drawVectors(QPainter& painter)
{
    QRandomGenerator random(42);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int shape = 0; shape < 3000; ++shape) {
        const QPointF start(random.bounded(595.0), random.bounded(842.0));
        QPainterPath path(start);
        path.cubicTo(start + QPointF(random.bounded(80.0), -random.bounded(80.0)),
                     start + QPointF(-random.bounded(80.0), random.bounded(80.0)),
                     start + QPointF(random.bounded(120.0) - 60, random.bounded(120.0) - 60));
        const QColor colour = QColor::fromHsv(random.bounded(360), 200, 200, 160);
        painter.setPen(QPen(colour, 0.5 + random.bounded(2.0)));
        if (shape % 3 == 0)
            painter.fillPath(path, colour);
        else
            painter.drawPath(path);
    }
}

// A photograph's worth of pixels: 2480 x 3508 (A4 at 300 dpi) of smooth
// colour with noise, so that it compresses as little as a photograph does.
void drawPicture(QPainter& painter)
{
    QImage picture(2480, 3508, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int noise = int(random.bounded(32));
            line[x] = qRgb((x / 10 + noise) & 0xff, (y / 14 + noise) & 0xff, ((x + y) / 24 + noise) & 0xff);
        }
    }
    painter.drawImage(QRectF(QPointF(0, 0), kA4Points), picture);
}

class Document
{
public:
    static const Document& instance()
    {
        static const Document document;
        return document;
    }
    QString path() const { return m_dir.filePath(QStringLiteral("bench.pdf")); }

private:
    Document()
    {
        QPdfWriter writer(path());
        writer.setResolution(72);
        writer.setPageSize(QPageSize(kA4Points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        drawText(painter);
        writer.newPage();
        drawVectors(painter);
        writer.newPage();
        drawPicture(painter);
        painter.end();
    }

    QTemporaryDir m_dir;
};

// The loader prints a line when it is made and two per image; they go to
// /dev/null while the benchmark runs, so that its report stays readable.
class QuietStdout
{
public:
    QuietStdout()
        : m_saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

void PdfReader(benchmark::State& state)
{
    const QString id = Document::instance().path() + QLatin1Char('/') + QString::number(state.range(0));
    const QuietStdout quiet;
    PDFLoader loader;
    for (auto _ : state) {
        const QImage image = loader.requestImage(id, nullptr, QSize());
        if (image.width() != 1240)
            state.SkipWithError("no page image");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void Pdftoppm(benchmark::State& state)
{
    const QString page = QString::number(state.range(0) + 1);
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(kPdftoppm, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), page,
                                  QStringLiteral("-l"), page, Document::instance().path()});
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            state.SkipWithError("pdftoppm failed");
    }
}

void pages(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("page")->Arg(TextPage)->Arg(VectorPage)->Arg(PicturePage);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(PdfReader)->Apply(pages);
BENCHMARK(Pdftoppm)->Apply(pages);

// QPdfWriter needs the GUI application for its fonts; no window is shown.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
