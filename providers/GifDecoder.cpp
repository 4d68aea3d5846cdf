/*
 * Decodes the first image of a GIF held in memory into an indexed CPicture the size of its logical
 * screen, through giflib and a read callback over a MemoryInput cursor. Both entry points open the
 * bytes the same way and apply the same screen check, which caps the pixel count at
 * CPicture::MAX_DIMENSION squared and at a budget per byte of file. DecodeGif then walks records
 * up to the first image descriptor, remembering the transparent index from graphic control
 * extensions. It builds the palette, fills the screen with the background index and copies the
 * image rows, in interlace pass order when needed, clipped to the screen. GifHandle closes the
 * giflib handle on every return path.
 */
#include "providers/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace devadire {

namespace {

// Read cursor over the caller's bytes, reached by giflib through UserData; position never passes
// size.
struct MemoryInput
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Copies at most the bytes still left, so near the end it returns fewer than requested and 0 once
// position equals size, never reading past the data.
int readFromMemory(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (count <= 0)
        return 0;
    size_t piece = std::min(static_cast<size_t>(count), input->size - input->position);
    std::memcpy(buffer, input->data + input->position, piece);
    input->position += piece;
    return static_cast<int>(piece);
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        // The error code of closing is not looked at.
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string gifError(const char* what, int code)
{
    const char* text = GifErrorString(code);
    return std::string(what) + ": " + (text ? text : "unknown GIF error");
}

// For example a 100-byte file allows (100 + 1) * 4096 = 413,696 pixels, unless MAX_DIMENSION
// squared is smaller; the +1 gives even an empty size a budget of 4096.
uint64_t pixelLimit(size_t fileSize)
{
    return std::min<uint64_t>(uint64_t(CPicture::MAX_DIMENSION) * CPicture::MAX_DIMENSION,
                              (uint64_t(fileSize) + 1) * GIF_MAX_PIXELS_PER_BYTE);
}

// Checks the logical screen; empty when it is acceptable.
std::string screenProblem(const GifFileType& gif, size_t fileSize)
{
    if (gif.SWidth <= 0 || gif.SHeight <= 0)
        return "the logical screen has no size";
    if (uint32_t(gif.SWidth) > CPicture::MAX_DIMENSION || uint32_t(gif.SHeight) > CPicture::MAX_DIMENSION)
        return "the logical screen is larger than " + std::to_string(CPicture::MAX_DIMENSION) + " pixels";
    // Both factors are widened to 64 bits, so the product of two values up to MAX_DIMENSION cannot
    // overflow.
    if (uint64_t(gif.SWidth) * uint64_t(gif.SHeight) > pixelLimit(fileSize))
        return "the logical screen is too large for a file of this size";
    return {};
}

// error is reset first so that, when DGifOpen fails and the handle is null, it holds giflib's code
// for gifError.
GifHandle openGif(MemoryInput& input, int& error)
{
    error = 0;
    return GifHandle(DGifOpen(&input, readFromMemory, &error));
}

void appendColour(std::vector<uint8_t>& palette, const GifColorType& colour)
{
    palette.push_back(colour.Red);
    palette.push_back(colour.Green);
    palette.push_back(colour.Blue);
}

} // namespace

bool IsAcceptableGif(const uint8_t* data, size_t size)
{
    MemoryInput input{data, size, 0};
    int error = 0;
    GifHandle gif = openGif(input, error);
    return gif && screenProblem(*gif, size).empty();
}

PictureDecoding DecodeGif(const uint8_t* data, size_t size)
{
    MemoryInput input{data, size, 0};
    int error = 0;
    GifHandle gif = openGif(input, error);
    if (!gif)
        return PictureDecoding::Fail(PictureFailure::Malformed, gifError("not a GIF", error));
    std::string problem = screenProblem(*gif, size);
    if (!problem.empty())
        return PictureDecoding::Fail(PictureFailure::Unsupported, problem);

    // -1 never equals a pixel value, so without an extension nothing is transparent; each graphic
    // control extension replaces the value, so the last one before the image counts.
    int transparent = -1; // from the graphic control extension before the image
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return PictureDecoding::Fail(PictureFailure::Malformed, gifError("record", gif->Error));
        if (record == TERMINATE_RECORD_TYPE)
            return PictureDecoding::Fail(PictureFailure::Malformed, "the GIF holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK)
                return PictureDecoding::Fail(PictureFailure::Malformed, gifError("extension", gif->Error));
            // block[0] is the sub-block length; bit 0 of the flags in block[1] says block[4] holds
            // the transparent index, otherwise transparency is switched off again.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : -1;
            // The remaining sub-blocks must be consumed until giflib returns a null block, or the
            // next record type would be read from the middle of the extension.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK)
                    return PictureDecoding::Fail(PictureFailure::Malformed, gifError("extension", gif->Error));
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            return PictureDecoding::Fail(PictureFailure::Malformed, "unknown GIF record");
        break;
    }

    if (DGifGetImageDesc(gif.get()) != GIF_OK)
        return PictureDecoding::Fail(PictureFailure::Malformed, gifError("image descriptor", gif->Error));
    const GifImageDesc& image = gif->Image;
    // The image gets the same size checks as the screen, against the same per-byte budget.
    if (image.Width <= 0 || image.Height <= 0)
        return PictureDecoding::Fail(PictureFailure::Malformed, "the image has no size");
    if (uint32_t(image.Width) > CPicture::MAX_DIMENSION || uint32_t(image.Height) > CPicture::MAX_DIMENSION
        || uint64_t(image.Width) * uint64_t(image.Height) > pixelLimit(size))
        return PictureDecoding::Fail(PictureFailure::Unsupported, "the image is too large");
    // A local colour table takes precedence over the global one.
    const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif->SColorMap;
    // More than 256 entries could not be addressed by the picture's 8-bit indices.
    if (!colours || colours->ColorCount <= 0 || colours->ColorCount > 256 || !colours->Colors)
        return PictureDecoding::Fail(PictureFailure::Unsupported, "the image has no colour table");

    const uint32_t width = uint32_t(gif->SWidth);
    const uint32_t height = uint32_t(gif->SHeight);
    CPicture picture = CPicture::Indexed(width, height);
    auto& palette = picture.Palette();
    for (int i = 0; i < colours->ColorCount; ++i)
        appendColour(palette, colours->Colors[i]);

    // The uncovered screen shows the background colour, which belongs to the global table.
    uint8_t background = 0;
    const ColorMapObject* global = gif->SColorMap;
    // The background index only counts when a global table exists and the index lies inside it.
    if (global && global->Colors && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < global->ColorCount) {
        const GifColorType& colour = global->Colors[gif->SBackGroundColor];
        // With the global table in use the background index is already a valid palette index.
        if (colours == global) {
            background = uint8_t(gif->SBackGroundColor);
        } else {
            // Otherwise the background's colour is looked up in the local palette; for example, a
            // 4-entry local table without it gets it appended as entry 4. With 256 entries and no
            // match, found is 256 and the background falls back to index 0.
            size_t entries = palette.size() / 3;
            size_t found = entries;
            for (size_t i = 0; i < entries; ++i) {
                if (palette[3 * i] == colour.Red && palette[3 * i + 1] == colour.Green
                    && palette[3 * i + 2] == colour.Blue) {
                    found = i;
                    break;
                }
            }
            if (found == entries && entries < 256)
                appendColour(palette, colour);
            background = uint8_t(found < 256 ? found : 0);
        }
    } else if (palette.size() / 3 < 256) {
        // No background colour: black.
        appendColour(palette, GifColorType{0, 0, 0});
        // The index of the black just appended; when the palette already has 256 entries nothing
        // is appended and the background stays 0.
        background = uint8_t(palette.size() / 3 - 1);
    }
    // Every row is filled first, so the parts the image does not cover and its transparent pixels
    // show the background.
    for (uint32_t row = 0; row < height; ++row)
        std::memset(picture.Row(row), background, width);

    // Interlaced images arrive in four passes over the rows.
    static const int PASS_START[] = {0, 4, 2, 1};
    static const int PASS_STEP[] = {8, 8, 4, 2};
    // giflib hands interlaced rows over in file order, so y follows the passes; for a height of 10
    // the rows arrive as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int passes = image.Interlace ? 4 : 1;
    std::vector<GifPixelType> line(size_t(image.Width));
    for (int pass = 0; pass < passes; ++pass) {
        const int start = image.Interlace ? PASS_START[pass] : 0;
        const int step = image.Interlace ? PASS_STEP[pass] : 1;
        for (int y = start; y < image.Height; y += step) {
            // Every line is read, even one that is clipped away, so the decoder stays in step with
            // the stream.
            if (DGifGetLine(gif.get(), line.data(), image.Width) != GIF_OK)
                return PictureDecoding::Fail(PictureFailure::Malformed, gifError("image data", gif->Error));
            // Top and Left may place the image partly off the screen; signed 64-bit sums cannot
            // overflow, and off-screen rows are dropped after reading.
            const int64_t targetRow = int64_t(image.Top) + y;
            if (targetRow < 0 || targetRow >= int64_t(height))
                continue;
            uint8_t* out = picture.Row(uint32_t(targetRow));
            for (int x = 0; x < image.Width; ++x) {
                const int64_t column = int64_t(image.Left) + x;
                // Columns only grow from here, so the rest of the line is off the right edge.
                if (column >= int64_t(width))
                    break;
                if (column < 0 || line[size_t(x)] == transparent)
                    continue;
                out[column] = line[size_t(x)];
            }
        }
    }

    PictureDecoding decoding;
    decoding.picture = std::move(picture);
    return decoding;
}

} // namespace devadire
