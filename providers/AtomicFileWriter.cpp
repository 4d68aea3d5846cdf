#include "providers/AtomicFileWriter.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace devadire {

ErrorOr<void> WriteFileAtomically(const std::string& path,
                                  const std::function<ErrorOr<void>(platform::File& file)>& writeContent)
{
    std::string target = path;
    uint32_t mode = 0600;
    if (platform::exists(path)) {
        auto status = platform::getStatus(path);
        if (status.isError())
            return status.error();
        if (status.value().isDirectory)
            return Error::withMessage(path + " is a folder");
        target = status.value().fullName;
        mode = status.value().mode;
    }
    auto temporary = platform::createTemporaryFile(platform::parentFolder(target), ".VII_");
    if (temporary.isError())
        return temporary.error();
    const std::string temporaryPath = temporary.releaseValue();

    auto written = [&]() -> ErrorOr<void> {
        auto opened = platform::File::open(temporaryPath, platform::FileMode::ReadWrite);
        if (opened.isError())
            return opened.error();
        auto content = writeContent(opened.value());
        if (content.isError())
            return content;
        auto synced = opened.value().sync();
        if (synced.isError())
            return synced;
        auto closed = opened.value().close();
        if (closed.isError())
            return closed;
        auto status = platform::getStatus(temporaryPath);
        if (status.isError())
            return status.error();
        status.value().mode = mode;
        auto restored = platform::setStatus(temporaryPath, status.value());
        if (restored.isError())
            return restored;
        return platform::renameFile(temporaryPath, target);
    }();
    if (written.isError())
        (void)platform::removeFile(temporaryPath);
    return written;
}

CBufferedFileWriter::CBufferedFileWriter(platform::File& file, size_t capacity)
    : m_file(file)
    , m_buffer(capacity)
{ }

ErrorOr<void> CBufferedFileWriter::Write(const void* bytes, size_t count)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        if (m_used == m_buffer.size()) {
            auto flushed = Flush();
            if (flushed.isError())
                return flushed;
        }
        size_t piece = std::min(count, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, from, piece);
        m_used += piece;
        from += piece;
        count -= piece;
    }
    return {};
}

ErrorOr<void> CBufferedFileWriter::Flush()
{
    if (m_used == 0)
        return {};
    auto written = m_file.write(m_buffer.data(), m_used);
    m_used = 0;
    return written;
}

} // namespace devadire
