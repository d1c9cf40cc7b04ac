// The command `kavelo`: starts the program, `kavelo-program` in the same folder, with the
// allocator settings that must be in its environment from its first instruction (Launch.h), and
// the same arguments. It replaces itself with the program, so the process is the program's.
#include "Launch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int /*argc*/, char** argv)
{
    char self[PATH_MAX] {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "kavelo: cannot find where this command is: %s\n", std::strerror(errno));
        return 127;
    }
    const std::string command(self, static_cast<std::size_t>(length));
    const std::string program = command.substr(0, command.rfind('/') + 1) + "kavelo-program";

    kavelo::launch::setProgramEnvironment();
    setenv(kavelo::launch::commandVariable, command.c_str(), 1);
    execv(program.c_str(), argv);
    std::fprintf(stderr, "kavelo: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
