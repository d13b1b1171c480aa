// Runs the real quorvane program headless in a folder of its own, for tests of the whole
// machine: the settings file, an events script, and the files it leaves behind.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "media_test_support.h"

namespace quorvane_test {

using RunResult = media_test::ChildResult;

// Runs quorvane in dir with the arguments given (after the program name); its standard output
// and error are captured together.
inline RunResult RunQuorvane(const std::string& dir, const std::vector<std::string>& args,
                             int timeoutSeconds = 60) {
    return media_test::RunInChild([&] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QUORVANE_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(static_cast<unsigned>(timeoutSeconds));
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("ORIC");
        execv(QUORVANE_BINARY, argv.data());
        _exit(127);
    });
}

// The text screen (0xBB80, 40 x 28) of a Dump, one string a row, attributes as spaces.
inline std::vector<std::string> TextScreen(const std::string& dump) {
    std::vector<std::string> rows;
    if (dump.size() < 0x10000) return rows;
    for (int r = 0; r < 28; ++r) {
        std::string row;
        for (int c = 0; c < 40; ++c) {
            const unsigned char b = static_cast<unsigned char>(dump[0xBB80 + 40 * r + c]) & 0x7F;
            row += (b >= 32 && b < 127) ? static_cast<char>(b) : ' ';
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

inline std::string Joined(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
}

// The first row at or after from whose text, without its leading attribute cells, is text.
inline int FindRow(const std::vector<std::string>& rows, const std::string& text, int from = 0) {
    for (int r = from; r < static_cast<int>(rows.size()); ++r) {
        const size_t start = rows[r].find_first_not_of(' ');
        if (start != std::string::npos && rows[r].compare(start, std::string::npos, text) == 0) return r;
    }
    return -1;
}

} // namespace quorvane_test
