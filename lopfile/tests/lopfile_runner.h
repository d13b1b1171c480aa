// Runs the built lopfile program in a scratch folder and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct RunResult {
    std::string out; // the exact bytes written on standard output
    int status;      // the exit status, or -1 when the program did not exit normally
};

// Starts program with args in folder cwd, standard input from /dev/null, and waits for it.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"", -1};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, STDIN_FILENO);
        if (chdir(cwd.c_str()) == 0) execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    RunResult result{"", -1};
    char chunk[4096];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) result.out.append(chunk, got);
    close(pipeEnds[0]);
    int waitStatus = 0;
    if (child > 0 && waitpid(child, &waitStatus, 0) == child && WIFEXITED(waitStatus))
        result.status = WEXITSTATUS(waitStatus);
    return result;
}

inline RunResult RunLopfile(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
    return RunProgram(LOPFILE_BINARY, args, cwd);
}

// Deterministic bytes without a short period, so that a block copied twice or skipped shows.
inline std::string PatternBytes(std::size_t size, std::uint32_t seed = 1) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Each test gets its own empty folder, removed afterwards.
class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "lopfile_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream file(dir_ / name, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good());
    }
    std::optional<std::string> ReadFile(const std::string& name) const {
        std::ifstream file(dir_ / name, std::ios::binary);
        if (!file) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    RunResult Run(const std::vector<std::string>& args) const { return RunLopfile(args, dir_); }

    std::filesystem::path dir_;
};

inline const std::string Banner = "lopfile 0.1\n"
                                  "Contact : projet Oric toolkit (quorvane, editor, lopfile)\n"
                                  "retire nom_fichier nombre nom_out\n"
                                  "Retirer une entete .TAP : nombre=20\n";
