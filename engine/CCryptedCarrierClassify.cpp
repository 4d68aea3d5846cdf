// Classification of a carrier file: what kind it is, where hiding may start, and the preparation
// of the working copy that a write goes into.

#include "engine/CCryptedCarrier.h"

#include "engine/CDibImage.h"
#include "engine/CarrierLayout.h"
#include "engine/TextCarrier.h"
#include "engine/WorkingCopyHook.h"

#include <algorithm>
#include <optional>

namespace devadire {

using namespace EngineMessageCode;

namespace {

// Number of leading bytes read into a header buffer; every offset the checks below read, up to 34,
// lies inside it.
constexpr size_t HEADER_PEEK = 100;

// Fills header with the first bytes of the file at path and, when length is non-null, stores the
// file's size; returns false if opening, reading or sizing fails. The buffer is zeroed first, so
// if a file shorter than 100 bytes is read without error, the rest stays zero and the checks below
// see zeros there, not old bytes.
bool peekHeader(const std::string& path, uint8_t (&header)[HEADER_PEEK], uint64_t* length)
{
    std::fill(std::begin(header), std::end(header), 0);
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return false;
    if (file.value().read(header, sizeof header).isError())
        return false;
    if (length) {
        auto size = file.value().length();
        if (size.isError())
            return false;
        *length = size.value();
    }
    return true;
}

// Whether a VOC file's first block is a sound block that ends one byte before the end of the
// file, and that byte is a terminator: the samples, where hidden bits go, end before it. A block
// that runs to the end of the file (the older plain layout) has no terminator to keep.
bool vocEndsInTerminator(const std::string& path, const uint8_t (&header)[HEADER_PEEK], uint64_t length)
{
    constexpr uint64_t FIRST_BLOCK = 26;
    const uint8_t type = header[FIRST_BLOCK];
    if (type != 1 && type != 9)
        return false;
    // The block size is the three bytes after the type byte, least significant first.
    const uint64_t size
        = header[FIRST_BLOCK + 1] | uint64_t(header[FIRST_BLOCK + 2]) << 8 | uint64_t(header[FIRST_BLOCK + 3]) << 16;
    // The type byte, three size bytes, the block's data and one terminator must add up to exactly
    // the file length: a block of size 1000 needs a file of 26 + 4 + 1000 + 1 = 1031 bytes.
    if (FIRST_BLOCK + 4 + size + 1 != length)
        return false;
    // The last byte usually lies past the peeked header, so the file is opened again to read it;
    // any failure on the way counts as no terminator.
    auto file = platform::File::open(path, platform::FileMode::Read);
    uint8_t last = 0xFF;
    if (file.isError() || file.value().seek(length - 1).isError())
        return false;
    auto got = file.value().read(&last, 1);
    return !got.isError() && got.value() == 1 && last == 0;
}

// Looks at the same marker bytes that DetectCarrierType checks, so PrepareWorkingCopy can leave a
// mismatching file to classification, which gives the matching refusal.
bool firstByteMatches(CarrierFormat format, const uint8_t (&header)[HEADER_PEEK])
{
    switch (format) {
    case CarrierFormat::Voc:
        return header[0] == 'C';
    case CarrierFormat::Wav:
        return header[8] == 'W';
    case CarrierFormat::Bitmap:
        return header[0] == 'B';
    }
    // Reached only for a format value outside the three cases.
    return false;
}

} // namespace

// Makes at most one working copy per carrier: once m_workPath is set, later calls return true
// without creating another. The temporary file is created in the carrier's own folder, and from
// then on m_dataPath points at it, so header reads and detection use the copy while m_path still
// names the user's file.
bool CCryptedCarrier::CreateWorkingCopy()
{
    if (!m_workPath.empty())
        return true;
    auto temporary = platform::createTemporaryFile(platform::parentFolder(m_path), ".VII_");
    if (temporary.isError())
        return false;
    m_workPath = temporary.releaseValue();
    m_dataPath = m_workPath;
    NotifyWorkingCopy(m_workPath, WorkingCopyEvent::Created);
    return true;
}

// Decides the type in a fixed order: a container path first, then a text file, and only then the
// binary formats. m_dataPath is reset to the user's file, so detection reads that file unless
// PrepareWorkingCopy makes a copy; Read mode never prepares one.
bool CCryptedCarrier::ClassifyCarrier(OpenMode mode)
{
    m_dataPath = m_path;
    if (IsContainerPath())
        return AcceptDetectResult(mode, DetectCarrierType(mode, false));

    if (IsTextFile(m_path)) {
        // The text scan reads the whole file, so it is bracketed by slow-step notices, start (1)
        // then end (0).
        Notify(EngineKind::SLOW_STEP, 1, 0);
        DetectResult result = DetectCarrierType(mode, true);
        Notify(EngineKind::SLOW_STEP, 0, 0);
        return AcceptDetectResult(mode, result);
    }

    if (mode != OpenMode::Read) {
        DetectResult prepared = PrepareWorkingCopy(mode);
        if (prepared == DetectResult::CannotOpen)
            return Refuse(CANNOT_OPEN);
        if (prepared == DetectResult::LayoutUnsupportedBitmap || prepared == DetectResult::LayoutUnsupportedSound) {
            // The classic checks name the problem better where they find one.
            DetectResult classic = DetectCarrierType(mode, false);
            // Usable and the two bitmap depths that offer conversion count as the classic checks
            // finding nothing wrong; in that case the layout refusal itself is reported.
            bool classicRefusal = classic != DetectResult::Usable && classic != DetectResult::Bitmap8Bit
                && classic != DetectResult::Bitmap4Bit;
            if (classicRefusal)
                return AcceptDetectResult(mode, classic);
            return Refuse(prepared == DetectResult::LayoutUnsupportedBitmap ? BITMAP_NOT_SUPPORTED : UNKNOWN_CARRIER);
        }
    }
    return AcceptDetectResult(mode, DetectCarrierType(mode, false));
}

// Turns a detection result into acceptance (true) or a refusal, most of them through Refuse with a
// message code. The mode matters only for text line limits and for 8- and 4-bit bitmaps.
bool CCryptedCarrier::AcceptDetectResult(OpenMode mode, DetectResult result)
{
    switch (result) {
    case DetectResult::Usable:
        if (m_type == CarrierType::Text) {
            // Reading and writing have separate limits on the longest line found by the text scan.
            uint64_t limit = mode == OpenMode::Read ? MAX_LINE_READING : MAX_LINE_WRITING;
            if (m_maxLineLength > limit)
                return Refuse(LINE_TOO_LONG);
        }
        return true;
    case DetectResult::VocWithoutC:
        return Refuse(NOT_A_VOC);
    case DetectResult::WavWithoutW:
    case DetectResult::WavNoSampleSize:
        return Refuse(NOT_A_WAV);
    case DetectResult::BitmapWithoutB:
        return Refuse(NOT_A_BITMAP);
    case DetectResult::Compressed:
        return Refuse(BITMAP_COMPRESSED);
    case DetectResult::CannotOpen:
        return Refuse(CANNOT_OPEN);
    case DetectResult::BitmapBelow4Bit:
    case DetectResult::BitmapDepthAbsurd:
    case DetectResult::LayoutUnsupportedBitmap:
        return Refuse(BITMAP_NOT_SUPPORTED);
    case DetectResult::Bitmap8Bit:
        if (mode == OpenMode::Write && m_allowConversion) {
            // A yes converts, a no or 0 keeps the 8-bit picture as it is, and any other answer
            // refuses the carrier.
            int32_t answer = Notify(EngineKind::MESSAGE, CONVERT_8_BIT, QUESTION_FLAGS);
            if (answer == ANSWER_YES)
                return ConvertBitmap();
            if (answer == ANSWER_NO || answer == 0)
                return true;
            return Refuse(NOT_A_BITMAP);
        }
        return true;
    case DetectResult::Bitmap4Bit:
        if (mode == OpenMode::Write) {
            // Without permission to convert, or when the answer is no, the write fails through
            // m_writeFailed with no refusal message; any other answer, 0 included, converts.
            if (!m_allowConversion) {
                m_writeFailed = true;
                return false;
            }
            int32_t answer = Notify(EngineKind::MESSAGE, CONVERT_4_BIT, QUESTION_FLAGS);
            if (answer == ANSWER_NO) {
                m_writeFailed = true;
                return false;
            }
            return ConvertBitmap();
        }
        // A 4-bit bitmap has units of no whole byte: nothing can ever have been hidden in one
        // unconverted, so reading finds no data.
        if (mode == OpenMode::Read)
            return RefuseWrongPassword();
        // Other modes, such as a capacity query, accept the picture unconverted.
        return true;
    case DetectResult::UnknownType:
    case DetectResult::LayoutUnsupportedSound:
    default:
        // Type, skip and unit size are cleared, so no values from a partial detection remain on an
        // unknown carrier.
        m_type = CarrierType::Unknown;
        m_skip = 0;
        m_unitBits = 0;
        return Refuse(UNKNOWN_CARRIER);
    }
}

// Rewrites the picture at m_dataPath as 24-bit and classifies it again, so m_skip and m_unitBits
// come from the new header; a depth of 24 maps to Usable in DetectCarrierType. A failed load skips
// the save and uses SAVE_NOTHING_LOADED as the result checked below.
bool CCryptedCarrier::ConvertBitmap()
{
    Notify(EngineKind::SLOW_STEP, 1, 0);
    // m_dataPath is the working copy here: the user's picture is not touched until Close.
    CDibImage image;
    int result = image.Load(m_dataPath).isError() ? CDibImage::SAVE_NOTHING_LOADED : image.SaveAs24Bit(m_dataPath);
    Notify(EngineKind::SLOW_STEP, 0, 0);
    if (result != 0)
        return Refuse(CONVERSION_FAILED);
    // The converted picture is a new file under the working copy's name.
    if (m_dataPath == m_workPath)
        NotifyWorkingCopy(m_workPath, WorkingCopyEvent::Created);
    return AcceptDetectResult(OpenMode::Write, DetectCarrierType(OpenMode::Write, false));
}

// Readies a write or capacity query: checks that the carrier opens and can be written, then asks
// InspectCarrierLayout whether its layout is supported. A result of Usable here only means nothing
// stops classification; DetectCarrierType still decides the type. When a copy is made,
// WritePlainCarrier fills it from the user's file, so later detection and hiding work on the copy.
CCryptedCarrier::DetectResult CCryptedCarrier::PrepareWorkingCopy(OpenMode mode)
{
    auto format = CarrierFormatOfName(m_path);
    if (!format)
        return DetectResult::Usable; // no carrier extension: classification refuses it
    uint8_t header[HEADER_PEEK];
    if (!peekHeader(m_path, header, nullptr))
        return DetectResult::CannotOpen;
    if (!firstByteMatches(*format, header))
        return DetectResult::Usable; // classification names the mismatch
    // Every mode except Read reaches this point, so capacity queries also need a writable file.
    if (!platform::isWritable(m_path))
        return DetectResult::CannotOpen;

    auto layout = InspectCarrierLayout(m_path, *format);
    if (layout.isError())
        return DetectResult::CannotOpen;
    if (layout.value().status == LayoutStatus::Unsupported)
        return *format == CarrierFormat::Bitmap ? DetectResult::LayoutUnsupportedBitmap
                                                : DetectResult::LayoutUnsupportedSound;
    // A write always works on a copy; a capacity query needs one only to measure a rewritten layout.
    if (mode == OpenMode::Write || layout.value().status == LayoutStatus::NeedsRewrite) {
        if (!CreateWorkingCopy())
            return DetectResult::CannotOpen;
        if (WritePlainCarrier(m_path, m_workPath, *format).isError())
            return DetectResult::CannotOpen;
    }
    return DetectResult::Usable;
}

// Sets m_type, m_skip (where hiding may start), m_unitBits and m_fileLength, and reports how
// usable the carrier is. Binary formats take their header and length from m_dataPath, which may be
// the working copy, but their format and writability from m_path.
CCryptedCarrier::DetectResult CCryptedCarrier::DetectCarrierType(OpenMode mode, bool isText)
{
    if (IsContainerPath()) {
        m_type = CarrierType::Container;
        m_skip = CONTAINER_TEXT_SIZE;
        m_unitBits = 1;
        // Only Write mode accepts a container that does not exist yet.
        if (platform::exists(m_path)) {
            if (!RecordStatus() || m_status.isDirectory)
                return DetectResult::CannotOpen;
            if (mode != OpenMode::Read && !platform::isWritable(m_path))
                return DetectResult::CannotOpen;
        } else if (mode != OpenMode::Write) {
            return DetectResult::CannotOpen;
        }
        m_fileLength = m_status.size;
        return DetectResult::Usable;
    }

    if (isText) {
        m_type = CarrierType::Text;
        m_unitBits = 1;
        m_skip = 0;
        auto scan = ScanTextLines(m_path);
        if (scan.isError() || !RecordStatus())
            return DetectResult::CannotOpen;
        if (mode != OpenMode::Read && !platform::isWritable(m_path))
            return DetectResult::CannotOpen;
        // For text, m_fileLength counts lines, not bytes, and the longest line is capped at the
        // 32-bit maximum before AcceptDetectResult compares it with the limits.
        m_fileLength = scan.value().lines;
        m_maxLineLength = static_cast<uint32_t>(std::min<uint64_t>(scan.value().longestLine, 0xFFFFFFFFu));
        // When the scan found no line end, "\n" is used.
        m_lineEnd = scan.value().firstLineEnd.empty() ? "\n" : scan.value().firstLineEnd;
        return DetectResult::Usable;
    }

    uint8_t header[HEADER_PEEK];
    uint64_t length = 0;
    if (!peekHeader(m_dataPath, header, &length) || !RecordStatus())
        return DetectResult::CannotOpen;
    if (mode != OpenMode::Read && !platform::isWritable(m_path))
        return DetectResult::CannotOpen;
    m_fileLength = length;

    auto format = CarrierFormatOfName(m_path);
    if (!format)
        return DetectResult::UnknownType;
    switch (*format) {
    case CarrierFormat::Voc:
        m_type = CarrierType::Voc;
        m_skip = 48;
        m_unitBits = 8;
        // The terminator byte is left out of m_fileLength, so hidden bits stop before it.
        if (vocEndsInTerminator(m_dataPath, header, length))
            m_fileLength = length - 1;
        return header[0] == 'C' ? DetectResult::Usable : DetectResult::VocWithoutC;
    case CarrierFormat::Wav:
        m_type = CarrierType::Wav;
        m_skip = 64;
        // A value of 16 gives 16 / 8 = 2 and passes the check below; values 0 to 7 give 0 and are
        // refused. The unit size is stored before the marker check, so it is set even when
        // WavWithoutW is returned.
        m_unitBits = header[34];
        if (header[8] != 'W')
            return DetectResult::WavWithoutW;
        // No bits per sample, or samples of less than a byte, leave no unit to hide a bit in.
        if (m_unitBits / 8 == 0)
            return DetectResult::WavNoSampleSize;
        return DetectResult::Usable;
    case CarrierFormat::Bitmap: {
        m_type = CarrierType::Bitmap;
        if (header[0] != 'B')
            return DetectResult::BitmapWithoutB;
        // Any non-zero byte at offset 30 counts as compression.
        if (header[30] != 0)
            return DetectResult::Compressed;
        uint8_t depth = header[28];
        if (depth < 4)
            return DetectResult::BitmapBelow4Bit;
        if (depth > 32)
            return DetectResult::BitmapDepthAbsurd;
        m_unitBits = depth;
        switch (depth) {
        case 24:
            m_unitBits = 8; // a unit is one colour component
            m_skip = 64;
            return DetectResult::Usable;
        case 16:
            m_skip = 64;
            return DetectResult::Usable;
        case 8:
            // The skip adds 256 four-byte entries, 64 + 1024 = 1088 bytes; the result still lets
            // AcceptDetectResult offer conversion.
            m_skip = 64 + 4 * 256;
            return DetectResult::Bitmap8Bit;
        case 4:
            // 64 + 4 * 16 = 128 bytes.
            m_skip = 64 + 4 * 16;
            return DetectResult::Bitmap4Bit;
        default:
            // Other depths add 4 * 2^(depth % 32) bytes: a depth of 32 gives 64 + 4 * 1 = 68.
            m_skip = 64 + 4 * (uint64_t(1) << (depth % 32));
            return DetectResult::Usable;
        }
    }
    }
    return DetectResult::UnknownType;
}

} // namespace devadire
