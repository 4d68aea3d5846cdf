/*
 * Writes 24-bit bitmaps: WriteBitmap24 checks the size, builds both headers in memory, then,
 * inside an atomic file write, has an OrderedPool draw bands of 16 rows in parallel and writes the
 * finished bands bottom band first. The CPicture overload passes its rows through as the row
 * source.
 */
#include "providers/BitmapWriter.h"

#include "engine/OrderedPool.h"

#include "platform/AtomicFile.h"
#include "platform/LittleEndian.h"

#include <memory>
#include <vector>

namespace devadire {

namespace {

// Rows made by one job when a bitmap is drawn.
constexpr uint32_t ROWS_PER_BAND = 16;

} // namespace

namespace { } // namespace

ErrorOr<void> WriteBitmap24(const std::string& path, uint32_t width, uint32_t height, const BitmapRowSource& rows)
{
    // The info header holds width and height as signed 32-bit values, hence the upper bound.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return Error::withMessage("a bitmap needs a width and a height");
    // Width 5 gives 15 pixel bytes padded to 16 per row; with height 3 the image is 48 bytes and
    // the file 54 + 48 = 102.
    const uint64_t rowBytes = Bitmap24RowBytes(width);
    const uint64_t imageBytes = rowBytes * height;
    const uint64_t fileBytes = BITMAP_HEADERS_SIZE + imageBytes;
    // The file size has to fit the 32-bit size field of the file header.
    if (fileBytes > 0xFFFFFFFFull)
        return Error::withMessage("the bitmap would exceed 4 GiB");

    uint8_t headers[BITMAP_HEADERS_SIZE] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    writeLe32(headers + 2, uint32_t(fileBytes));
    writeLe32(headers + 10, BITMAP_HEADERS_SIZE);
    uint8_t* info = headers + 14;
    writeLe32(info, 40);
    writeLe32(info + 4, width);
    writeLe32(info + 8, height); // positive: bottom-up
    writeLe16(info + 12, 1);
    writeLe16(info + 14, 24);
    writeLe32(info + 16, 0); // uncompressed
    writeLe32(info + 20, uint32_t(imageBytes));
    writeLe32(info + 24, 2835);
    writeLe32(info + 28, 2835);

    return platform::writeFileAtomically(path, [&](platform::File& file) -> ErrorOr<void> {
        platform::BufferedFileWriter writer(file);
        auto written = writer.write(headers, sizeof headers);
        if (written.isError())
            return written;
        // Bands of rows are made on every core and written in file order (bottom-up).
        OrderedPool<std::unique_ptr<std::vector<uint8_t>>> pool;
        uint32_t next = height; // the band below `next` is the next one to hand out
        auto band = [&rows, width, rowBytes](uint32_t top, uint32_t count) {
            auto stored = std::make_unique<std::vector<uint8_t>>(size_t(rowBytes) * count, 0);
            std::vector<uint8_t> rgb(size_t(width) * 3);
            for (uint32_t index = 0; index < count; ++index) {
                // The file holds the bottom row first, and each pixel as blue, green, red.
                rows(top + count - 1 - index, rgb.data());
                uint8_t* out = stored->data() + size_t(rowBytes) * index;
                for (size_t x = 0; x < width; ++x) {
                    out[3 * x] = rgb[3 * x + 2];
                    out[3 * x + 1] = rgb[3 * x + 1];
                    out[3 * x + 2] = rgb[3 * x];
                }
            }
            return stored;
        };
        while (next > 0 || !pool.Empty()) {
            // While bands remain and the pool has room, submitting comes before taking results, so
            // jobs keep running; only a full pool or no bands left makes the loop wait on Next.
            if (next > 0 && !pool.Full()) {
                // Bands go out from the bottom: height 40 gives rows 24 to 39, then 8 to 23, then
                // 0 to 7.
                const uint32_t count = std::min(next, ROWS_PER_BAND);
                next -= count;
                // The band's top is copied into the job because next keeps changing.
                pool.Submit([&band, top = next, count] { return band(top, count); });
                continue;
            }
            const auto stored = pool.Next();
            written = writer.write(stored->data(), stored->size());
            if (written.isError())
                return written;
        }
        // Writes the last partial buffer; its result becomes the result of the atomic write.
        return writer.flush();
    });
}

ErrorOr<void> WriteBitmap24(const std::string& path, const CPicture& picture)
{
    return WriteBitmap24(path, picture.Width(), picture.Height(),
                         [&](uint32_t row, uint8_t* rgb) { picture.RowAsRgb(row, rgb); });
}

} // namespace devadire
