#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace zendrelserver {

// The validators a file is served with; both change when the file is
// replaced or rewritten.
struct FileValidators {
    std::string etag; // strong
    std::string lastModified;
    time_t modified = 0; // whole seconds, as lastModified says
};

FileValidators ValidatorsOf(const struct stat& st);

// Whether a request with these If-None-Match and If-Modified-Since headers
// (either may be empty) is answered 304 at time `now`: If-None-Match lists
// the file's ETag (compared weakly) or is "*"; without it, If-Modified-Since
// is a date no older than the file and not later than now. Anything else,
// a date in another form too, gets the file.
bool NotModified(const std::string& ifNoneMatch, const std::string& ifModifiedSince,
                 const FileValidators& validators, time_t now);

// Which bytes of a file of `size` bytes answer a request with these Range and
// If-Range headers (either may be empty): the whole file (200), one range
// (206) or none (416). A Range that is malformed, asks for several ranges or
// is guarded by an If-Range that no longer matches gets the whole file.
struct RangeAnswer {
    int status = 200;
    size_t start = 0;
    size_t length = 0;
    std::string contentRange; // empty for 200
};

RangeAnswer AnswerRange(const std::string& range, const std::string& ifRange, size_t size,
                        const FileValidators& validators);

} // namespace zendrelserver
