#include "engines/numerics/RunFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vostrel {

namespace {

[[noreturn]] void refuseFolder(const std::string &path, const char *why)
{
    throw std::runtime_error("work folder " + path + ": " + why);
}

} // namespace

RunFolder::~RunFolder()
{
    remove();
}

std::string RunFolder::userWorkFolder()
{
    std::string path;
    if (const char *set = std::getenv("KAVRO_WORK_DIR"); set && *set) {
        path = set;
    } else {
        const char *tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavro-" + std::to_string(getuid());
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        refuseFolder(path, std::strerror(errno));
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        refuseFolder(path, std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        refuseFolder(path, "is not a folder");
    if (st.st_uid != getuid())
        refuseFolder(path, "belongs to another user");
    if ((st.st_mode & 077) != 0)
        refuseFolder(path, "is open to other users");
    return path;
}

const std::string &RunFolder::create()
{
    if (!path_.empty())
        return path_;
    std::string pattern = userWorkFolder() + "/" + prefix_ + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) // mode 0700
        throw std::runtime_error("cannot make a folder for the run in " + pattern + ": " + std::strerror(errno));
    path_ = buffer.data();
    return path_;
}

std::string RunFolder::write(const std::string &name, const std::string &content)
{
    create();
    if (name.find('/') != std::string::npos || fileCount_ >= 8)
        throw std::runtime_error("refused file name " + name);
    const std::string file = path_ + "/" + name;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    files_[fileCount_++] = file;
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = errno;
            close(fd);
            throw std::runtime_error("cannot write " + file + ": " + std::strerror(e));
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0)
        throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    return file;
}

void RunFolder::remove()
{
    for (int i = 0; i < fileCount_; ++i)
        unlink(files_[i].c_str());
    fileCount_ = 0;
    if (!path_.empty())
        rmdir(path_.c_str());
    path_.clear();
}

} // namespace vostrel
