#include "platform/AtomicFile.h"

#include "platform/FileSystem.h"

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

} // namespace devadire
