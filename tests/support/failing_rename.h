#pragma once
// While one lives, the atomic writer's rename fails with EIO, as a crash or
// a broken disk between the write and the rename would leave things.
#include <cerrno>

#include "log/files.h"

namespace vorblix::test {

struct FailingRename {
    FailingRename() : saved(files::rename_file) {
        files::rename_file = [](const char*, const char*) {
            errno = EIO;
            return -1;
        };
    }
    ~FailingRename() { files::rename_file = saved; }
    FailingRename(const FailingRename&) = delete;
    FailingRename& operator=(const FailingRename&) = delete;
    files::RenameFunction saved;
};

}  // namespace vorblix::test
