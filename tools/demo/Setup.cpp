// The demo's new release of Zendrel, served as the setup the updater
// downloads. It installs nothing: it records how it was started in
// "setup-run.txt" beside itself (its name and arguments, one per line), so
// the demo and the tests can see that it ran and with what.
#include "Trailer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "demo-setup: cannot find my own file: %s\n", ec.message().c_str());
        return 2;
    }
    std::string record;
    for (int i = 0; i < argc; ++i)
        record += std::string(argv[i]) + '\n';
    std::string error;
    if (!demo::WriteFileAtomically(self.parent_path() / "setup-run.txt", record, 0644, error)) {
        std::fprintf(stderr, "demo-setup: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
