/*
 * Writes a report image as an 8-bit RGB PNG through libpng. SaveReportPng checks the requested
 * size against the image, copies that top-left region into a blue-green-red image and opens the
 * file. It then hands a plain PngJob to EncodePng, which writes one row at a time and reports
 * progress through CallProgress into the caller's std::function. After encoding, the stream is
 * flushed and closed, and a failure at either step also makes the result false.
 */
#include "bugreport/ReportPng.h"

#include <QFile>
#include <cstdint>
#include <cstdio>
#include <png.h>

namespace bugreport {
namespace {

using ProgressFn = void (*)(const void* context, int progress);

// Plain data only: the encoder's error path longjmps through the function
// that uses it, which must not own objects with destructors.
struct PngJob {
    std::FILE* file;
    const unsigned char* bits; // blue, green, red bytes, top row first
    std::size_t bytesPerLine;
    png_uint_32 width;
    png_uint_32 height;
    ProgressFn progress;
    const void* context;
};

// libpng's default error handling longjmps back to the setjmp below; the write struct is then
// destroyed and false returned, and whatever was already written stays in the file.
bool EncodePng(const PngJob* job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, job->file);
    png_set_compression_level(png, 9);
    // Matches the byte order of Format_BGR888 rows, so no pixel has to be swapped before writing.
    png_set_bgr(png);
    png_set_IHDR(png, info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    job->progress(job->context, 0);
    for (png_uint_32 row = 0; row < job->height; ++row) {
        // Widened to 64 bits before multiplying so that tall images cannot overflow; e.g. height
        // 1000 and row 500 give 500 * 8192 / 1000 = 4096.
        job->progress(job->context, static_cast<int>(static_cast<std::uint64_t>(row) *
                                                     kProgressMax / job->height));
        // Steps by bytesPerLine rather than width * 3 because QImage rows may carry padding; the
        // cast only fits libpng's non-const parameter.
        png_bytep line = const_cast<png_bytep>(job->bits + row * job->bytesPerLine);
        png_write_rows(png, &line, 1);
    }
    job->progress(job->context, 0);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void CallProgress(const void* context, int progress)
{
    // The context is the address of SaveReportPng's onProgress, which lives for the whole encode;
    // an empty function is skipped.
    const auto* onProgress = static_cast<const std::function<void(int)>*>(context);
    if (*onProgress)
        (*onProgress)(progress);
}

} // namespace

bool SaveReportPng(const QString& path, const QImage& image, int width, int height,
                   const std::function<void(int progress)>& onProgress)
{
    if (image.isNull() || width <= 0 || height <= 0 || width > image.width() ||
        height > image.height())
        return false;
    // Copying first means only the requested rows and columns are converted and encoded.
    const QImage bgr = image.copy(0, 0, width, height).convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return false;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const PngJob job{file,
                     bgr.constBits(),
                     static_cast<std::size_t>(bgr.bytesPerLine()),
                     static_cast<png_uint_32>(width),
                     static_cast<png_uint_32>(height),
                     &CallProgress,
                     &onProgress};
    bool ok = EncodePng(&job);
    // A full disk may only show when the buffered rest is written out.
    if (std::fflush(file) != 0 || std::ferror(file))
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

} // namespace bugreport
