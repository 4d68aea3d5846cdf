// Bitmap and DIB carriers: the header parser on the bytes, the in-memory picture with its 24-bit
// conversion, the layout check and rewrite, and the carrier stream read from the file.

#include "engine/BitmapHeader.h"
#include "engine/CDibImage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    auto header = ParseBitmapHeader(data, std::min(size, BITMAP_PREFIX_SIZE), size);
    if (!header.isError()) {
        const BitmapHeader& h = header.value();
        fuzz::Check(h.pixelOffset <= size, "pixels start past the end of the file");
        fuzz::Check(h.tableStart + h.paletteEntries * h.entrySize <= size, "colour table past the end of the file");
    }

    fuzz::ClearScratch();
    const std::string path = fuzz::WriteScratchFile("input.bmp", data, size);
    CDibImage image;
    if (!image.Load(path).isError()) {
        fuzz::Check(image.IsLoaded(), "a loaded picture is not loaded");
        if (image.SaveAs24Bit(fuzz::ScratchFolder() + "/converted.bmp") == CDibImage::SAVE_OK) {
            auto converted = InspectCarrierLayout(fuzz::ScratchFolder() + "/converted.bmp", CarrierFormat::Bitmap);
            fuzz::Check(!converted.isError() && converted.value().status == LayoutStatus::Plain,
                        "a converted picture is not a plain 24-bit bitmap");
        }
    } else {
        fuzz::Check(!image.IsLoaded(), "a failed load left a picture loaded");
    }

    fuzz::ExerciseCarrierLayout(path, CarrierFormat::Bitmap);
    bool opened = false;
    fuzz::ReadCarrierStream(path, "fuzz", opened);
    return 0;
}
