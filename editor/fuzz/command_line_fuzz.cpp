// Feeds arbitrary argument lists (arguments separated by NUL bytes) to the command-line parser: every
// list is either a form it knows or one line saying what is wrong, and that line never carries a
// control character that a terminal would act on.
#include "command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    if (input.empty()) args.clear();
    const CommandLine line = ParseCommandLine(args);
    const bool wrong = line.Mode == CommandLine::Kind::Wrong;
    if (wrong == line.Problem.empty()) std::abort();
    for (const char c : line.Problem) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) std::abort();
    }
    const bool command =
        line.Mode == CommandLine::Kind::ExportMap || line.Mode == CommandLine::Kind::TileUsage;
    if (command && (line.World.empty() || (line.Output.empty() && line.Mode == CommandLine::Kind::ExportMap)))
        std::abort();
    return 0;
}
