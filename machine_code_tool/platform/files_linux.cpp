#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now, for the caller to learn whether the last write-back failed.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

std::string ErrorText(int error)
{
    return std::strerror(error);
}

bool WriteAll(int fd, const std::string& bytes, std::string& reason)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            reason = ErrorText(written < 0 ? errno : ENOSPC);
            return false;
        }
        at += static_cast<std::size_t>(written);
    }
    return true;
}

// The permissions that open(2) gives a new file: 0666 less the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool ReadBoundedFile(const wxString& path, std::size_t limit, std::string& bytes, std::string& reason)
{
    bytes.clear();
    // O_NONBLOCK: opening a named pipe would otherwise wait until someone opens it for writing.
    FileDescriptor file(open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        reason = ErrorText(errno);
        return false;
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        reason = ErrorText(EISDIR);
        return false;
    }
    // Reads block again: a pipe with a writer is waited for; one without reads as its end.
    const int flags = fcntl(file.Get(), F_GETFL);
    if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    char chunk[16384];
    for (;;) {
        const ssize_t got = read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = ErrorText(errno);
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            bytes.resize(limit + 1);
            reason = "larger than " + std::to_string(limit) + " bytes";
            return false;
        }
    }
}

bool NamesDirectory(const wxString& path)
{
    struct stat status {};
    return stat(path.fn_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ListDirectory(const wxString& path, std::vector<wxString>& names, std::string& reason)
{
    names.clear();
    DIR* directory = opendir(path.fn_str());
    if (directory == nullptr) {
        reason = ErrorText(errno);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory);
        if (entry == nullptr)
            break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(wxString(name.c_str(), wxConvFile));
    }
    const int error = errno;
    closedir(directory);
    if (error != 0) {
        reason = ErrorText(error);
        return false;
    }
    return true;
}

bool ReplaceFileContents(const wxString& path, const std::string& bytes, std::string& reason)
{
    std::string target(path.fn_str());
    struct stat status {};
    if (lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // The file the link names is replaced, and the link stays.
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved) != nullptr)
            target = resolved;
    }
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        reason = ErrorText(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a pipe cannot be replaced: it takes the bytes as they come.
        FileDescriptor device(open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (device.Get() < 0) {
            reason = ErrorText(errno);
            return false;
        }
        if (!WriteAll(device.Get(), bytes, reason))
            return false;
        if (!device.Close()) {
            reason = ErrorText(errno);
            return false;
        }
        return true;
    }

    // The new file beside the target, so that the rename stays on one file system.
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = directory + "." + name + ".XXXXXX";
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        reason = ErrorText(errno);
        return false;
    }
    bool done = fchmod(file.Get(), exists ? (status.st_mode & 07777) : NewFileMode()) == 0;
    if (!done)
        reason = ErrorText(errno);
    done = done && WriteAll(file.Get(), bytes, reason);
    // The data on the disk before the name points at it: a crash right after the rename must not
    // leave an empty file where the old one was.
    if (done && fsync(file.Get()) != 0) {
        reason = ErrorText(errno);
        done = false;
    }
    if (!file.Close() && done) {
        reason = ErrorText(errno);
        done = false;
    }
    if (done && rename(temporary.c_str(), target.c_str()) != 0) {
        reason = ErrorText(errno);
        done = false;
    }
    if (!done)
        unlink(temporary.c_str());
    return done;
}
