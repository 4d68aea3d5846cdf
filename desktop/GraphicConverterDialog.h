#pragma once

#include "components/IGraphicConverterComponent.h"
#include "providers/CPictureConverterComponent.h"

#include <QDialog>
#include <QImage>

namespace devadire::desktop {

// A picture scaled to fit a square of `side` pixels: smoothly when it is larger, pixel for pixel
// enlarged when it is smaller, so that even a tiny picture can be seen.
QImage PictureThumbnail(const CPicture& picture, int side);

// "37 × 23 pixels, 64 colours" in the active language; pictures without a palette are true colour.
QString PictureDetails(const CPicture& picture);

// Shows the picture a conversion is about to write, the target file and its format, and asks
// whether to convert.
class GraphicConverterDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int THUMBNAIL_SIDE = 160;

    GraphicConverterDialog(const CPicture& picture, const QString& source, const QString& target,
                           QWidget* parent = nullptr);
};

// The graphic converter of the desktop: the picture is read and decoded first, shown in the
// dialog above, and written as a 24-bit bitmap only when the user chooses Convert. Cancel leaves
// the target as it was and answers CONVERSION_CANCELLED. The query asks nothing. Dialogs run on
// the user-interface thread whoever asks.
class GraphicConverterDialogComponent final : public IGraphicConverterComponent
{
public:
    int32_t QueryImage(const std::string& path) override { return m_provider.QueryImage(path); }
    void ConvertGifToBmp(const std::string& source, const std::string& target, int32_t reserved,
                         uint8_t& result) override;
    void ConvertPcxToBmp(const std::string& source, const std::string& target, int32_t reserved,
                         uint8_t& result) override;

private:
    CPictureConverterComponent m_provider;
};

} // namespace devadire::desktop
