#pragma once

#include "engine/CStreamCipher.h"
#include "engine/CarrierReview.h"
#include "engine/EngineCallback.h"
#include "engine/SampleEmbedding.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace devadire {

class LineReader;

enum class CarrierType : int32_t {
    Voc = 1,
    Wav = 2,
    Bitmap = 3,
    Text = 4,
    Container = 5,
    Unknown = 6,
};

enum class OpenMode : int32_t {
    Read = 1, // read the stream
    Write = 2, // write the stream
    Capacity = 3, // only find out how many data bytes fit
};

inline constexpr int64_t LENGTH_NOT_GIVEN = -1;
inline constexpr uint8_t STREAM_VERSION = 17;
inline constexpr size_t STREAM_HEADER_SIZE = 6;
inline constexpr size_t CONTAINER_TEXT_SIZE = 25;
inline constexpr char CONTAINER_TEXT[CONTAINER_TEXT_SIZE] = "Devadire Encrypted File.";

// The one class through which protected data is stored: an encrypted byte stream in a container
// file of its own, or hidden in the samples, pixels or lines of a carrier file.
//
// Use: Open, then Read (mode Read) or Write (mode Write) calls, then Close (also after a failed
// Open). Every refusal is reported once through the callback before Open returns false.
//
// Writing never changes the target until the whole stream has arrived: a container is written to
// a temporary file beside it, a carrier is worked on as a copy in its own folder, and Close puts
// the result in place only when the declared length was written without error. A failed or
// abandoned write leaves the target as it was.
class CCryptedCarrier
{
public:
    CCryptedCarrier();
    virtual ~CCryptedCarrier();
    CCryptedCarrier(const CCryptedCarrier&) = delete;
    CCryptedCarrier& operator=(const CCryptedCarrier&) = delete;

    // password: the user's text (UTF-8); dataLength: bytes that will be written, or to read
    // without a header; LENGTH_NOT_GIVEN when unknown (a container written with a header then
    // gets the length of what was written when it is closed). containerExtension: ".VEF" when empty.
    [[nodiscard]] bool Open(const std::string& path, OpenMode mode, EngineCallback callback, std::string password,
                            int64_t dataLength, bool withHeader, const std::string& containerExtension = ".VEF",
                            int32_t bitIndex = 0, bool allowConversion = true);

    // How bits that differ are written into sound and picture samples from the next Open on
    // (Embedding::Replace until set). Units that are no sample values are always replaced.
    void SetEmbedding(Embedding embedding) { m_embedding = embedding; }
    Embedding GetEmbedding() const { return m_embedding; }
    // Shown the working copy of a sound or picture carrier being written (not owned; null for none).
    void SetReview(ICarrierReview* review) { m_review = review; }

    // Returns the number of bytes delivered (see the class comment of the stream rules).
    size_t Read(void* buffer, size_t count);
    // Returns false when the bytes could not be stored; the write then fails as a whole.
    [[nodiscard]] bool Write(const void* buffer, size_t count);
    // Finishes the file. For a write, returns true only when the stream was put in place.
    bool Close();
    // Gives up a write: Close then leaves the target as it was.
    void Abandon() { m_writeFailed = true; }

    CarrierType Type() const { return m_type; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t Remaining() const { return m_remaining; }
    uint32_t Spread() const { return m_spread; }
    uint8_t Version() const { return m_version; }
    uint64_t Skip() const { return m_skip; }
    uint8_t UnitBits() const { return m_unitBits; }

    // A container being written: the CRC-32 and the number of the encrypted bytes written after
    // the stream header, which start at CONTAINER_DATA_OFFSET in the file. A read-back can then
    // compare the file's bytes with what was written without decrypting them.
    static constexpr uint64_t CONTAINER_DATA_OFFSET = CONTAINER_TEXT_SIZE + STREAM_HEADER_SIZE;
    uint32_t DataChecksum() const { return m_dataChecksum; }
    uint64_t DataBytesWritten() const { return m_dataBytesWritten; }
    // Whether the container at `path` holds exactly `bytes` bytes after its stream header, with
    // that CRC-32.
    static bool ContainerDataMatches(const std::string& path, uint64_t bytes, uint32_t checksum);

private:
    // Classification.
    enum class DetectResult : int32_t {
        Usable = 0,
        VocWithoutC = 1,
        WavWithoutW = 2,
        BitmapWithoutB = 3,
        Bitmap4Bit = 4,
        Compressed = 5,
        CannotOpen = 6,
        UnknownType = 7,
        Bitmap8Bit = 8,
        BitmapBelow4Bit = 10,
        // Outcomes of our own checks beyond the classic ones; each maps to a carrier message.
        BitmapDepthAbsurd = 100,
        WavNoSampleSize = 101,
        LayoutUnsupportedBitmap = 102,
        LayoutUnsupportedSound = 103,
    };

    bool ClassifyCarrier(OpenMode mode);
    bool AcceptDetectResult(OpenMode mode, DetectResult result);
    DetectResult DetectCarrierType(OpenMode mode, bool isText);
    DetectResult PrepareWorkingCopy(OpenMode mode);
    bool ConvertBitmap();
    bool CreateWorkingCopy();
    bool IsContainerPath() const;
    bool RecordStatus();

    bool OpenForTransfer(OpenMode mode);
    bool Refuse(int32_t messageCode);
    bool RefuseWrongPassword();
    int32_t Notify(int32_t kind, int64_t first, int64_t second);
    void SendProgress();
    void ComputeSpread();
    uint8_t NextChoosingByte();

    size_t ReadContainer(uint8_t* buffer, size_t count);
    size_t ReadText(uint8_t* buffer, size_t count);
    size_t ReadSamples(uint8_t* buffer, size_t count);
    bool WriteContainer(const uint8_t* buffer, size_t count);
    bool WriteText(const uint8_t* buffer, size_t count);
    bool WriteSamples(const uint8_t* buffer, size_t count);
    bool TransferSamples(uint8_t* stream, size_t count, bool writing, size_t& unitsDelivered);

    bool FinishWrite();
    bool WriteFinalLength();
    void DiscardWorkingCopy();
    void ResetCounters();

    CarrierType m_type = CarrierType::Unknown;
    uint64_t m_skip = 0; // wide: some bitmap depths give skips beyond 32 bits
    uint8_t m_unitBits = 0;
    uint32_t m_maxLineLength = 0;
    uint64_t m_fileLength = 0; // bytes, or lines for a text carrier
    EngineCallback m_callback;
    platform::FileStatus m_status;
    bool m_statusRecorded = false;
    int32_t m_bitIndex = 0;
    bool m_allowConversion = false;
    uint32_t m_totalLength = 0;
    uint32_t m_spread = 1;
    CStreamCipher m_dataCipher;
    CStreamCipher m_positionCipher;
    std::string m_containerExtension;
    std::string m_path;
    uint8_t m_version = 0;
    uint32_t m_capacity = 0;
    uint32_t m_remaining = 0;
    bool m_spreadFixed = false;

    OpenMode m_mode = OpenMode::Read;
    std::string m_password; // stored only while Open runs, for the wrong-password notice
    std::string m_dataPath; // the file that is read or written: the target or its working copy
    std::string m_workPath; // working copy put in place at Close (write) or removed (capacity)
    std::string m_lineEnd; // text carriers: the end for a last line that has none
    platform::File m_file; // the open data file
    platform::File m_source; // text carriers being written: the original, read line by line
    std::unique_ptr<LineReader> m_lines;
    uint64_t m_position = 0; // sample carriers: offset of the next cell
    bool m_writeFailed = false;
    bool m_lengthGiven = false;
    bool m_lengthPending = false; // a container written without a given length: its header is finished at Close
    bool m_checksumData = false; // a container being written, past its stream header
    uint32_t m_dataChecksum = 0;
    uint64_t m_dataBytesWritten = 0;
    bool m_open = false;
    Embedding m_embedding = Embedding::Replace;
    UnitValues m_unitValues; // write: how units change when matching; Other everywhere otherwise
    std::unique_ptr<RandomBits> m_random;
    ICarrierReview* m_review = nullptr;
    uint64_t m_bitsHidden = 0;
};

} // namespace devadire
