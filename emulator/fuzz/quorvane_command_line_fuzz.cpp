// Any bytes as a command line and a ROM image: the arguments (the input's first part, up to a
// byte 0xFF, split at NUL bytes) are parsed and the configuration completed with every ROM,
// EPROM and bank file holding the rest of the input. A fatal configuration error ends the
// program by design; here it returns to the harness instead, so every path is walked.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <setjmp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "media/disk_image.h"
#include "media/printer.h"
#include "media/settings.h"
#include "program/command_line.h"

namespace {
jmp_buf BackToTheHarness;
bool InsideAnInput;

// What the input has allocated and not freed yet. The way back from exit skips the destructors
// of what the program's frames held (the message of a refusal, say): that memory is not
// leaked, as the program ends there, and is ignored by the leak check. Any other input's leak
// is still one.
constexpr size_t HeldCapacity = 1 << 16;
const volatile void* Held[HeldCapacity];
size_t HeldCount;

void Allocated(const volatile void* p, size_t) {
    if (InsideAnInput && HeldCount < HeldCapacity) Held[HeldCount++] = p;
}

void Freed(const volatile void* p) {
    if (!InsideAnInput) return;
    for (size_t i = HeldCount; i-- > 0;)
        if (Held[i] == p) {
            Held[i] = Held[--HeldCount];
            return;
        }
}
} // namespace

// Linked with --wrap=exit: the program's exit during an input comes back here.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (InsideAnInput) longjmp(BackToTheHarness, 1);
    __real_exit(status);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char folder[] = "/tmp/qv_command_line_fuzz.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    // The usage and the warnings would flood the run.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    __sanitizer_install_malloc_and_free_hooks(Allocated, Freed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0xFF, size));
    const size_t argumentBytes = split ? static_cast<size_t>(split - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), argumentBytes);
    static std::vector<std::string> arguments;
    arguments.assign(1, "quorvane");
    for (size_t start = 0; start <= text.size() && arguments.size() < 16;) {
        const size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    FILE* image = std::fopen("image.rom", "wb");
    if (!image) return 0;
    if (split) std::fwrite(split + 1, 1, size - argumentBytes - 1, image);
    std::fclose(image);

    Settings = SettingsRecord{};
    HostOptions = HostOptionsRecord{};
    for (char* name : {Settings.AtmosRom, Settings.Oric1Rom, Settings.MicrodiscEprom, Settings.JasminEprom})
        std::snprintf(name, FileNameSize, "image.rom");
    for (int bank = 1; bank <= 7; ++bank) std::snprintf(Settings.Bank[bank], FileNameSize, "image.rom");
    std::memset(BankIsRom, 0, sizeof BankIsRom);
    static std::vector<const char*> argv;
    argv.clear();
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    HeldCount = 0;
    InsideAnInput = true;
    if (setjmp(BackToTheHarness) == 0) {
        ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
        CompleteConfiguration();
    } else {
        for (size_t i = 0; i < HeldCount; ++i) __lsan_ignore_object(const_cast<const void*>(Held[i]));
    }
    InsideAnInput = false;
    for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
    if (PrinterOutputFile) {
        std::fclose(PrinterOutputFile);
        PrinterOutputFile = nullptr;
    }
    return 0;
}
