#include "providers/BitmapWriter.h"

#include "platform/AtomicFile.h"
#include "platform/LittleEndian.h"

#include <vector>

namespace devadire {

namespace { } // namespace

ErrorOr<void> WriteBitmap24(const std::string& path, uint32_t width, uint32_t height, const BitmapRowSource& rows)
{
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return Error::withMessage("a bitmap needs a width and a height");
    const uint64_t rowBytes = Bitmap24RowBytes(width);
    const uint64_t imageBytes = rowBytes * height;
    const uint64_t fileBytes = BITMAP_HEADERS_SIZE + imageBytes;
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
        std::vector<uint8_t> rgb(size_t(width) * 3);
        std::vector<uint8_t> stored(size_t(rowBytes), 0);
        for (uint32_t row = height; row-- > 0;) {
            rows(row, rgb.data());
            for (size_t x = 0; x < width; ++x) {
                stored[3 * x] = rgb[3 * x + 2];
                stored[3 * x + 1] = rgb[3 * x + 1];
                stored[3 * x + 2] = rgb[3 * x];
            }
            written = writer.write(stored.data(), stored.size());
            if (written.isError())
                return written;
        }
        return writer.flush();
    });
}

ErrorOr<void> WriteBitmap24(const std::string& path, const CPicture& picture)
{
    return WriteBitmap24(path, picture.Width(), picture.Height(),
                         [&](uint32_t row, uint8_t* rgb) { picture.RowAsRgb(row, rgb); });
}

} // namespace devadire
