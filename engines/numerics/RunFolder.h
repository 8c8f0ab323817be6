#pragma once
// The private folder of one run, inside the user's work folder: the engine writes its
// listing and exports there and nowhere else, and removes it when the run is cleaned up.

#include <string>
#include <utility>

namespace vostrel {

class RunFolder {
public:
    // The folder's name starts with the engine's prefix.
    explicit RunFolder(std::string prefix = "loadflow") : prefix_(std::move(prefix)) {}
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    // The user's work folder: KAVRO_WORK_DIR, else $TMPDIR (or /tmp) + "/kavro-" + the user
    // id. Made 0700 when missing; an existing one must be a real folder of the user's with no
    // access for others. Throws std::runtime_error naming the folder.
    static std::string userWorkFolder();

    // Makes a fresh 0700 folder for the run (once); returns its path.
    const std::string &create();
    // Writes a file of the run's folder; returns its path.
    std::string write(const std::string &name, const std::string &content);
    // Removes the folder and what the run wrote in it.
    void remove();
    const std::string &path() const { return path_; }

private:
    std::string prefix_;
    std::string path_;
    std::string files_[8];
    int fileCount_ = 0;
};

} // namespace vostrel
